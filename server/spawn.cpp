#include "server/spawn.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <chrono>
#include <cstring>

namespace server {
namespace {

// Closes the spawn attributes and file actions on every path out.
struct SpawnSetup {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  SpawnSetup() {
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
  }
};

void finish(pid_t pid, int status, SpawnResult &r) {
  if (WIFEXITED(status)) r.exit_code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) r.signal = WTERMSIG(status);
}

}  // namespace

SpawnResult run_program(const SpawnSpec &spec) {
  SpawnResult r;
  SpawnSetup s;
  int rc = 0;
  rc |= posix_spawn_file_actions_addopen(&s.actions, 0, spec.stdin_path.c_str(), O_RDONLY, 0);
  int out_flags = spec.stdout_path == "/dev/null" ? O_WRONLY : O_WRONLY | O_CREAT | O_TRUNC;
  rc |= posix_spawn_file_actions_addopen(&s.actions, 1, spec.stdout_path.c_str(), out_flags, 0600);
  rc |= posix_spawn_file_actions_addopen(&s.actions, 2, spec.stderr_path.c_str(),
                                         O_WRONLY | O_CREAT | O_APPEND, 0640);
  rc |= posix_spawn_file_actions_addchdir_np(&s.actions, spec.working_folder.c_str());
  // Sockets and files of the server are not the program's business.
  rc |= posix_spawn_file_actions_addclosefrom_np(&s.actions, 3);

  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  rc |= posix_spawnattr_setflags(&s.attr,
                                 POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  rc |= posix_spawnattr_setpgroup(&s.attr, 0);
  rc |= posix_spawnattr_setsigmask(&s.attr, &none);
  rc |= posix_spawnattr_setsigdefault(&s.attr, &all);
  if (rc != 0) {
    r.error = "cannot prepare the program start";
    return r;
  }

  std::vector<char *> argv, envp;
  argv.push_back(const_cast<char *>(spec.program.c_str()));
  for (const auto &a : spec.arguments) argv.push_back(const_cast<char *>(a.c_str()));
  argv.push_back(nullptr);
  for (const auto &e : spec.environment) envp.push_back(const_cast<char *>(e.c_str()));
  envp.push_back(nullptr);

  pid_t pid = 0;
  int err = posix_spawn(&pid, spec.program.c_str(), &s.actions, &s.attr, argv.data(), envp.data());
  if (err != 0) {
    r.error = std::string("cannot start the program: ") + std::strerror(err);
    return r;
  }
  r.started = true;

  // Wait on a process file descriptor: the poll ends the moment the program
  // does, and the timeout needs no timer thread.
  int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(spec.timeout_ms);
  bool exited = false;
  if (pidfd >= 0) {
    for (;;) {
      auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
              .count();
      if (left <= 0) break;
      pollfd p{pidfd, POLLIN, 0};
      int n = poll(&p, 1, static_cast<int>(left));
      if (n > 0) {
        exited = true;
        break;
      }
      if (n < 0 && errno != EINTR) break;
    }
    close(pidfd);
  } else {
    // No pidfd (old kernel): poll the child every millisecond.
    for (;;) {
      siginfo_t info{};
      if (waitid(P_PID, pid, &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid) {
        exited = true;
        break;
      }
      if (std::chrono::steady_clock::now() >= deadline) break;
      usleep(1000);
    }
  }
  if (!exited) r.timed_out = true;
  // The program is a zombie or still running, so its pid (and group id) is
  // still ours: killing the group cannot hit an unrelated process.
  kill(-pid, SIGKILL);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (!r.timed_out) finish(pid, status, r);
  return r;
}

}  // namespace server
