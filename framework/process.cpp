/*
 * Keeps one current-process pointer per thread; a ProcessScope saves and replaces it on entry and
 * restores it on exit, so nested scopes must end in reverse order.
 */
#include "framework/process.h"

namespace framework {

namespace {

thread_local Process* current = nullptr;

Process& default_process() {
  thread_local Process process;
  return process;
}

}  // namespace

const Settings& Process::settings() {
  if (!settings_) settings_ = Settings::load_installed();
  return *settings_;
}

Process& P() { return current ? *current : default_process(); }

ProcessScope::ProcessScope(Process& process) : previous_(current) { current = &process; }

ProcessScope::~ProcessScope() { current = previous_; }

}  // namespace framework
