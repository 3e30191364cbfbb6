#include "employees/offsetdesk.h"

#include "common/locking.h"
#include "common/opener.h"
#include "common/standingdeds.h"
#include "framework/escape.h"
#include "framework/text.h"

using framework::html_attr;
using framework::html_text;

namespace employees {

namespace {

TabSave save_deductions(engine::Table& master, const framework::FieldList& posted) {
  TabSave s;
  std::string emp_no(framework::trim_right(master.get_string("EMP_NO")));
  common::DeductionSave d = common::GO_SAVE_DED(common::workspace(), common::work_areas().NMASTER, emp_no,
                                                common::TAKE_ARR_VAR(posted));
  s.locked = d.outcome == common::SaveOutcome::Locked;
  s.not_saved = d.not_saved;
  return s;
}

std::string deduction_fields(const TabView& v) {
  std::vector<common::DeductionRow> rows =
      common::GET_DATA_DED(v.master, v.company, common::workspace().find(common::work_areas().NJMDED));
  std::string s =
      "<TABLE class=\"emp group main\"><TR><TD class=\"head\"></TD><TD class=\"head\">Deduction</TD>"
      "<TD class=\"head\">Method</TD><TD class=\"head\">Amount</TD><TD class=\"head\">Percent</TD>"
      "<TD class=\"head\">Hourly Rate</TD><TD class=\"head\">To Date</TD><TD class=\"head\">Limit</TD></TR>";
  for (const common::DeductionRow& r : rows) {
    std::string k = std::to_string(r.n);
    auto input = [&](const char* kind, const std::string& value, int size) {
      return text_input(std::string("nn") + kind + k, value, size, 0,
                        std::string("onFocus=\"DedFocus(this, '") + kind + "', " + k + ")\" onBlur=\"" +
                            (std::string(kind) == "Pcnt" ? "DedPercent(this)" : "DedNumber(this)") + "\"");
    };
    s += "<TR><TD class=\"lbl\">" + k + "</TD><TD>" + html_text(r.caption) + "</TD><TD>" +
         select("aray" + k, r.choices(), r.chosen()) + "</TD><TD>" + input("Ded", r.ded, 8) + "</TD><TD>" +
         input("Pcnt", r.pcnt, 6) + "</TD><TD>" + input("Hrat", r.hrate, 6) + "</TD><TD>" +
         input("Tdat", r.tdate, 8) + "</TD><TD>" + input("Lmt", r.lmt, 8) +
         "<INPUT TYPE=\"hidden\" NAME=\"p" + k + "\" VALUE=\"" + html_attr(r.pcnt) + "\"></TD></TR>";
  }
  s += "</TABLE>\r\n";
  return s;
}

}  // namespace

TabProgram offsetdesk_program() {
  TabProgram t;
  t.tab = Tab::Deductions;
  t.name = "offsetdesk";
  t.title = "Wagora WEB - Deductions / Reimbursement";
  t.form = "offsetdesk";
  t.help_page = "";  // the deductions scripts bring the help pop-ups
  t.title_picture = "DeductionsLabel.jpg";
  t.title_alt = "Deductions and reimbursements";
  t.key_in_emp_no = true;
  t.save = save_deductions;
  t.fields = deduction_fields;
  t.scripts = [](const TabView& v) { return common::JAVA_OFFSETDESK(v.frame.year); };
  return t;
}

int offsetdesk_main(int argc, char** argv) { return tab_main(argc, argv, offsetdesk_program()); }

}  // namespace employees
