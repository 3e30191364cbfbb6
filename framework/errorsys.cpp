/*
 * Decides what a run-time error becomes: a default value for the failed operation, or a log entry
 * and an error page that end the program. DEFERROR sorts the error, WRITEERR logs it, and CGIERROR
 * writes the page and leaves by throwing EndRequest. They share the process's ErrorState:
 * CallFrame destructors fill its trace while the stack unwinds, and its writing_page flag tells a
 * second error from a first. ERRORSYS has to run before the program's work, and until
 * error_request_started is called a fatal error ends the program without a page.
 */
#include "framework/errorsys.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <exception>

#include "engine/decimal.h"
#include "framework/end_request.h"
#include "framework/escape.h"
#include "framework/output.h"
#include "framework/process.h"
#include "framework/request.h"
#include "framework/settings.h"

namespace framework {

// ---- call frames ----

CallFrame::CallFrame(std::string_view routine, unsigned line)
    : routine_(routine), line_(line), uncaught_(std::uncaught_exceptions()) {
  // A trace left by an error that some caller dealt with belongs to no later error.
  if (uncaught_ == 0 && !error_state().trace.empty() && !error_state().writing_page)
    error_state().trace.clear();
}

// Comparing with the count taken at entry, not with zero, keeps a frame silent when it was entered
// during an unwinding already under way and returns normally.
CallFrame::~CallFrame() {
  if (std::uncaught_exceptions() > uncaught_) error_state().trace.push_back({routine_, line_});
}

const std::vector<CallSite>& error_trace() { return error_state().trace; }

ErrorState& error_state() { return P().part<ErrorState>(); }

// ---- the message ----

namespace {

// Accepts both kinds of separator, since paths may come in either style; a path ending in one
// gives an empty name.
std::string base_name(std::string_view path) {
  size_t slash = path.find_last_of("/\\");
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// The search resumes behind the inserted text, so a replacement is never replaced again. `from`
// must not be empty, or the loop would match at every position.
void replace_all(std::string& s, std::string_view from, std::string_view to) {
  for (size_t pos = s.find(from); pos != std::string::npos; pos = s.find(from, pos + to.size()))
    s.replace(pos, from.size(), to);
}

}  // namespace

std::string error_message(const engine::RtError& e, const std::vector<CallSite>& trace,
                          ErrorVariant variant) {
  std::string m;
  if (e.severity > engine::Severity::Warning)
    m = variant == ErrorVariant::Hub ? "Error! " : "Error ";
  else
    m = "Warning ";
  m += e.component.empty() ? "???" : e.component;
  m += e.subCode != 0 ? "/" + std::to_string(e.subCode) : std::string("/???");
  if (!e.description.empty()) m += "  " + e.description;
  if (!e.filename.empty())
    m += ": " + (variant == ErrorVariant::Hub ? base_name(e.filename) : e.filename);
  else if (!e.operation.empty())
    m += ": " + e.operation;
  if (e.osCode != 0) m += " (DOS Error " + std::to_string(e.osCode) + ") ";
  // Each routine brings a line break before and after it, so message_lines sees an empty line
  // between two of them: two routines add four lines to the page.
  for (const CallSite& site : trace)
    m += std::string(kCrlf) + "Called from " + site.routine + " ( " + std::to_string(site.line) + " )  " +
         std::string(kCrlf);
  return m;
}

// Only one spelling is replaced. "DBFCDX/1001  Open error: /data/DATA24/ABC_MAST.dbf" contains
// "DBF", so it becomes "DATCDX/1001  Open error: /ABC_MAST.dbf" and the lower-case extension
// stays.
std::string mask_message(std::string_view message, bool drop_folders) {
  std::string m(message);
  if (m.find("DBF") != std::string::npos)
    replace_all(m, "DBF", "DAT");
  else
    replace_all(m, "dbf", "DAT");
  if (!drop_folders) return m;
  // The first path of the message: a separator at the start or after a blank. Its first
  // two folder levels go (the text from its first separator up to its third); when it
  // has fewer than three separators, everything up to its last one goes. Separators
  // elsewhere ("DBFCDX/1001") are not part of a path.
  size_t start = std::string::npos;
  for (size_t i = 0; i < m.size(); ++i)
    if (m[i] == '/' && (i == 0 || m[i - 1] == ' ')) {
      start = i;
      break;
    }
  if (start == std::string::npos) return m;
  // The path ends at the first blank or line break, so separators further on in the message are
  // not counted.
  size_t end = m.find_first_of(" \r\n", start);
  if (end == std::string::npos) end = m.size();
  size_t third = std::string::npos, last = start;
  int seen = 0;
  for (size_t i = start; i < end; ++i)
    if (m[i] == '/') {
      last = i;
      if (++seen == 3) {
        third = i;
        break;
      }
    }
  // The separator at `keep` survives: "/tmp/x.dbf" has two, so it becomes "/x.dbf", while "/x.dbf"
  // has one and stays as it is.
  size_t keep = third != std::string::npos ? third : last;
  m.erase(start, keep - start);
  return m;
}

// A lone CR or LF is kept as an ordinary character. "a*b" followed by CRLF gives "a", "b" and an
// empty line.
std::vector<std::string> message_lines(std::string_view message) {
  std::vector<std::string> lines;
  std::string line;
  for (size_t i = 0; i < message.size(); ++i) {
    char c = message[i];
    if (c == '\r' && i + 1 < message.size() && message[i + 1] == '\n') {
      lines.push_back(std::move(line));
      line.clear();
      ++i;
    } else if (c == '*') {
      lines.push_back(std::move(line));
      line.clear();
    } else {
      line += c;
    }
  }
  // The rest is added even when empty, so the result has at least one line.
  lines.push_back(std::move(line));
  return lines;
}

// ---- the page ----

namespace {

// Left edges in pixels; `widths` tells whether the layers get a width at all.
struct Layout {
  int info_left, col1_left, col2_left, link_left;
  bool widths;
};

Layout layout_for(ErrorVariant v) {
  if (v == ErrorVariant::DemoSignIn) return {100, 10, 520, 225, false};
  return {10, 10, 620, 10, true};
}

// `html` goes out as it is, so the caller must have escaped it. A width of 0 leaves the width out
// of the style.
void layer(OutputPage& page, int left, int top, int width, std::string_view html) {
  std::string s = "<DIV id=\"DBproblem\" style=\"position:absolute; left:" + std::to_string(left) +
                  "px; top:" + std::to_string(top) + "px;";
  if (width > 0) s += " width:" + std::to_string(width) + "px;";
  s += " z-index:7\">";
  s += html;
  s += "</DIV>";
  s += kCrlf;
  page.write(s);
}

void text_layer(OutputPage& page, int left, int top, int width, std::string_view text) {
  layer(page, left, top, width,
        "<FONT face=\"arial narrow\" color=\"black\"><B>" + html_text(text) + "</B></FONT>");
}

}  // namespace

void write_error_page(OutputPage& page, const ErrorPageInput& in,
                      const std::function<void(OutputPage&)>& banner) {
  Layout l = layout_for(in.variant);
  // Turns the widths below into 0, which layer() leaves out, for the variant whose layout has
  // none.
  auto w = [&](int width) { return l.widths ? width : 0; };
  write_http_header(page);
  put_title(page, "PROGRAM EROR!");
  page.write("<BODY>");
  page.write(kCrlf);
  if (banner) banner(page);
  if (in.variant == ErrorVariant::DemoSignIn)
    page.write(
        "<DIV style=\"position:absolute; left:43px; top:147px; z-index:6\">"
        "<IMG SRC=\"/htms/error_clasic.jpg\"></DIV>\r\n");
  text_layer(page, l.info_left, 220, w(800),
             in.server_known ? "Server: " + in.server : std::string("Server: Unknown"));
  text_layer(page, l.info_left, 238, w(800), "Calling Program: " + in.program);
  text_layer(page, l.info_left, 256, w(800), "Date of Error (Server Date): " + in.date);
  text_layer(page, l.info_left, 274, w(800), "Time of Error (Server Time): " + in.time);

  std::string message = in.message.empty() ? std::string(kNoMessage) : in.message;
  std::vector<std::string> lines = message_lines(mask_message(message, in.variant != ErrorVariant::Hub));
  // The first ten lines stand on the left from 340 to 520 pixels; later ones start again at the
  // top of the second column, so index 12 lands at 380.
  for (size_t i = 0; i < lines.size(); ++i) {
    bool left_column = i < 10;
    int top = 340 + 20 * static_cast<int>(left_column ? i : i - 10);
    if (left_column)
      text_layer(page, l.col1_left, top, w(600), lines[i]);
    else
      text_layer(page, l.col2_left, top, w(800), lines[i]);
  }

  // The link writer needs a page to write to, so the link is built in memory and its markup then
  // placed in a layer.
  OutputPage link;
  link.open_memory();
  put_addr_link(link, html_text(in.support_name), html_attr(in.support_address));
  layer(page, l.link_left, 594, w(800), link.text());
  page.write("</BODY>\r\n</HTML>\r\n");
}

// Uses no banner, hook or setting. Folders are dropped here for every variant, the hub included.
void write_minimal_error_page(OutputPage& page, std::string_view message) {
  write_http_header(page);
  page.write("<HTML><HEAD><TITLE>PROGRAM EROR!</TITLE></HEAD>\r\n<BODY>\r\n");
  for (const std::string& line : message_lines(mask_message(message)))
    page.write("<P>" + html_text(line) + "</P>\r\n");
  page.write("</BODY>\r\n</HTML>\r\n");
}

// ---- the log ----

bool prepend_to_log(const std::string& path, std::string_view entry, std::size_t max_bytes) {
  // The file is opened without truncation because its old entries are read back once the lock is
  // held.
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0640);
  if (fd < 0) return false;
  bool ok = false;
  // Reading and rewriting happen under one exclusive lock; otherwise two programs could read the
  // same old text and one entry would be lost.
  if (::flock(fd, LOCK_EX) == 0) {
    std::string old;
    char buf[1 << 14];
    ssize_t n;
    while ((n = ::pread(fd, buf, sizeof buf, static_cast<off_t>(old.size()))) > 0)
      old.append(buf, static_cast<size_t>(n));
    std::string text(entry);
    text += old;
    if (text.size() > max_bytes) {
      // Drop whole entries from the end; the newest is always kept.
      size_t cut = text.rfind("\r\n--- ", max_bytes);
      // Cutting 2 bytes past the match keeps the line break that ends the last entry kept. With a
      // limit of 100, a new entry of 40 bytes and breaks at 38, 78 and 118, the match is 78 and 80
      // bytes stay. A match inside the new entry is refused, so that entry stays whole even when
      // it alone exceeds the limit.
      text.resize(cut != std::string::npos && cut >= entry.size() ? cut + 2 : entry.size());
    }
    // The text overwrites the file from its start, so the truncation is what removes old bytes
    // beyond the new end. A short write counts as failure.
    ok = ::pwrite(fd, text.data(), text.size(), 0) == static_cast<ssize_t>(text.size()) &&
         ::ftruncate(fd, static_cast<off_t>(text.size())) == 0;
    ::flock(fd, LOCK_UN);
  }
  ::close(fd);
  return ok;
}

// ---- the handler ----

namespace {

std::string now_text(const char* format) {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, format, &tm);
  return buf;
}

// DEFERROR calls this before logging and end_program calls it again, so the hook has to bear a
// second call.
void close_tables_quietly() {
  ErrorState& s = error_state();
  if (!s.hooks.close_tables) return;
  try {
    s.hooks.close_tables();
  } catch (const EndRequest&) {
    // EndRequest is how a program ends, not a failure, so it must go through.
    throw;
  } catch (...) {
    // Closing is the last thing a failing program does; a second failure there must not
    // stop it from ending.
  }
}

// Falls back to the name the process was started under when the request gave no executable path.
std::string program_name() {
  const std::string& path = P().VARARRAY[slot::kExecutablePath];
  if (path != kNil && !path.empty()) return path;
  return program_invocation_short_name;
}

[[noreturn]] void end_program() {
  // The page is closed first, so it is complete even if closing the tables ends the program early.
  P().NHOUT.close();
  close_tables_quietly();
  throw EndRequest{0};
}

// Creates the output again, discarding the page written so far.
void recreate_output() {
  Process& p = P();
  OutputPage& page = p.NHOUT;
  // An open page without a path is one held in memory; it is emptied there and not turned into a
  // file.
  if (page.is_open() && page.path().empty()) {
    page.open_memory();
    return;
  }
  const std::string& output = p.VARARRAY[slot::kOutputFile];
  page.open(output != kNil && !output.empty() ? output : std::string(kErrorPageName));
}

}  // namespace

// Resets only the flag and the trace; hooks, variant and request_started keep what was set
// earlier.
void ERRORSYS() {
  ErrorState& s = error_state();
  s.installed = true;
  s.writing_page = false;
  s.trace.clear();
}

void error_request_started() { error_state().request_started = true; }

engine::Value DEFERROR(const engine::RtError& e) {
  ErrorState& s = error_state();
  if (e.genCode == engine::EG_ZERODIV) return engine::Value(engine::Decimal(0));
  // 32 is the sharing-violation code the desktop platform reports for a file another
  // process holds; the table engine here reports the same situation as EBUSY/EAGAIN.
  bool held = e.osCode == 32 || e.osCode == EBUSY || e.osCode == EAGAIN;
  // A held file is absorbed only when the open itself failed; the same system code from another
  // operation is fatal. A refused append lock is absorbed whatever its system code.
  bool contested_open = e.genCode == engine::EG_OPEN && held;
  bool append_lock = e.subCode == engine::SUB_APPENDLOCK;
  if (contested_open || append_lock) {
    if (s.hooks.set_neterr) s.hooks.set_neterr();
    return engine::Value(false);
  }
  std::string message = error_message(e, s.trace, s.variant);
  // Skipped while the error page is being written, because the hook may produce a page of its own.
  if (s.hooks.before_fatal && !s.writing_page) s.hooks.before_fatal(message);
  close_tables_quietly();
  WRITEERR(message);
}

namespace {

// Puts one entry in front of the log; false when the log cannot be written.
bool log_entry(const std::string& message) {
  // prepend_to_log finds entry boundaries by a line break followed by "--- ", so the opening
  // dashes and the closing CRLF must both stay. The message is logged unmasked.
  std::string entry = "--- " + now_text("%m/%d/%y %H:%M:%S") + "  " + program_name() + " (pid " +
                      std::to_string(::getpid()) + ")\r\n" +
                      (message.empty() ? std::string(kNoMessage) : message) + "\r\n";
  return prepend_to_log(setting(keys::kErrorLog, kErrorLogName), entry);
}

}  // namespace

void WRITEERR(const std::string& message) {
  log_entry(message);  // when the log cannot be written the page still is
  CGIERROR(message);
}

void LOGERROR(const std::string& message) {
  if (!log_entry(message))
    std::fprintf(stderr, "%s: %s\n", program_name().c_str(),
                 message.empty() ? kNoMessage.data() : message.c_str());
}

void CGIERROR(const std::string& message) {
  ErrorState& s = error_state();
  Process& p = P();
  std::string text = message.empty() ? std::string(kNoMessage) : message;
  if (s.writing_page) {
    // The error page itself failed: a page that needs nothing that can fail again, with
    // the error the page was about (the second one is in the log).
    recreate_output();
    write_minimal_error_page(p.NHOUT, s.page_message.empty() ? text : s.page_message);
    end_program();
  }
  if (!s.request_started) end_program();
  // Set before the steps that can fail, so an error raised by any of them takes the minimal branch
  // above.
  s.writing_page = true;
  s.page_message = text;
  recreate_output();
  ErrorPageInput in;
  in.message = text;
  in.server_known = p.VARARRAY[slot::kOutputFile] != kNil;
  in.server = p.VARARRAY[slot::kServerName];
  in.program = p.VARARRAY[slot::kExecutablePath];
  in.date = now_text("%m/%d/%y");
  in.time = now_text("%H:%M:%S");
  in.support_name = setting(keys::kSupportName, kDefaultSupportName);
  in.support_address = setting(keys::kSupportAddress, kDefaultSupportAddress);
  in.variant = s.variant;
  try {
    write_error_page(p.NHOUT, in, s.hooks.banner);
  } catch (const EndRequest&) {
    // The program is already ending, perhaps with a page written by a nested error; going on would
    // overwrite that page.
    throw;
  } catch (...) {
    // Discards the half-written page, so the minimal one does not follow its remains.
    recreate_output();
    write_minimal_error_page(p.NHOUT, text);
  }
  end_program();
}

}  // namespace framework
