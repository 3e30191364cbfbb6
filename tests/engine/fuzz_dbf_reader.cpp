// Feeds arbitrary bytes to the table reader as a table file: opening, walking,
// reading every field, evaluating, appending and packing must either work or fail
// with an RtError.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "engine/error.h"
#include "engine/table.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  int fd = ::memfd_create("fuzz.dbf", 0);
  if (fd < 0) return 0;
  if (size && ::write(fd, data, size) != static_cast<ssize_t>(size)) {
    ::close(fd);
    return 0;
  }
  std::string path = "/proc/self/fd/" + std::to_string(fd);
  engine::Settings settings;
  try {
    auto t = engine::Table::open(path, engine::OpenMode::Exclusive, settings);
    if (t) {
      size_t n = 0;
      for (t->go_top(); !t->eof() && n < 2000; t->skip(), ++n)
        for (size_t i = 0; i < t->fields().size(); ++i) (void)t->get(i);
      t->go_bottom();
      t->skip(-3);
      t->go_to(2);
      if (!t->fields().empty()) {
        engine::Expr e = t->compile(t->fields()[0].name + " = " + t->fields()[0].name);
        (void)t->count(&e);
      }
      if (t->append_blank()) t->delete_record();
      t->pack();
      (void)t->count();
    }
  } catch (const engine::RtError&) {
  }
  ::close(fd);
  return 0;
}
