// Writing the page.
//
// A page goes piece by piece, in the order of the program's statements, into the
// output file that CGIFORM created; the web server returns the file when the program
// has ended. OutputPage is that file (or, for tests, a string in memory) together with
// the capture list: while capture is on, every text given to put() is also kept, bare,
// for the Excel export of report pages. The tag writers write fixed markup straight to
// the page and never reach the capture.
//
// Nothing here escapes: callers pass ready markup and escape every data or request
// value for its place with escape.h.
//
// The lower-case functions take the page explicitly; the upper-case routines write to
// the current process's page (P().NHOUT).
#pragma once

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace framework {

class Settings;

using Capture = std::vector<std::string>;

class OutputPage {
 public:
  OutputPage() = default;
  ~OutputPage();
  OutputPage(const OutputPage&) = delete;
  OutputPage& operator=(const OutputPage&) = delete;
  OutputPage(OutputPage&& other) noexcept;
  OutputPage& operator=(OutputPage&& other) noexcept;

  // Creates the file (an existing one is emptied); false when it cannot be created,
  // and the page stays closed.
  bool open(const std::string& path);
  // Collects the page in memory instead (tests, and pages built before they are sent).
  void open_memory();
  bool is_open() const { return file_ != nullptr || memory_; }
  // Flushes and closes; the page is complete. Closing a closed page does nothing.
  void close();
  const std::string& path() const { return path_; }
  // What an in-memory page holds so far.
  const std::string& text() const { return text_; }

  // Appends bytes at the end of the page. A closed page drops them, and a failed write
  // is not reported: the page is all the program can tell the user anyway.
  void write(std::string_view bytes);

  bool capturing() const { return capture_.has_value(); }
  // true: a new, empty capture starts (any earlier one is discarded); false: it stops.
  void set_capture(bool on);
  void add_to_capture(std::string_view text);
  // A copy of the capture (nothing when capture is off); then capture is set to `keep`.
  std::optional<Capture> take_capture(bool keep);

 private:
  std::FILE* file_ = nullptr;
  // The file's buffer (the C library sizes one it allocates itself by the file system's
  // block, whatever size it is asked for: a page of several megabytes took a write per 4 KB).
  std::unique_ptr<char[]> buffer_;
  bool memory_ = false;
  std::string path_;
  std::string text_;
  std::optional<Capture> capture_;
};

inline constexpr std::string_view kCrlf = "\r\n";

// ---- writers on an explicit page ----
void put(OutputPage& page, std::string_view text, bool line_break = false);
void put_begin_html(OutputPage& page);
void put_end_html(OutputPage& page);
void put_begin_body(OutputPage& page);
void put_end_body(OutputPage& page);
void put_title(OutputPage& page, std::string_view title);
void put_begin_form(OutputPage& page, std::string_view method, std::string_view action,
                    std::string_view name = {});
void put_end_form(OutputPage& page);
void put_begin_table(OutputPage& page, int height_pct = 100, int width_pct = 100,
                     std::string_view extra = {});
void put_end_table(OutputPage& page);
void put_addr_link(OutputPage& page, std::string_view label, std::string_view address);
void put_javascript(OutputPage& page, std::string_view code);

// The HTTP header every page starts with, and the blank line and empty body line after it.
inline constexpr std::string_view kHttpHeader = "Content-type: text/html\r\n\r\n\r\n";
void write_http_header(OutputPage& page);
// The maker's banner: eight HTML comment lines of 62 characters each, the first and
// last asterisks, the six between from the settings banner1 .. banner6.
std::string banner_text(const Settings& settings);
void write_banner(OutputPage& page, const Settings& settings);

// Sends a line to the process's standard error when `enabled`; true when sent.
bool debug_string(std::string_view text, bool enabled, std::FILE* sink = stderr);

// ---- the routines programs call ----
bool PUT(std::string_view text, bool line_break = false);
bool PUTBEGINHTML();
bool PUTENDHTML();
bool PUTBEGINBODY();
bool PUTENDBODY();
bool PUTTITLE(std::string_view title);
bool PUTBEGINFORM(std::string_view method, std::string_view action, std::string_view name = {});
bool PUTENDFORM();
bool PUTBEGINTABLE(int height_pct = 100, int width_pct = 100, std::string_view extra = {});
bool PUTENDTABLE();
bool PUTADDRLINK(std::string_view label, std::string_view address);
bool PUTJAVASCRIPT(std::string_view code);
// Capture switch and read-out of the current page (the names are the ones every
// report program has always called).
void __SETBUFFER(bool on = false);
std::optional<Capture> __GETBUFFER(bool keep_capturing = false);
bool CLOSECGISESSION();
// Debugging trace: the process's standard error, only when the setting "debug" is on.
bool DEBUGSTRING(std::string_view text);

}  // namespace framework
