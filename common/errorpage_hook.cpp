#include "common/errorpage_hook.h"

#include <dirent.h>
#include <unistd.h>

#include "common/locking.h"
#include "common/pages.h"
#include "framework/files.h"
#include "framework/output.h"
#include "framework/process.h"
#include "framework/text.h"
#include "proof/proof.h"

namespace common {

void install_error_page_hooks(framework::ErrorVariant variant,
                              std::function<void(framework::OutputPage&)> banner) {
  framework::ErrorState& s = framework::error_state();
  s.variant = variant;
  if (banner)
    s.hooks.banner = std::move(banner);
  else
    s.hooks.banner = [](framework::OutputPage& page) {
      write_banner(page, banner_input(framework::P().LREGISTER, 54));
    };
  s.hooks.close_tables = [] { workspace().close_all(); };
  s.hooks.set_neterr = [] { workspace().set_neterr(true); };
}

bool is_index_corruption(std::string_view message) {
  std::string m = framework::ascii_upper(message);
  return (m.find("DBFCDX") != std::string::npos || m.find("DATCDX") != std::string::npos) &&
         m.find("1012") != std::string::npos && m.find("CORRUPTION DETECTED") != std::string::npos;
}

IndexRepair erase_damaged_indexes(const std::string& folder, std::string_view company_code) {
  IndexRepair r;
  for (const char* name : {"WEBLOC.CDX", "WEBLOCLG.CDX", "WEBLOG.CDX", "WEBUSERS.CDX"})
    if (std::optional<std::string> path = framework::find_file_nocase(folder, name))
      if (::unlink(path->c_str()) == 0) ++r.portal;
  if (!proof::valid_company_code(company_code)) return r;
  std::string prefix = framework::ascii_upper(company_code) + "_";
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) return r;
  std::vector<std::string> victims;
  while (dirent* e = ::readdir(dir)) {
    std::string name = framework::ascii_upper(e->d_name);
    if (name.size() > prefix.size() + 4 && name.starts_with(prefix) && name.ends_with(".CDX"))
      victims.push_back((folder.empty() ? std::string() : folder + "/") + e->d_name);
  }
  ::closedir(dir);
  for (const std::string& path : victims)
    if (::unlink(path.c_str()) == 0) ++r.company;
  return r;
}

void install_hub_error_handling() {
  install_error_page_hooks(framework::ErrorVariant::Hub);
  framework::error_state().hooks.before_fatal = [](const std::string& message) {
    if (!is_index_corruption(message)) return;
    framework::Process& p = framework::P();
    // The files are open: close them before they are erased.
    workspace().close_all();
    bool code_known = proof::valid_company_code(p.CUSERID);
    IndexRepair r = erase_damaged_indexes(p.NETDIR, code_known ? p.CUSERID : std::string());
    if (code_known) {
      if (r.company == 0) return;  // nothing of the company's to rebuild: the error page
      WARNSOMETHINGWRONG({"WARNING", " ", "___ Database error occured!",
                          "___ Please close the browser and run Velnor again"},
                         "TEST");
    }
    WARNSOMETHINGWRONG(
        {"WARNING!", " ", "___ Database error occured!",
         "___ Please close the browser and run Wagora program",
         "___ Navigate to Utilities - > Wagora WEB - > Web USers Management and click on this option",
         "___ After the USername/Password screen appears, cancel and exit the Wagora program",
         "___ Run Velnor again"},
        "TEST");
  };
}

}  // namespace common
