// Byte-range locks on a table file, taken as Linux open-file-description locks.
//
// OFD locks belong to the open file description, like a Windows handle's locks:
// closing another descriptor of the same file in this process (a second work area
// on the same table, a quick file-level probe) drops nothing, which classic POSIX
// record locks would. Locks never wait: a refusal is an answer, not a delay.
#pragma once

#include <cstdint>

#include "engine/settings.h"

namespace engine {

struct LockRange {
  uint64_t offset = 0;
  uint64_t len = 0;
};

// One attempt. false when another lock conflicts; throws RtError when the system
// refuses for any other reason.
bool try_lock(int fd, LockRange r, bool exclusive, const char* filename);
void unlock(int fd, LockRange r);

// Where the scheme puts each lock, for a table of this header and record size.
LockRange record_lock(const LockScheme& s, uint32_t recno);
LockRange append_lock(const LockScheme& s);
LockRange file_lock(const LockScheme& s, uint32_t header_len, uint32_t record_len);
LockRange share_lock(const LockScheme& s);

}  // namespace engine
