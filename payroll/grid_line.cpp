// The line layout ("B"): one line per paycheck.
#include <cstdio>
#include <unordered_map>

#include "framework/text.h"
#include "payroll/grid_html.h"
#include "payroll/grid_store.h"
#include "payroll/paycalc.h"
#include "payroll/picture.h"
#include "payroll/totals.h"

namespace payroll {

using namespace html;

namespace {

// An amount in an input: the picture's form, or all its digits when the picture is too
// narrow (asterisks would be posted back and stored as 0).
std::string amount_text(const Decimal& v, std::string_view pic) {
  std::string s = picture(v, pic);
  if (s.find('*') != std::string::npos) return v.to_fixed(2);
  return std::string(framework::trim(s));
}

bool has_other_items(const Paycheck& p) {
  const Decimal zero;
  for (int n = kFirstExtra; n <= kLastExtra; ++n)
    if (p.pay[n] > zero) return true;
  for (const Decimal* d : {&p.other, &p.meals, &p.sick, &p.vac, &p.holpay, &p.noncash})
    if (*d > zero) return true;
  for (int n = 1; n <= kSlots; ++n)
    if (p.ded[n] > zero) return true;
  return false;
}

// What a line shows of its paycheck (a payroll has many lines, a paycheck many fields).
struct LineRow {
  uint32_t recno = 0;
  std::string name, emp_no, ssno, period, key;
  Decimal dept, payrate, regpay, hours, hrsot, cash_tips, chrg_tips, tips;
  bool hourly = true, other_items = false;

  explicit LineRow(const Paycheck& p)
      : recno(p.recno),
        name(p.name),
        emp_no(p.emp_no),
        ssno(p.ssno),
        period(p.period),
        key(p.trimmed_key()),
        dept(p.dept),
        payrate(p.payrate),
        regpay(p.regpay),
        hours(p.hours),
        hrsot(p.hrsot),
        cash_tips(p.cash_tips),
        chrg_tips(p.chrg_tips),
        tips(p.tips),
        hourly(!p.salaried()),
        other_items(has_other_items(p)) {}
  const std::string& trimmed_key() const { return key; }
  bool salaried() const { return !hourly; }
};

// "(0101)SMITH__ANN": the name for the scripts' messages.
std::string script_name(const LineRow& p) {
  std::string name(framework::trim_right(p.name));
  for (char& c : name)
    if (c == ',' || c == '\'' || c == '#' || c == '.') c = ' ';
  for (char& c : name)
    if (c == ' ') c = '_';
  return "(" + std::string(framework::trim_right(p.emp_no)) + ")" + name;
}

// Which employees' pay is confidential (registered clients only).
std::unordered_map<std::string, bool> confidential_employees(const GridPage& g) {
  std::unordered_map<std::string, bool> m;
  if (!g.registered()) return m;
  engine::Table& mast = g.tables.M();
  const int fEmp = mast.field_index("EMP_NO"), fOpt = mast.field_index("EOPTIONS");
  if (fEmp < 0 || fOpt < 0) return m;
  const std::string order = mast.order();
  mast.set_order("");
  for (mast.go_top(); !mast.eof(); mast.skip()) {
    std::string_view opt = mast.raw(static_cast<size_t>(fOpt));
    if (!opt.empty() && opt[0] == 'Y') m[std::string(mast.raw(static_cast<size_t>(fEmp)))] = true;
  }
  mast.set_order(order);
  return m;
}

// What every line's row buttons share: image_button's markup after the name.
struct RowButtons {
  std::string other, deductions, remove;
  explicit RowButtons(const GridPage& g)
      : other(after_name(g, "ButOther.gif", "Other pay")),
        deductions(after_name(g, "ButDeduct.gif", "Deductions")),
        remove(after_name(g, "ButRemove.gif", "Remove")) {}
  static std::string after_name(const GridPage& g, std::string_view picture, std::string_view alt) {
    const std::string whole = image_button(g, "", picture, alt);
    return whole.substr(whole.find("\" SRC="));
  }
  static std::string button(std::string_view name, const std::string& rest) {
    return "<INPUT TYPE=\"image\" NAME=\"" + html_attr(name) + rest;
  }
};

std::string line_html(const GridPage& g, const RowButtons& buttons, const LineRow& p,
                      const GrossResult& gross, bool confidential, long number, bool longPayroll, bool tips) {
  char tag[24];
  std::snprintf(tag, sizeof tag, "%05ld", number);
  const std::string a = std::string("a") + tag, aa = std::string("aa") + tag;
  const std::string key = p.trimmed_key();
  const std::string check =
      "Val01idateNum(this.value, this, this.form.elements['" + a + "'], this.form.elements['" + aa + "'])";
  const bool salaried = p.salaried();
  // text_input with the line's check, escaped once for all its inputs.
  const std::string onBlur = " onBlur=\"" + html_attr(check) + "\">";
  auto input = [&](const std::string& name, const std::string& value, int size) {
    return "<INPUT TYPE=\"text\" NAME=\"" + html_attr(name) + "\" VALUE=\"" + html_attr(value) +
           "\" SIZE=\"" + std::to_string(size) + "\" MAXLENGTH=\"12\" STYLE=\"text-align:right\"" + onBlur;
  };

  std::string s;
  s.reserve(2048);
  s += "<TR>";
  s += "<TD>" + html_text(p.dept.str(4, 0)) + "</TD>";
  std::string name(framework::trim_right(p.name).substr(0, 25));
  s += "<TD NOWRAP><FONT COLOR=\"" + std::string(p.other_items ? "red" : "black") + "\">" + html_text(name) +
       "</FONT>" + hidden(a, ssn_marker(p.ssno)) + hidden(aa, script_name(p)) + "</TD>";
  s += "<TD ALIGN=\"center\">" + html_text(framework::trim_right(p.period)) + "</TD>";
  std::string pay = salaried       ? "Salaried"
                    : confidential ? " (Confidential)"
                                   : std::string(framework::trim(picture(p.payrate, "####.###")));
  s += "<TD ALIGN=\"right\" NOWRAP>" + html_text(pay) + "</TD>";

  // Salary: editable for a salaried line; the stored pay rides along hidden on an hourly
  // one; nothing at all for confidential pay.
  s += "<TD>";
  if (!confidential) {
    std::string v = amount_text(p.regpay, "#####.##");
    s += salaried ? input("Salary" + key, v, 8) : hidden("Salary" + key, v);
  }
  s += "</TD>";
  for (auto [field, value] :
       {std::pair<const char*, const Decimal*>{"Hours", &p.hours}, {"HrsOT", &p.hrsot}}) {
    s += "<TD>";
    std::string v = amount_text(*value, "###.##");
    if (!salaried)
      s += input(field + key, v, 6);
    else if (!longPayroll)
      s += hidden(field + key, v);
    s += "</TD>";
  }
  if (tips) {
    s += "<TD>" + input("CASH_TIPS" + key, amount_text(p.cash_tips, "####.##"), 7) + "</TD>";
    s += "<TD>" + input("CHRG_TIPS" + key, amount_text(p.chrg_tips, "####.##"), 7) + "</TD>";
    s += "<TD>" + input("Tips" + key, amount_text(p.tips, "####.##"), 7) + "</TD>";
  } else {
    s += "<TD COLSPAN=\"3\" ALIGN=\"center\">Not Used</TD>";
  }
  s += "<TD ALIGN=\"right\"><B>" +
       html_text(amount_text(gross.stored ? gross.gross : Decimal(), "######.##")) + "</B></TD>";
  s += "<TD>" + RowButtons::button("ButOth" + key, buttons.other) + "</TD>";
  s += "<TD>" + RowButtons::button("ButDed" + key, buttons.deductions) + "</TD>";
  s += "<TD>" + RowButtons::button("ButDel" + key, buttons.remove) + "</TD>";
  s += "</TR>\r\n";
  return s;
}

}  // namespace

void write_line_layout(GridPage& g) {
  engine::Table& t = g.tables.T();
  t.set_order(g.sort.howsort == kSortByName ? "names" : "deptemp");
  const int fDept = t.field_index("DEPT");
  const Company co = g.tables.company();
  // Each line's gross is stored before the page begins, so that the page can say when
  // the payroll was held and the gross amounts could not be stored. The lines whose
  // figures change are written together, as one change of the payroll (CALC_GR2 on each).
  SaveReport stores;
  PaycheckRewrites pass(g.tables, stores, [&](Paycheck& p) { calc_gross(p, co); });
  std::vector<std::pair<GrossResult, LineRow>> lines;
  lines.reserve(t.reccount());
  std::unordered_map<uint32_t, size_t> changing;  // record number -> line
  for (t.go_top(); !t.eof(); t.skip()) {
    if (!g.access.dept_ok(t.get_number(static_cast<size_t>(fDept)))) continue;
    Paycheck p = read_paycheck(t);
    const size_t refused = stores.refused.size();
    GrossResult gross;
    if (pass.add(p)) {
      changing.emplace(p.recno, lines.size());
    } else if (stores.refused.size() == refused) {
      gross.stored = true;
      gross.gross = p.gross;
    } else {
      gross.too_large = true;
    }
    lines.emplace_back(gross, LineRow(p));
  }
  const bool longPayroll = static_cast<long>(lines.size()) >= kLongPayroll;
  pass.write([&](const Paycheck& p, bool stored) {
    auto it = changing.find(p.recno);
    if (it == changing.end()) return;
    auto& [gross, row] = lines[it->second];
    row = LineRow(p);  // as it stands now
    gross.stored = stored;
    if (stored) gross.gross = p.gross;
  });
  // After a dialog that wrote a page of its own only the gross amounts are stored.
  if (!g.out.is_open()) return;
  if (g.tables.payroll_held())
    add_notice(g.notice, std::string(kPayrollInUse) +
                             " The gross pay of the paychecks could not be stored and shows 0.");
  const auto confidential = confidential_employees(g);

  write_head(g, "Velnor Payroll Data Entry", "", notice_call(g, false));
  std::string s =
      "<DIV class=\"grid\" style=\"position:absolute; left:4px; top:180px; width:990px; z-index:4\">\r\n" +
      tallyview_form(g, "") + payroll_form_open(g, "") + top_buttons(g) +
      "<TABLE class=\"grid\" BORDER=\"0\" CELLPADDING=\"1\" CELLSPACING=\"1\" WIDTH=\"990\">\r\n"
      "<TR><TH>Dept</TH><TH>Employee Name</TH><TH>Per</TH><TH>Pay Rate</TH><TH>Salary</TH>"
      "<TH>Hours</TH><TH>OT Hours</TH><TH>Cash Tips</TH><TH>Chrg Tips</TH><TH>Tips</TH>"
      "<TH>Gross</TH><TH>Other</TH><TH>Ded.</TH><TH>Del.</TH></TR>\r\n";
  g.out.write(s);
  long number = 0;
  const RowButtons buttons(g);
  for (const auto& [gross, p] : lines) {
    auto c = confidential.find(p.emp_no);
    g.out.write(line_html(g, buttons, p, gross, c != confidential.end(), ++number, longPayroll, co.usetips));
  }
  s = "</TABLE>\r\n<CENTER>" + img(g, "linija1.jpg") + "</CENTER>\r\n";
  if (!longPayroll) s += bottom_buttons(g);
  s += "</FORM>\r\n</DIV>\r\n";
  g.out.write(s);
  write_tail(g);
}

}  // namespace payroll
