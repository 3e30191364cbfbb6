/*
 * Runs a CGI program as the web server would and collects what it leaves behind. A request is
 * written into a temporary folder as a profile, with content and external value files where
 * needed; the program is then started as a child process with a time limit, and its output file is
 * read back and split into header and body. A ready-made profile text can take the place of the
 * described request. The folders are removed when their owners go out of scope, unless the caller
 * asks to keep them, so results hold the output as text.
 */
#include "tests/harness/cgi_harness.h"

#include "server/profile.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

// The POSIX environment list, which a program must declare itself; run_program copies it for the
// child.
extern char** environ;

namespace harness {

namespace fs = std::filesystem;

// ---- folders ----

TempDir::TempDir(std::string_view prefix) {
  std::string pattern = (fs::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
  // mkdtemp replaces the X characters in place, so it needs a writable buffer with a closing zero
  // byte.
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  if (!::mkdtemp(buf.data())) throw std::runtime_error("mkdtemp: " + std::string(strerror(errno)));
  path_ = buf.data();
}

TempDir::TempDir(TempDir&& other) noexcept : path_(std::move(other.path_)), keep_(other.keep_) {
  // An empty path marks the source as owning nothing; otherwise both destructors would delete the
  // same folder.
  other.path_.clear();
}

// Errors go into a code that is ignored, because an exception leaving a destructor would end the
// test program.
TempDir::~TempDir() {
  if (path_.empty() || keep_) return;
  std::error_code ec;
  fs::remove_all(path_, ec);
}

// Replaces an existing file and returns its full path for use in a profile. Subfolders in the name
// must exist already, since opening a stream does not create them.
std::string TempDir::write(std::string_view name, std::string_view content) const {
  std::string p = file(name);
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  if (!out) throw std::runtime_error("cannot write " + p);
  return p;
}

namespace {

void write_file(const std::string& path, std::string_view content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

// Keeps a missing file apart from an empty one, which gives an empty text; run_in relies on this
// for output_exists.
std::optional<std::string> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Bytes are taken as unsigned: with a signed char, letters above 0x7F would be negative and count
// as control characters.
bool has_control(std::string_view s) {
  for (unsigned char c : s)
    if (c < 0x20 || c == 0x7F) return true;
  return false;
}

// A text that goes into a profile line as it is (keys, query string, headers).
void check_line_text(std::string_view what, std::string_view s) {
  // A line break inside a value would begin a new profile line, so "x\r\n[System]" would open a
  // section. Throwing makes such a mistake in a test visible at once.
  for (char c : s)
    if (c == '\r' || c == '\n' || c == '\0')
      throw std::invalid_argument(std::string(what) + " holds a line break or NUL");
}

// The reader splits at the first "=": a field "a=b" with value "c" would come back as "a" with
// "b=c".
void check_field_name(std::string_view name) {
  if (name.find('=') != std::string_view::npos || has_control(name))
    throw std::invalid_argument("form field name cannot hold '=' or control characters: " +
                                std::string(name));
}

// The browser's application/x-www-form-urlencoded form of a text.
std::string browser_encode(std::string_view s) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  // The unsigned type is needed by isalnum and by the table index below. Byte 0xE9 gives index 14
  // and 9, hence "%E9"; a negative value would index outside the table.
  for (unsigned char c : s) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '*') {
      out += static_cast<char>(c);
    } else if (c == ' ') {
      out += '+';
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

// The content-file form that the framework's fallback decodes back: "%", "+" and "&"
// are escapes of its fixed list.
std::string content_line_encode(std::string_view s) {
  // Without these escapes "&" would end the pair and "+" would be read as a space. "a&b+5%"
  // becomes "a%26b%2B5%25"; a space needs no escape.
  std::string out;
  for (char c : s) {
    if (c == '%')
      out += "%25";
    else if (c == '+')
      out += "%2B";
    else if (c == '&')
      out += "%26";
    else
      out += c;
  }
  return out;
}

// Values are written as they are, after the check for line breaks. Without the blank line the next
// header has to end the section.
void section(std::string& out, std::string_view name, const Pairs& lines, bool blank) {
  out += "[";
  out += name;
  out += "]\r\n";
  for (const auto& [k, v] : lines) {
    check_line_text("profile key", k);
    check_line_text("profile value", v);
    out += k;
    out += "=";
    out += v;
    out += "\r\n";
  }
  if (blank) out += "\r\n";
}

// Replaces the value in place, so an override keeps the position of the default. Keys are compared
// exactly: "host" would be added beside "Host".
void set_pair(Pairs& pairs, const std::string& key, const std::string& value) {
  for (auto& [k, v] : pairs)
    if (k == key) {
      v = value;
      return;
    }
  pairs.emplace_back(key, value);
}

}  // namespace

// Uses the server's own encoding, so that test profiles hold form values in the form the server
// writes.
std::string encode_literal_value(std::string_view value) { return server::encode_literal(value); }

bool needs_external(std::string_view value) { return server::needs_external(value); }

// The old folder is noted before the change. The working folder belongs to the whole process, so
// other threads see the change too.
InFolder::InFolder(const std::string& folder) : previous_(fs::current_path().string()) {
  fs::current_path(folder);
}

InFolder::~InFolder() {
  // A previous folder that has vanished is ignored here, since a destructor must not throw.
  std::error_code ec;
  fs::current_path(previous_, ec);
}

WrittenRequest write_request(const CgiRequest& req, const std::string& folder) {
  WrittenRequest w;
  w.data_file = folder + "/cgi.ini";
  // Left empty if no output is wanted; run_in then does not look for a file.
  if (req.output_file) w.output_file = folder + "/cgi.out";

  std::string content;
  bool has_content = false;
  // Explicit content comes first and is written unchanged. Otherwise the form becomes one content
  // line if form sections are off, or a browser-like body for a POST. A GET with form sections
  // gets no content file.
  if (req.content) {
    content = *req.content;
    has_content = true;
  } else if (!req.form_sections) {
    std::string line;
    for (const Field& f : req.form) {
      check_field_name(f.name);
      check_line_text("form value", f.value);
      if (!line.empty()) line += "&";
      line += content_line_encode(f.name) + "=" + content_line_encode(f.value);
    }
    // The line end is needed: the content reader drops text that has none. Fields a=1 and b=x y
    // give "a=1&b=x y\r\n".
    content = line + "\r\n";
    has_content = true;
  } else if (req.method == "POST") {
    // No line end is added here, as in a real request body; the program gets these fields from the
    // form sections written further down.
    for (const Field& f : req.form) {
      if (!content.empty()) content += "&";
      content += browser_encode(f.name) + "=" + browser_encode(f.value);
    }
    has_content = true;
  }
  if (has_content) {
    w.content_file = folder + "/cgi.inp";
    write_file(w.content_file, content);
  }

  Pairs cgi = {
      {"Request Protocol", "HTTP/1.1"},
      {"Request Method", req.method},
      {"Executable Path", req.executable_path},
      {"Server Software", "portal-test-server"},
      {"Server Name", "localhost"},
      {"Server Port", "8080"},
      {"CGI Version", "CGI/1.3a (Win)"},
      {"Remote Address", req.remote_address},
      {"Remote Host", req.remote_address},
  };
  if (has_content) cgi.emplace_back("Content Type", "application/x-www-form-urlencoded");
  // Counts the bytes written to the content file, for example 5 for "a=1\r\n", and 0 if there is
  // none.
  cgi.emplace_back("Content Length", std::to_string(has_content ? content.size() : 0));
  cgi.emplace_back("Query String", req.query);
  cgi.emplace_back("Request Keep-Alive", "No");
  if (!req.user_agent.empty()) cgi.emplace_back("User Agent", req.user_agent);
  // Comes last so that a test can replace any default above, even the content length.
  for (const auto& [k, v] : req.cgi) set_pair(cgi, k, v);

  Pairs system = {{"GMT Offset", "0"}, {"Debug Mode", "No"}};
  if (req.output_file) system.emplace_back("Output File", w.output_file);
  if (has_content) system.emplace_back("Content File", w.content_file);

  Pairs headers = {{"Host", "localhost:8080"}};
  if (!req.user_agent.empty()) headers.emplace_back("User-Agent", req.user_agent);
  if (!req.cookie.empty()) headers.emplace_back("Cookie", req.cookie);
  // Overrides the host, agent and cookie lines in the same way.
  for (const auto& [k, v] : req.headers) set_pair(headers, k, v);

  std::string text;
  section(text, "CGI", cgi, req.blank_lines);
  section(text, "System", system, req.blank_lines);
  section(text, "Accept", req.accept, req.blank_lines);
  section(text, "Extra Headers", headers, req.blank_lines);

  if (req.form_sections) {
    // This section is written even for an empty form, which tells the reader that a form section
    // is present and the content file is not to be used.
    std::string literal = "[Form Literal]\r\n";
    std::string external = "[Form External]\r\n";
    bool any_external = false;
    int n = 0;
    for (const Field& f : req.form) {
      check_field_name(f.name);
      // A test can force a value into a file; other values go there when the server's rule demands
      // it.
      if (f.external || needs_external(f.value)) {
        std::string path = folder + "/ext" + std::to_string(++n) + ".val";
        write_file(path, f.value);
        // The line holds the path, a space and the size in bytes, such as "note=<folder>/ext1.val
        // 300".
        external += f.name + "=" + path + " " + std::to_string(f.value.size()) + "\r\n";
        any_external = true;
      } else {
        literal += f.name + "=" + encode_literal_value(f.value) + "\r\n";
      }
    }
    if (req.blank_lines) literal += "\r\n";
    if (req.blank_lines) external += "\r\n";
    // Literal fields come before external ones in the profile, so the program may see another
    // order than that of req.form.
    text += literal;
    if (any_external) text += external;
  }
  // Added unchecked, so a test can write malformed lines. With blank lines off, text without a
  // header of its own continues the last section.
  text += req.extra;
  write_file(w.data_file, text);
  return w;
}

// ---- running ----

ProcessResult run_program(const std::string& program, const std::vector<std::string>& args,
                          const RunOptions& options) {
  // Everything the child needs is built before fork(): after it only async-signal-safe
  // calls are allowed in a threaded test process.
  std::vector<std::string> argv_s;
  argv_s.push_back(program);
  argv_s.insert(argv_s.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // These pointers refer into argv_s, which must not grow or change from here on.
  for (std::string& a : argv_s) argv.push_back(a.data());
  argv.push_back(nullptr);

  std::vector<std::string> env_s;
  for (char** e = environ; *e; ++e) {
    std::string_view entry(*e);
    std::string_view name = entry.substr(0, entry.find('='));
    bool overridden = false;
    // Inherited variables named in the options are left out, because a list with both entries
    // would leave it open which one the child sees.
    for (const auto& [k, v] : options.env)
      if (k == name) overridden = true;
    if (!overridden) env_s.emplace_back(entry);
  }
  // An option without a value adds nothing, which removes the variable from the child's
  // environment.
  for (const auto& [k, v] : options.env)
    if (v) env_s.push_back(k + "=" + *v);
  std::vector<char*> envp;
  for (std::string& e : env_s) envp.push_back(e.data());
  envp.push_back(nullptr);

  int out_pipe[2], err_pipe[2];
  // The close-on-exec flag keeps the pipe ends out of the new program, apart from the copies made
  // by dup2, which do not carry it. A leaked write end would delay the end of file.
  if (::pipe2(out_pipe, O_CLOEXEC) != 0 || ::pipe2(err_pipe, O_CLOEXEC) != 0)
    throw std::runtime_error("pipe: " + std::string(strerror(errno)));

  const char* wd = options.working_dir.empty() ? nullptr : options.working_dir.c_str();
  pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork: " + std::string(strerror(errno)));
  // The child leads its own process group, so that a kill of the group also reaches processes it
  // starts. If a step fails it leaves through _exit, with 126 for the folder and 127 for the
  // program, because exit would run the handlers and flush the buffers inherited from the test.
  if (pid == 0) {
    ::setpgid(0, 0);
    int devnull = ::open("/dev/null", O_RDONLY);
    if (devnull >= 0) ::dup2(devnull, 0);
    ::dup2(out_pipe[1], 1);
    ::dup2(err_pipe[1], 2);
    if (wd && ::chdir(wd) != 0) ::_exit(126);
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  ::close(out_pipe[1]);
  ::close(err_pipe[1]);

  ProcessResult result;
  auto deadline = std::chrono::steady_clock::now() + options.time_limit;
  // Both pipes are watched together: reading one to its end first could leave the child blocked on
  // the other once that is full.
  pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
  std::string* sinks[2] = {&result.stdout_text, &result.stderr_text};
  int open_fds = 2;
  // Ends when both pipes report end of file, which is possible only because the parent has closed
  // its write ends. A process started by the child that keeps them open holds the loop until the
  // deadline.
  while (open_fds > 0) {
    // Worked out anew in each round, so steady output cannot stretch the limit. Less than one
    // millisecond rounds down to 0 and counts as expired.
    auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // The group is killed first, then the process itself, in case it has not yet formed its group.
    if (left.count() <= 0) {
      result.timed_out = true;
      ::kill(-pid, SIGKILL);
      ::kill(pid, SIGKILL);
      break;
    }
    int r = ::poll(fds, 2, static_cast<int>(left.count()));
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) break;
    for (int i = 0; i < 2; ++i) {
      // A closed pipe may report only POLLHUP, without POLLIN; the read must still happen to see
      // the end of file.
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char buf[8192];
      ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
      if (n > 0) {
        sinks[i]->append(buf, static_cast<size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        ::close(fds[i].fd);
        // poll skips negative descriptors, and the clean-up after the loop uses the same mark to
        // avoid closing twice.
        fds[i].fd = -1;
        --open_fds;
      }
    }
  }
  for (pollfd& f : fds)
    if (f.fd >= 0) ::close(f.fd);

  int status = 0;
  // A child can close its outputs and keep running, so waiting must not block: it asks every 2 ms
  // and kills at the deadline. After a kill the loop goes on until the child is collected.
  for (;;) {
    pid_t w = ::waitpid(pid, &status, WNOHANG);
    if (w == pid) break;
    if (w < 0 && errno == EINTR) continue;
    if (w < 0) break;
    if (!result.timed_out && std::chrono::steady_clock::now() >= deadline) {
      result.timed_out = true;
      ::kill(-pid, SIGKILL);
      ::kill(pid, SIGKILL);
    }
    ::usleep(2000);
  }
  if (WIFEXITED(status)) {
    result.exit_status = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    // Uses the shell's convention: a child killed by signal 9 has exit status 137.
    result.term_signal = WTERMSIG(status);
    result.exit_status = 128 + result.term_signal;
  }
  return result;
}

void split_output(std::string_view output, std::string* header, std::string* body) {
  size_t crlf = output.find("\r\n\r\n");
  size_t lf = output.find("\n\n");
  size_t at = std::string_view::npos, len = 0;
  // The earlier of the two blank lines counts. In "A: b\n\nx\r\n\r\ny" the header ends at position
  // 4 and the later CRLF pair remains in the body.
  if (crlf != std::string_view::npos && (lf == std::string_view::npos || crlf < lf)) {
    at = crlf;
    len = 4;
  } else if (lf != std::string_view::npos) {
    at = lf;
    len = 2;
  }
  // Without a blank line the whole output counts as header and the body is empty.
  if (at == std::string_view::npos) {
    *header = std::string(output);
    body->clear();
  } else {
    *header = std::string(output.substr(0, at));
    *body = std::string(output.substr(at + len));
  }
}

// Returns the first line with that name, compared without regard to case. A missing header and one
// without a value both give an empty text.
std::string CgiResult::header_value(std::string_view name) const {
  std::istringstream in(header);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    size_t colon = line.find(':');
    // Comparing the lengths first keeps name[i] in range in the loop below.
    if (colon == std::string::npos || colon != name.size()) continue;
    bool same = true;
    for (size_t i = 0; i < colon; ++i)
      if (std::tolower(static_cast<unsigned char>(line[i])) !=
          std::tolower(static_cast<unsigned char>(name[i])))
        same = false;
    if (!same) continue;
    size_t v = colon + 1;
    while (v < line.size() && line[v] == ' ') ++v;
    return line.substr(v);
  }
  return {};
}

namespace {

CgiResult run_in(const std::string& program, TempDir& request, const std::string& data_file,
                 const std::string& output_file, const RunOptions& options) {
  // Lives until this function returns, so files the program leaves in a folder made here are gone
  // afterwards unless keep_folders is set, although the result still names the path.
  std::optional<TempDir> work;
  RunOptions opts = options;
  if (opts.working_dir.empty()) {
    work.emplace("cgi-work");
    opts.working_dir = work->path();
  }
  if (options.keep_folders) {
    request.keep();
    if (work) work->keep();
  }
  // Given arguments replace the data file's path altogether; an empty list starts the program with
  // none.
  std::vector<std::string> args = options.args ? *options.args : std::vector<std::string>{data_file};

  CgiResult result;
  // Fills just the base part of the result with exit status and captured streams; the fields for
  // folders and output follow.
  static_cast<ProcessResult&>(result) = run_program(program, args, opts);
  result.request_folder = request.path();
  result.working_dir = opts.working_dir;
  if (!output_file.empty()) {
    if (std::optional<std::string> out = read_file(output_file)) {
      result.output_exists = true;
      result.output = std::move(*out);
      split_output(result.output, &result.header, &result.body);
    }
  }
  return result;
}

std::string replace_all(std::string text, std::string_view from, const std::string& to) {
  // The search goes on behind the inserted text, so a replacement that contains the searched text
  // is not replaced again.
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

}  // namespace

CgiResult run_cgi(const std::string& program, const CgiRequest& req, const RunOptions& options) {
  // Declared here so that the folder outlasts the run and the reading of the output; it is deleted
  // on return.
  TempDir request("cgi-req");
  WrittenRequest w = write_request(req, request.path());
  return run_in(program, request, w.data_file, w.output_file, options);
}

// The profile text is written without checks, so malformed ones can be tried. "$OUT" and "$DIR"
// stand for paths known only at run time; a profile without "$OUT" simply leaves output_exists
// unset unless the program creates that file.
CgiResult run_profile(const std::string& program, std::string_view profile, const RunOptions& options) {
  TempDir request("cgi-req");
  std::string out = request.file("cgi.out");
  std::string text = replace_all(std::string(profile), "$OUT", out);
  text = replace_all(std::move(text), "$DIR", request.path());
  std::string data_file = request.write("cgi.ini", text);
  return run_in(program, request, data_file, out, options);
}

}  // namespace harness
