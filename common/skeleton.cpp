#include "common/skeleton.h"

#include <exception>

#include "common/errorpage_hook.h"
#include "common/locking.h"
#include "common/opener.h"
#include "common/pages.h"
#include "engine/cdx_index.h"
#include "framework/config.h"
#include "framework/end_request.h"
#include "framework/files.h"
#include "framework/output.h"
#include "framework/request.h"
#include "framework/settings.h"
#include "framework/text.h"

namespace common {

std::string browser_family(std::string_view user_agent, BrowserRule rule) {
  if (framework::icontains(user_agent, "FIREFOX")) return "FF";
  if (rule == BrowserRule::FirefoxChromeSafari) {
    // Chrome's user agent names Safari too: Chrome is tested first.
    if (framework::icontains(user_agent, "CHROME")) return "CH";
    if (framework::icontains(user_agent, "SAFARI")) return "SA";
  }
  return "IE";
}

std::string payroll_year_of(std::string_view data_folder) {
  std::string_view f = framework::trim(data_folder);
  while (f.size() > 1 && f.back() == '/') f.remove_suffix(1);
  return std::string(f.size() >= 2 ? f.substr(f.size() - 2) : f);
}

engine::IndexDriver* page_index_driver() { return &engine::cdx_driver(); }

void set_engine_defaults(engine::Workspace& ws) {
  ws.set_index_driver(page_index_driver());
  ws.settings.deleted_hidden = true;
  ws.settings.epoch = 1990;
  // Crash safety is always on; the syncs for power loss cost a few disk flushes a change.
  ws.settings.sync_writes = framework::setting_flag(kSyncWritesKey, false);
}

namespace {

void close_everything() {
  try {
    workspace().close_all();
  } catch (...) {
    // The program is ending; a table that does not close cleanly cannot stop that.
  }
  framework::P().NHOUT.close();
}

// A run-time error nobody handled: the error page (which ends the program).
[[noreturn]] void end_on(const engine::RtError& e) {
  framework::DEFERROR(e);
  // An error of an absorbed kind that reached the top cannot give its default to an
  // operation any more: the page it was part of is not complete.
  framework::WRITEERR(
      framework::error_message(e, framework::error_trace(), framework::error_state().variant));
}

}  // namespace

int run_program(int argc, char** argv, framework::ErrorVariant variant,
                const std::function<int(int, char**)>& body) {
  framework::use_portal_file_modes();
  framework::Process process;
  framework::ProcessScope scope(process);
  framework::ERRORSYS();
  if (variant == framework::ErrorVariant::Hub)
    install_hub_error_handling();
  else
    install_error_page_hooks(variant);
  int code = 0;
  try {
    try {
      code = body(argc, argv);
    } catch (const engine::RtError& e) {
      end_on(e);
    } catch (const framework::EndRequest&) {
      throw;
    } catch (const std::exception& e) {
      end_on(engine::RtError("BASE", 0, 0, e.what()));
    }
  } catch (const framework::EndRequest& end) {
    code = end.exit_code;
  }
  close_everything();
  return code;
}

int run_page(int argc, char** argv, const PageOptions& options, const PageWork& work) {
  return run_program(argc, argv, framework::ErrorVariant::Inner, [&](int argc, char** argv) {
    framework::CallFrame frame(options.name);
    framework::Process& p = framework::P();
    Session& s = session();
    s.ADEPTSOK.clear();
    p.YUSERAGENT.assign(1, ' ');

    p.NETDIR = std::string(framework::trim(framework::GIVEMEPATH("1")));
    p.WYEAR = payroll_year_of(p.NETDIR);
    engine::Workspace& ws = workspace();
    set_engine_defaults(ws);

    framework::CGIINIT();
    framework::error_request_started();
    if (argc < 2) return 0;  // no request: no page
    framework::CGIFORM(argv[1]);

    READ_PAGE_STATE(options.query);
    p.YUSERAGENT = browser_family(p.YUSERAGENT, options.browsers);

    p.NETDIR = std::string(framework::trim(framework::GIVEMEPATH("1")));
    p.WYEAR = payroll_year_of(p.NETDIR);
    p.NETDIR = std::string(framework::trim(framework::GIVEMEPATH(p.LREGISTER)));
    ws.settings.default_folder = p.NETDIR;
    ws.settings.search_path = {p.NETDIR};

    // The proof, the company code and the payroll year are checked before any table is
    // opened: the opener creates, packs and re-indexes tables, which nobody may set off
    // without a valid sign-in.
    proof::StateCheck check = check_state_of_process(s.state, options.signin.accept_limited);
    if (!check || !(options.signin.kinds & kind_bit(check.claims.kind))) USER_ERROR();

    if (options.before_open) options.before_open();

    std::string problem = OPEN_FILES(options.open_mode);
    if (problem != " ") {
      ws.close_all();
      DBFPROBLEM(problem, check.claims.kind == proof::SigninKind::Staff ? "T" : "L");
    }

    Signin signin = CHECK_SIGNIN(options.signin);
    Page page{p, s.state, signin};
    work(page);

    framework::PUTENDBODY();
    framework::PUTENDHTML();
    ws.close_all();
    framework::CLOSECGISESSION();
    return 0;
  });
}

}  // namespace common
