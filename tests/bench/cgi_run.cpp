// cgi_run: runs one page program once on one request, the way the web server does,
// and reports what the run cost. The whole-program benchmark (tests/bench/main_road.py)
// drives it; it is a measuring tool, not a test.
//
//   cgi_run [--cwd DIR] [--settings FILE] [--out FILE] PROGRAM REQUEST
//
// REQUEST is a small text file, one item a line (names and values %-encoded, so that
// any byte can be carried):
//
//   method POST
//   path /exes/dlls26/gatehouse.dll
//   query xxUname%7C...
//   cookie yPos=...
//   field UserID ADMIN
//
// The request profile and its files are written by the CGI harness (the server's own
// rules) into a fresh private folder, on /dev/shm when there is one, as the server
// keeps its request folders there. The program gets the server's environment (PATH,
// LANG=C, TZ, PORTAL_SETTINGS) and the working folder given. The clock runs from just
// before fork() to the return of wait4(); memory is the child's peak resident set.
//
// Prints one line:  wall_ms=<ms> cpu_ms=<ms> maxrss_kb=<kB> exit=<code>
// (cpu_ms: the child's user and system time, which a shared machine's load disturbs less
// than the wall time)
// and, with --out, leaves the program's output file (header and body) there.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/harness/cgi_harness.h"

namespace {

namespace fs = std::filesystem;

[[noreturn]] void fail(const std::string& why) {
  std::fprintf(stderr, "cgi_run: %s\n", why.c_str());
  std::exit(2);
}

int hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string decode(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size() && hex(s[i + 1]) >= 0 && hex(s[i + 2]) >= 0) {
      out += static_cast<char>(hex(s[i + 1]) * 16 + hex(s[i + 2]));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

harness::CgiRequest read_request(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) fail("cannot read " + file);
  harness::CgiRequest req;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    std::istringstream words(line);
    std::string key, a, b;
    words >> key >> a >> b;
    if (key == "method")
      req.method = a;
    else if (key == "path")
      req.executable_path = decode(a);
    else if (key == "query")
      req.query = decode(a);
    else if (key == "cookie")
      req.cookie = decode(a);
    else if (key == "field")
      req.form.push_back({decode(a), decode(b)});
    else
      fail("unknown request line: " + line);
  }
  return req;
}

std::string request_folder() {
  std::error_code ec;
  std::string base = fs::is_directory("/dev/shm", ec) ? "/dev/shm" : fs::temp_directory_path().string();
  std::string pattern = base + "/cgi-run-XXXXXX";
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  if (!::mkdtemp(buf.data())) fail("mkdtemp: " + std::string(std::strerror(errno)));
  return buf.data();
}

}  // namespace

int main(int argc, char** argv) {
  std::string cwd = ".", settings, out, program, request;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) fail(a + " needs a value");
      return argv[++i];
    };
    if (a == "--cwd")
      cwd = value();
    else if (a == "--settings")
      settings = value();
    else if (a == "--out")
      out = value();
    else if (program.empty())
      program = a;
    else if (request.empty())
      request = a;
    else
      fail("usage: cgi_run [--cwd DIR] [--settings FILE] [--out FILE] PROGRAM REQUEST");
  }
  if (program.empty() || request.empty())
    fail("usage: cgi_run [--cwd DIR] [--settings FILE] [--out FILE] PROGRAM REQUEST");

  harness::CgiRequest req = read_request(request);
  std::string folder = request_folder();
  harness::WrittenRequest w = harness::write_request(req, folder);

  // The server's environment for a program, built before the clock starts.
  std::vector<std::string> env = {"LANG=C"};
  if (const char* p = std::getenv("PATH")) env.push_back(std::string("PATH=") + p);
  if (const char* tz = std::getenv("TZ")) env.push_back(std::string("TZ=") + tz);
  if (!settings.empty()) env.push_back("PORTAL_SETTINGS=" + fs::absolute(settings).string());
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string data_file = w.data_file;
  char* args[] = {program.data(), data_file.data(), nullptr};

  auto start = std::chrono::steady_clock::now();
  pid_t pid = fork();
  if (pid < 0) fail("fork: " + std::string(std::strerror(errno)));
  if (pid == 0) {
    int null = open("/dev/null", O_RDWR);
    if (null >= 0) {
      dup2(null, 0);
      dup2(null, 1);
    }
    if (chdir(cwd.c_str()) != 0) _exit(126);
    execve(program.c_str(), args, envp.data());
    _exit(127);
  }
  int status = 0;
  struct rusage usage {};
  while (wait4(pid, &status, 0, &usage) < 0)
    if (errno != EINTR) fail("wait4: " + std::string(std::strerror(errno)));
  double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();

  int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  if (!out.empty()) {
    std::error_code ec;
    fs::copy_file(w.output_file, out, fs::copy_options::overwrite_existing, ec);
    if (ec) std::ofstream(out, std::ios::trunc);  // no output file: an empty one
  }
  std::error_code ec;
  fs::remove_all(folder, ec);
  auto ms_of = [](const timeval& t) { return static_cast<double>(t.tv_sec) * 1e3 + t.tv_usec / 1e3; };
  double cpu = ms_of(usage.ru_utime) + ms_of(usage.ru_stime);
  std::printf("wall_ms=%.3f cpu_ms=%.3f maxrss_kb=%ld exit=%d\n", ms, cpu, usage.ru_maxrss, code);
  return 0;
}
