// Waiting for a record lock or an append: the two library routines most writers use.
//
// Both try once, then every half second while time is left: with 3 seconds, attempts
// at 0, 0.5, 1, 1.5, 2 and 2.5 seconds and false after 3; with 0 seconds or less,
// false at once without an attempt. Locks already held in the table stay held. The
// wait is a plain sleep; tests pass their own sleeper.
//
// A request waits for what another program holds once, not once per row. When a table
// has already refused this request's handle because it was held as a whole (the desktop
// product's file lock or exclusive use), or the record asked for has already been
// refused because another user holds it, the routines make one attempt and do not wait
// again: a payroll of 300 rows held by the desktop costs one wait, not 300, and a held
// row costs one wait per request, not one per pass. The caller reports what was not
// done (Table::met_held_table() tells the whole table from a record).
#pragma once

#include <functional>

#include "engine/workspace.h"

namespace common {

// Sleeps for the given number of seconds.
using Sleeper = std::function<void(double)>;
void sleep_seconds(double seconds);

// The current record of `area` locked (added to this process's locks in that table).
bool lock_record(engine::Workspace& ws, double seconds, engine::Area area,
                 const Sleeper& sleep = sleep_seconds);
// Record `recno` of `area` locked, whichever record is current. A pass that locks records
// it then goes to reads each once: the lock reads its record again only when it is the
// current one (engine/table.h).
bool lock_record_at(engine::Workspace& ws, double seconds, engine::Area area, uint32_t recno,
                    const Sleeper& sleep = sleep_seconds);
// A blank record appended to `area`, current and locked for the caller.
bool record_add(engine::Workspace& ws, double seconds, engine::Area area,
                const Sleeper& sleep = sleep_seconds);

// The same on the process's work areas (framework::P()).
bool LOCKRECORD(double seconds, engine::Area area);
bool RECORDADD(double seconds, engine::Area area);

// The process's work areas.
engine::Workspace& workspace();

}  // namespace common
