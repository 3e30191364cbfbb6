// A page-by-page check of a CDX file: every tag's tree and the free-node list, read from the
// file itself (not from any cache).  Used by the tests after every change and by the
// maintenance tool.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace engine::cdx {

class Cdx;

struct CheckOptions {
  // Also hold the file to what this library's writer guarantees: separators equal to their
  // child's highest entry, exact free-space fields, no empty leaf but an empty root, record
  // numbers from 1, and every page of the file either a header, a node or on the free list.
  // Files from other writers are checked with strict off.
  bool strict = true;
};

struct TagCheck {
  std::string name;
  uint64_t keys = 0;
  int levels = 0;
  uint64_t pages = 0;
};

struct CheckReport {
  std::vector<std::string> problems;
  std::vector<TagCheck> tags;
  uint64_t file_pages = 0;
  uint64_t free_pages = 0;
  uint64_t unused_pages = 0;  // neither header, node nor free
  bool ok() const { return problems.empty(); }
  std::string text() const;  // problems, one a line
};

// Checks under the shared index lock (or the caller's transaction lock).
CheckReport check_cdx(Cdx& cdx, const CheckOptions& opt = {});

}  // namespace engine::cdx
