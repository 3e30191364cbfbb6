// How every page program begins and ends.
//
// A page program's main is one call:
//
//   int main(int argc, char** argv) {
//     return common::run_page(argc, argv,
//         {.name = "catalogdesk", .signin = {.function = common::Function::Reports}},
//         [](common::Page& page) {
//           ... page.state.haddendum, page.signin.rights, DEPT_OK(dept) ...
//           PUT("...");
//         });
//   }
//
// run_page does, in this order: installs the error handler; finds the data folder and
// the payroll year (PATH.INI); sets the table engine's defaults; reads the request (no
// argument: no page at all); reads the page state (the program's query format); tells
// the browser family; switches to the data folder of the sign-in (PATHDEMO.INI for the
// demo site); verifies the proof, the company code and the payroll year before any
// table is opened; runs the program's own preparation (`before_open`); opens the tables
// (a problem: the database-problem page); checks the user, staff or employee record and
// the rights, and loads the allowed departments (a refusal: the wrong-identification
// page); runs the program's work; ends the page, closes the tables and the output.
//
// Anything that ends the program early (a refusal page, the error page) throws
// framework::EndRequest, which run_page catches; a run-time error nobody handled ends on
// the error page. The exit code is 0 unless the work ends with another.
//
// The sign-in programs and the login hub, which find the installation themselves, use
// run_program: the handler and the clean ending without the steps between.
#pragma once

#include <functional>
#include <string>

#include "common/pagestate.h"
#include "common/signin.h"
#include "engine/index.h"
#include "engine/workspace.h"
#include "framework/errorsys.h"
#include "framework/process.h"

namespace common {

// How the browser family is told from the user agent.
enum class BrowserRule {
  FirefoxOrIE,          // "FF" when it names Firefox, else "IE"
  FirefoxChromeSafari,  // also "CH" and "SA" (the employee-record program)
};
std::string browser_family(std::string_view user_agent, BrowserRule rule = BrowserRule::FirefoxOrIE);

// The payroll year of a data folder: its last two characters (a trailing "/" is not
// part of the folder's name).
std::string payroll_year_of(std::string_view data_folder);

// The table engine's defaults of every page program: the compound-index driver, deleted
// records hidden, two-digit years with the epoch 1990, and the syncs for power-loss safety
// when the installation's setting `sync_writes` is on (off by default).
inline constexpr std::string_view kSyncWritesKey = "sync_writes";
void set_engine_defaults(engine::Workspace& ws);
// The index driver page programs open tables with: the engine's CDX driver.
engine::IndexDriver* page_index_driver();

struct PageOptions {
  const char* name = "PAGE";  // the program, as its error trace names it
  QueryFormat query = PAGE_STATE_QUERY;
  SigninNeeds signin;
  BrowserRule browsers = BrowserRule::FirefoxOrIE;
  int open_mode = 0;  // OPEN_FILES mode
  // Runs after the sign-in's proof verified and the data folder is set, before the
  // tables are opened (a report program's removal of its old documents).
  std::function<void()> before_open;
};

// What the program's work gets.
struct Page {
  framework::Process& process;
  PageState& state;
  const Signin& signin;
};

using PageWork = std::function<void(Page&)>;

// The whole page program. Returns the exit code.
int run_page(int argc, char** argv, const PageOptions& options, const PageWork& work);

// Only the frame: a process of its own, the error handler (with `variant`), the body,
// and the clean ending (tables and output closed; EndRequest and run-time errors caught).
int run_program(int argc, char** argv, framework::ErrorVariant variant,
                const std::function<int(int, char**)>& body);

}  // namespace common
