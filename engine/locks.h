// Byte-range locks on a table file, taken as Linux open-file-description locks.
//
// OFD locks belong to the open file description, like a Windows handle's locks:
// closing another descriptor of the same file in this process (a second work area
// on the same table, a quick file-level probe) drops nothing, which classic POSIX
// record locks would. Locks never wait: a refusal is an answer, not a delay.
#pragma once

#include <cstdint>
#include <optional>

#include "engine/settings.h"

namespace engine {

struct LockRange {
  uint64_t offset = 0;
  uint64_t len = 0;

  uint64_t end() const { return offset + len; }
  bool covers(LockRange o) const { return offset <= o.offset && o.end() <= end(); }
};

// One attempt. false when another lock conflicts; throws RtError when the system
// refuses for any other reason.
bool try_lock(int fd, LockRange r, bool exclusive, const char* filename);
void unlock(int fd, LockRange r);
// A lock of another open file (of this process or another one) that stands in the way
// of locking `r`, as the system reports it; nothing when none does now.
std::optional<LockRange> conflicting_lock(int fd, LockRange r, bool exclusive);

// What the scheme needs to know of a table to place its locks.
struct LockShape {
  uint32_t header_len = 0;
  uint32_t record_len = 0;
  bool indexed = true;  // the table has a structural index
};

// Where the scheme puts each lock of a table of this shape.
LockRange record_lock(const LockScheme& s, const LockShape& t, uint32_t recno);
LockRange append_lock(const LockScheme& s);
LockRange file_lock(const LockScheme& s, const LockShape& t);
LockRange share_lock(const LockScheme& s);

}  // namespace engine
