/*
 * Turns the table engine's single lock and append calls into waits. Each routine wraps its call as
 * an attempt for one shared loop, unless the table remembers an earlier refusal; then one attempt
 * decides. The upper-case forms do the same on the process's own workspace.
 */
#include "common/locking.h"

#include <chrono>
#include <thread>

#include "framework/process.h"

namespace common {

namespace {

constexpr double kRetry = 0.5;

// The time is counted in sleeps, not measured, so a slow attempt costs nothing: 1.2 seconds gives
// attempts at 0, 0.5 and 1.
bool retry(double seconds, const Sleeper& sleep, const std::function<bool()>& attempt) {
  while (seconds > 0) {
    if (attempt()) return true;
    sleep(kRetry);
    seconds -= kRetry;
  }
  return false;
}

}  // namespace

void sleep_seconds(double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }

bool lock_record(engine::Workspace& ws, double seconds, engine::Area area, const Sleeper& sleep) {
  // The record is taken once: a lock is for the record that was current when asked.
  return lock_record_at(ws, seconds, area, ws[area].recno(), sleep);
}

bool lock_record_at(engine::Workspace& ws, double seconds, engine::Area area, uint32_t recno,
                    const Sleeper& sleep) {
  engine::Table& t = ws[area];
  auto attempt = [&] { return t.lock_record(recno); };
  if (t.met_held_table() || t.met_held_record(recno)) return seconds > 0 && attempt();
  return retry(seconds, sleep, attempt);
}

bool record_add(engine::Workspace& ws, double seconds, engine::Area area, const Sleeper& sleep) {
  auto attempt = [&] { return ws.append_blank(area); };
  // A new record cannot have been refused before, so only a hold on the whole table cuts the wait
  // short.
  if (ws[area].met_held_table()) return seconds > 0 && attempt();
  return retry(seconds, sleep, attempt);
}

engine::Workspace& workspace() { return framework::P().part<engine::Workspace>(); }

bool LOCKRECORD(double seconds, engine::Area area) { return lock_record(workspace(), seconds, area); }
bool RECORDADD(double seconds, engine::Area area) { return record_add(workspace(), seconds, area); }

}  // namespace common
