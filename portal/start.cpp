/*
 * Prepares the shared framework::P() and the table engine's workspace for a login request.
 * begin_request comes first, since it sets the folder, the year and the engine's defaults;
 * use_data_folder then points the process and the workspace at the same sign-in tables, leaving
 * WYEAR as it was.
 */
#include "portal/start.h"

#include <ctime>

#include "common/locking.h"
#include "common/signin.h"
#include "common/skeleton.h"
#include "engine/error.h"
#include "framework/config.h"
#include "framework/errorsys.h"
#include "framework/output.h"
#include "framework/process.h"
#include "framework/request.h"
#include "framework/text.h"

namespace portal {

bool begin_request(int argc, char** argv) {
  framework::Process& p = framework::P();
  p.NETDIR = std::string(framework::trim(framework::GIVEMEPATH("1")));
  p.WYEAR = common::payroll_year_of(p.NETDIR);
  common::set_engine_defaults(common::workspace());
  framework::CGIINIT();
  framework::error_request_started();
  // Folder, year and engine defaults are already set when this returns false; only the request is
  // unread.
  if (argc < 2) return false;
  framework::CGIFORM(argv[1]);
  p.YUSERAGENT = common::browser_family(p.YUSERAGENT);
  return true;
}

void use_data_folder(std::string_view register_flag) {
  framework::Process& p = framework::P();
  p.LREGISTER = std::string(register_flag);
  p.NETDIR = std::string(framework::trim(framework::GIVEMEPATH(register_flag)));
  engine::Workspace& ws = common::workspace();
  ws.settings.default_folder = p.NETDIR;
  // Replaces the whole search path, so tables of the earlier folder are no longer found through
  // it.
  ws.settings.search_path = {p.NETDIR};
}

std::string log_time() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[16];
  std::strftime(buf, sizeof buf, "%H:%M:%S", &tm);
  return buf;
}

}  // namespace portal
