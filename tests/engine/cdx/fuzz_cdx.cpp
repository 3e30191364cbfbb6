// Fuzz target for the CDX reader: the input is a whole index file.  Opening it, walking every
// tag both ways, seeking, counting, checking and a small change must either work or raise the
// engine's error; never crash, hang or read outside the file.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "engine/cdx/build.h"
#include "engine/cdx/cdx.h"
#include "engine/cdx/check.h"
#include "engine/error.h"

namespace cdx = engine::cdx;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  int fd = memfd_create("fuzz.cdx", 0);
  if (fd < 0) return 0;
  if (size && write(fd, data, size) != ssize_t(size)) {
    close(fd);
    return 0;
  }
  cdx::OpenOptions opt;
  opt.lock.timeout_ms = 10;
  // Let the input choose which tags hold numeric keys, so both pad bytes are exercised.
  uint8_t types = size > 20 ? data[20] : 0;
  opt.key_type = [types](const cdx::TagInfo& t) {
    return (types >> (t.header_offset / 512 % 8)) & 1 ? cdx::KeyType::Numeric : cdx::KeyType::Character;
  };
  try {
    auto f = cdx::Cdx::open_fd(fd, "fuzz.cdx", opt);
    for (size_t i = 0; i < f->tag_count(); i++) {
      cdx::Tag& t = f->tag(i);
      try {
        auto c = t.cursor();
        int n = 0;
        for (bool ok = c.first(); ok && n < 100000; ok = c.next()) n++;
        for (bool ok = c.last(); ok && n < 200000; ok = c.prev()) n++;
        t.count();
        std::string probe(reinterpret_cast<const char*>(data), std::min<size_t>(size, 6));
        c.seek(probe);
        c.seek_last(probe);
        c.seek_entry(probe, 1);
        std::string k = t.make_key(probe.substr(0, std::min<size_t>(probe.size(), t.key_len())));
        if (t.insert(k, 7)) t.remove(k, 7);
      } catch (const engine::RtError&) {
      }
    }
    cdx::CheckOptions co;
    co.strict = false;
    cdx::check_cdx(*f, co);
    // Tag changes in place: the directory and the free list get written too.
    try {
      cdx::BuildTag b(engine::TagSpec{size > 30 && data[30] & 1 ? "FUZZ" : "NAMES", "K", "", false, false}, 4,
                      cdx::KeyType::Character);
      for (uint32_t r = 1; r <= 40; r++) b.add(std::to_string(r * 37 % 101), r);
      f->replace_tag(b);
      if (f->tag_count()) f->drop_tag(f->tag(0));
      cdx::check_cdx(*f, co);
    } catch (const engine::RtError&) {
    }
  } catch (const engine::RtError&) {
  }
  return 0;
}
