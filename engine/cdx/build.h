// Building a whole CDX file from lists of (key, record number): the way a missing index is
// made, and the way pack, zap and a new tag rebuild one.  The file is written under a
// temporary name in the target's folder and renamed over the target only when complete, so
// that no reader ever sees half an index.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/cdx/keys.h"
#include "engine/field.h"

namespace engine::cdx {

struct BuildTag {
  TagSpec spec;  // name (cut to 10, stored upper case), key and FOR text, descending, unique
  int key_len = 0;
  KeyType type = KeyType::Character;
  // The entries, keys flat (key_len bytes each), in any order unless `sorted` says they are in
  // (key, recno) order already.  A unique tag keeps the lowest record number of each key.
  std::vector<uint8_t> keys;
  std::vector<uint32_t> recnos;
  bool sorted = false;

  BuildTag() = default;
  BuildTag(TagSpec s, int len, KeyType t) : spec(std::move(s)), key_len(len), type(t) {}
  // Adds an entry; a shorter key is padded for its type, a longer one is refused.
  void add(std::string_view key, uint32_t recno);
  size_t size() const { return recnos.size(); }
};

struct BuildOptions {
  // Share of each leaf's 488 bytes filled by the build (1.0: as full as they go).
  double leaf_fill = 1.0;
  bool sync = true;  // flush the file before it is renamed into place
  // Room for record numbers up to this in every leaf (the table's record count), so that
  // appends do not have to widen the leaves they land in.
  uint32_t max_recno = 0;
  // Called right before the new file is renamed over an existing one (a journal keeps the
  // old file under a second name there).
  std::function<void()> before_replace;
};

class Tag;

// Every entry of an open tag, with its description, ready to be built again (for a rebuild
// that keeps the tags it does not change).
BuildTag export_tag(Tag& t);

// Writes a new CDX with these tags at `path` (replacing any file there).  Tags keep the given
// order.  Throws engine::RtError on a bad tag description or a failed write; the target is
// then untouched.
void build_cdx(const std::string& path, std::vector<BuildTag>& tags, const BuildOptions& opt = {});

}  // namespace engine::cdx
