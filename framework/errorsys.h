// The page program's error handler and its error page.
//
// Every page program installs the handler once, before its own work (ERRORSYS). Run-time
// errors of the table engine and of the libraries (engine::RtError) that nobody handles
// reach the program's main wrapper, which gives them to DEFERROR:
//
//   - three kinds are absorbed and yield a default for the failed operation: a division
//     by zero (0), an open refused because another process holds the file, and a refused
//     append lock (both set the network-error flag and yield false); the table engine
//     reports the last two as status results already, so they rarely arrive here;
//   - every other error closes the tables, is written in front of the error log and
//     replaces the page with the error page (CGIERROR); the program then ends.
//
// The error page replaces whatever was written so far: the output file is created again.
// Its banner comes from the common library, which installs it here (ErrorHooks), as it
// installs the closing of its work areas; the framework itself knows no tables.
//
// A second error while the error page is being written (the banner's own table read
// failing, say) gives a minimal page with the message and nothing else, never a loop.
//
// The error log. Every logged error goes in front of what the log holds, so the newest
// comes first. The log is not erased when a program starts: page programs of one
// installation run side by side, and erasing it at every start lost the error of one
// request to the start of the next. Instead each entry carries its time, program and
// process id, and the log is kept to a bounded size by dropping its oldest entries.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/error.h"
#include "engine/value.h"

namespace framework {

class OutputPage;

// ---- the routines a failing operation came through ----

struct CallSite {
  std::string routine;
  unsigned line = 0;
};

// Marks a routine in the error message's "Called from" lines. A frame notes itself when
// an exception leaves the routine, so the trace reads from the innermost routine
// outwards, as the stack unwinds.
//
//   void OPEN_FILES() { framework::CallFrame frame("OPEN_FILES"); ... }
class CallFrame {
 public:
  // __builtin_LINE() as a default argument gives the caller's line with both g++ and
  // clang 14, whose library support for std::source_location is missing.
  explicit CallFrame(std::string_view routine, unsigned line = __builtin_LINE());
  ~CallFrame();
  CallFrame(const CallFrame&) = delete;
  CallFrame& operator=(const CallFrame&) = delete;

 private:
  std::string routine_;
  unsigned line_;
  int uncaught_;
};

// The routines the last unhandled error left, innermost first; cleared by the next frame
// that is entered after the error was dealt with.
const std::vector<CallSite>& error_trace();

// ---- message and page, as pure functions ----

// Which program's form of the page and message.
enum class ErrorVariant {
  Inner,       // every page program: the inner-page banner
  SignIn,      // the sign-in programs: their own banner (installed as the banner hook)
  DemoSignIn,  // the demo sign-in: the error picture and its own positions
  Hub,         // the login hub: "Error! ", base file names, folders kept in the page
};

// The text of an error for the log and the page:
//   "Error DBFCDX/1001  Open error: /data/DATA24/ABC_MAST.dbf (DOS Error 2) "
// followed by CRLF "Called from R ( n )  " CRLF for each routine of `trace`.
std::string error_message(const engine::RtError& error, const std::vector<CallSite>& trace,
                          ErrorVariant variant = ErrorVariant::Inner);

// What the page shows of a message: "DBF" becomes "DAT" (when the message has no "DBF",
// "dbf" does), then the first path of the message loses its first two folder levels
// (`drop_folders`; the login hub keeps them).
std::string mask_message(std::string_view message, bool drop_folders = true);

// The page's lines: the message cut at every CRLF and at every "*"; empty lines count.
std::vector<std::string> message_lines(std::string_view message);

struct ErrorPageInput {
  std::string message;  // unmasked; the page masks it
  std::string server;   // "Server: " + this, or "Server: Unknown" when unknown
  bool server_known = true;
  std::string program;  // the executable path of the request
  std::string date;     // mm/dd/yy
  std::string time;     // hh:mm:ss
  std::string support_name;
  std::string support_address;
  ErrorVariant variant = ErrorVariant::Inner;
};

// Writes the whole error page (HTTP header included) into `page`; `banner` writes the
// banner after "<BODY>" (may be empty).
void write_error_page(OutputPage& page, const ErrorPageInput& input,
                      const std::function<void(OutputPage&)>& banner);

// The page written when the error page itself failed: header, title and the masked
// message, nothing that could fail again.
void write_minimal_error_page(OutputPage& page, std::string_view message);

// Puts `entry` in front of the log at `path` (created when missing), keeping the log at
// most `max_bytes` long by dropping its oldest entries. Concurrent writers are serialised
// with a lock on the file. False when the log cannot be written.
bool prepend_to_log(const std::string& path, std::string_view entry,
                    std::size_t max_bytes = std::size_t{1} << 20);

// ---- the process's handler ----

// What the libraries above the framework add to the handler.
struct ErrorHooks {
  // The banner of the error page (the common library's inner-page banner).
  std::function<void(OutputPage&)> banner;
  // Closes every open table of the process.
  std::function<void()> close_tables;
  // Sets the table engine's network-error flag.
  std::function<void()> set_neterr;
  // Runs before a fatal error is logged, with its message; it may end the program with
  // a page of its own (the login hub's repair of a damaged index) or return to let the
  // error page follow.
  std::function<void(const std::string& message)> before_fatal;
};

// The handler's state of one process.
struct ErrorState {
  ErrorHooks hooks;
  ErrorVariant variant = ErrorVariant::Inner;
  bool installed = false;
  bool request_started = false;  // CGIINIT ran: from now on an error gets a page
  bool writing_page = false;     // inside CGIERROR: a second error gets the minimal page
  std::string page_message;      // the message the error page is showing
  std::vector<CallSite> trace;
};
ErrorState& error_state();

// Settings of the handler.
namespace keys {
inline constexpr std::string_view kErrorLog = "error_log";  // path; default QVERROR.LOG
}  // namespace keys

inline constexpr std::string_view kErrorLogName = "QVERROR.LOG";
inline constexpr std::string_view kErrorPageName = "QVERROR.HTM";
inline constexpr std::string_view kNoMessage = "Error Message Not Available";

// Installs the handler for this process (once, before the program's work).
void ERRORSYS();
// Marks that the request's names exist (CGIINIT ran): errors from here on get a page.
void error_request_started();
// The value the failed operation yields when the error is absorbed; any other error ends
// the program through the error page and does not return.
engine::Value DEFERROR(const engine::RtError& error);
// Writes `message` in front of the log, then the error page; ends the program.
[[noreturn]] void WRITEERR(const std::string& message);
// Writes `message` in front of the log as WRITEERR does, and goes on: for a failure that
// the page itself tells the user about (a report document that could not be written).
// When the log cannot be written either, the entry goes to standard error, which the web
// server keeps in its programs' log.
void LOGERROR(const std::string& message);
// Writes the error page and ends the program.
[[noreturn]] void CGIERROR(const std::string& message = {});

}  // namespace framework
