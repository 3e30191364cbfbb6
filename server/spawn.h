// Starting one page program and waiting for it, with a time limit.
#pragma once

#include <string>
#include <vector>

namespace server {

struct SpawnSpec {
  std::string program;                   // absolute path of the executable
  std::vector<std::string> arguments;    // after argv[0]
  std::vector<std::string> environment;  // "NAME=value", the whole environment
  std::string working_folder;
  std::string stdin_path = "/dev/null";
  std::string stdout_path = "/dev/null";  // created (emptied) when not /dev/null
  std::string stderr_path = "/dev/null";  // appended to
  int timeout_ms = 120000;
};

struct SpawnResult {
  bool started = false;
  bool timed_out = false;
  int exit_code = -1;  // when it exited normally
  int signal = 0;      // when a signal ended it
  std::string error;   // why it could not be started
};

// Runs the program in a process group of its own. At the time limit the whole
// group is killed; when the program ends, anything it left running in its
// group is killed too, so no stray process outlives the request folder.
SpawnResult run_program(const SpawnSpec &spec);

}  // namespace server
