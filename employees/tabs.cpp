/*
 * Builds the HTML of the tab row and the two query strings its links carry. tab_row walks one
 * fixed table, so the order of kTabs is the order on the page, and gives each entry a selected
 * picture, a link or a script alert. Both queries send the company through company_for_links and
 * end with the employee number twice, as key and as number.
 */
#include "employees/tabs.h"

#include "common/pagestate.h"
#include "framework/escape.h"

using framework::html_attr;
using framework::js_string;

namespace employees {

namespace {

// A bare "#" would start the fragment of an address and cut off what follows: "12#A" becomes
// "12_A".
std::string company_for_links(std::string_view hcompany) {
  std::string s(hcompany);
  for (char& c : s)
    if (c == '#') c = '_';
  return s;
}

struct TabDef {
  Tab tab;
  const char* program;
  const char* picture;  // tab_<picture>_0.gif (a link) and _1.gif (selected)
  const char* label;
};

constexpr TabDef kTabs[] = {
    {Tab::Data, "staffedit", "data", "Employee data"},
    {Tab::Deductions, "offsetdesk", "ded", "Deductions"},
    {Tab::Tax, "regionlevy", "tax", "Tax states"},
    {Tab::OtherPay, "sidewage", "other", "Other pay"},
    {Tab::DirectDeposit, "depositsetup", "dirdep", "Direct deposit"},
    {Tab::W4, "withholdform", "w4", "W-4"},
};

}  // namespace

// The "0" sits between hregister and haddendum. The record query has no such value, so from there
// on its values stand one place earlier and the two are not interchangeable.
std::string employee_tab_query(const proof::PageStateFields& state, std::string_view emp_no) {
  return proof::make_query({state.xxUname, state.xxUpass, state.hregister, "0", state.haddendum,
                            company_for_links(state.hcompany), std::string(emp_no), std::string(emp_no)});
}

std::string employee_record_query(const proof::PageStateFields& state, std::string_view emp_no) {
  return proof::make_query({state.xxUname, state.xxUpass, state.hregister, state.haddendum,
                            company_for_links(state.hcompany), std::string(emp_no), std::string(emp_no)});
}

std::string tab_row(const PageFrame& f, const TabRowInput& in) {
  std::string s = "<TABLE class=\"tabs\" CELLSPACING=0 CELLPADDING=0><TR>";
  for (const TabDef& t : kTabs) {
    // Opened from the tax tab the row has five cells, from the record page or the W-4 tab six.
    if (t.tab == Tab::W4 && in.current != Tab::Data && in.current != Tab::W4) continue;
    std::string cell;
    if (t.tab == in.current) {
      cell = "<IMG SRC=\"" + html_attr(f.folder() + "tab_" + t.picture + "_1.gif") +
             "\" BORDER=\"0\" ALT=\"" + html_attr(t.label) + "\">";
    } else {
      std::string href;
      // The message is escaped twice: here for the script string, below with the whole href for
      // the attribute.
      if (t.tab == Tab::DirectDeposit && !in.direct_deposit)
        href = "javascript:alert('" + js_string(NO_DIRECT_DEPOSIT) + "')";
      else if (t.tab == Tab::Data)
        href = std::string(t.program) + ".dll?" + employee_record_query(f.state, in.emp_no);
      else
        href = std::string(t.program) + ".dll?" + employee_tab_query(f.state, in.emp_no);
      cell = "<A HREF=\"" + html_attr(href) + "\"><IMG SRC=\"" +
             html_attr(f.folder() + "tab_" + t.picture + "_0.gif") + "\" BORDER=\"0\" ALT=\"" +
             html_attr(t.label) + "\"></A>";
    }
    s += "<TD>" + cell + "</TD>";
  }
  return s + "</TR></TABLE>";
}

}  // namespace employees
