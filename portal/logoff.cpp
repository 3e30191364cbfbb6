#include "portal/logoff.h"

#include <cstdlib>

#include "common/locking.h"
#include "common/opener.h"
#include "common/pages.h"
#include "common/pagestate.h"
#include "common/signin.h"
#include "common/skeleton.h"
#include "engine/table.h"
#include "framework/errorsys.h"
#include "framework/escape.h"
#include "framework/output.h"
#include "framework/process.h"
#include "framework/text.h"
#include "portal/pages.h"
#include "portal/start.h"

using framework::html_text;

namespace portal {

namespace {

framework::OutputPage& out() { return framework::P().NHOUT; }

bool host_name(std::string_view s) {
  if (s.empty() || s.size() > 253) return false;
  for (char c : s)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-'))
      return false;
  return true;
}

bool port_number(std::string_view s) {
  if (s.empty() || s.size() > 5) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// The company's first user in record order loses its logged-in flag (3-second lock;
// nothing is written when it is refused).
void clear_login(std::string_view company) {
  engine::Workspace& ws = common::workspace();
  engine::Area area = common::work_areas().NUSERS;
  engine::Table& users = ws[area];
  users.set_order("");
  for (users.go_top(); !users.eof(); users.skip()) {
    if (framework::trim_right(users.get_string("PAYID")) != company) continue;
    if (common::lock_record(ws, 3, area)) {
      users.put("LOGIN", engine::Value(false));
      users.commit();
      users.unlock_record(users.recno());
    }
    return;
  }
}

void write_page(const LogoffPage& kind, const common::PageState& st) {
  framework::Process& p = framework::P();
  std::string year = common::page_year(), folder = common::picture_folder(year);
  std::string s = "<HTML>\r\n<HEAD><TITLE>" + kind.title + "</TITLE>\r\n";
  s += common::help_script(year, "logoff.htm", "qanswer.htm");
  s += text_styles();
  s += "</HEAD>\r\n<BODY>\r\n";
  s += common::container_open(p.YUSERAGENT);
  out().write(s);
  common::WRITE_BANNER(st.hregister, 1);
  // The name as the page carried it; an empty one shows as a blank.
  std::string company = st.hcompany;
  for (char& c : company)
    if (c == '_') c = ' ';
  company = framework::ascii_upper(company.substr(0, 40));
  s = common::layer("client", 30, 150, "<SPAN class=\"client\">" + html_text(company) + "&nbsp;</SPAN>", 4);
  s += common::layer("logofftext", 290, 220, picture(folder, "logofftext.gif", "You are logged off"), 3);
  std::string home = home_link(p.VARARRAY[framework::slot::kServerName],
                               p.VARARRAY[framework::slot::kServerPort], kind.home.substr(1));
  s += common::layer("homebutton", 440, 330, link(home, picture(folder, "HomeButton_0.gif", "Home")), 4);
  s += common::layer("lastline", 0, 390, picture(folder, "lastline.gif"), 2);
  s += common::kContainerClose;
  s += "</BODY>\r\n</HTML>\r\n";
  out().write(s);
}

int run(int argc, char** argv) {
  framework::CallFrame frame("PORTALEXIT");
  if (!begin_request(argc, argv)) return 0;
  framework::Process& p = framework::P();
  common::PageState& st = common::READ_PAGE_STATE(common::LOGOFF_QUERY);
  const std::string* faq = p.AFIELDARRAY.find("faq.x");
  std::string action = logoff_action(st.from_query, st.query_value("action"), faq ? *faq : std::string());
  if (action == "Q") return 0;

  use_data_folder(st.employee == "T" ? "1" : st.hregister);
  // An employee may log off from the page that asks for a new password, whose proof is
  // the limited one of that stage.
  proof::StateCheck check = common::check_state_of_process(st, true);
  if (!check) common::USER_ERROR();
  bool employee = check.claims.kind == proof::SigninKind::Employee;
  if (!employee && check.claims.stage != proof::ProofStage::Full) common::USER_ERROR();
  // Web users and staff need only the portal's tables; an employee's record is in the
  // company's employee master.
  std::string problem = common::OPEN_FILES(employee ? 2 : 1);
  if (problem != " ") common::DBFPROBLEM("");
  common::Signin signin = common::CHECK_SIGNIN({.kinds = common::ALL_KINDS, .accept_limited = employee});
  // An employee has no web-user record whose flag could be cleared.
  if (!employee) clear_login(signin.company);
  // Every proof of this user issued so far stops counting: links, pages kept in the
  // browser's history and bookmarks of this visit.
  common::end_signins(proof::signin_user(check.claims));
  common::workspace().close_all();
  write_page(logoff_page_for(signin.staff, employee ? "1" : st.hregister), st);
  framework::CLOSECGISESSION();
  return 0;
}

}  // namespace

std::string logoff_action(bool from_query, std::string_view action_field, std::string_view faq_x) {
  if (from_query) return !action_field.empty() && action_field.front() == 'Q' ? "Q" : "L";
  if (!faq_x.empty() && faq_x != framework::kNil && std::atof(std::string(faq_x).c_str()) != 0) return "Q";
  return "L";
}

std::string home_link(std::string_view server_name, std::string_view server_port, std::string_view page) {
  std::string name(framework::trim(server_name)), port(framework::trim(server_port));
  if (!host_name(name) || !port_number(port)) return "/" + std::string(page);
  if (port == "443") return "https://" + name + "/" + std::string(page);
  if (port == "80") return "http://" + name + "/" + std::string(page);
  return "http://" + name + ":" + port + "/" + std::string(page);
}

LogoffPage logoff_page_for(bool staff, std::string_view register_flag) {
  if (staff) return {"Wagora WEB - Loging Off C", "/local.htm"};
  if (register_flag == "0") return {"Wagora WEB - Loging Off A", "/velnord.htm"};
  return {"Wagora WEB - Loging Off B", "/velnor.htm"};
}

int portalexit_main(int argc, char** argv) {
  return common::run_program(argc, argv, framework::ErrorVariant::Inner, run);
}

}  // namespace portal
