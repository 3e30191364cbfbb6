// The detail layouts: "A" (a list of the paychecks beside one paycheck in full) and "C"
// (the same for hand-written termination checks, with taxes and totals).
#include <map>
#include <optional>
#include <set>
#include <unordered_map>

#include "common/tables.h"
#include "framework/text.h"
#include "payroll/deductions.h"
#include "payroll/grid_html.h"
#include "payroll/grid_rows.h"
#include "payroll/grid_script.h"
#include "payroll/grid_store.h"
#include "payroll/paycalc.h"
#include "payroll/picture.h"

namespace payroll {

using namespace html;

namespace {

// Colours for department backgrounds in the list, handed out by index_master with an index taken
// modulo the table's length, so the 22nd employee starts over at the first colour.
const char* const kColours[] = {"#00ccff", "#33ff00", "#6666ff", "#cc66ff", "#ccff66", "#ff66ff", "#ffcc99",
                                "#996600", "#f0e68c", "#e0ffff", "#ba55d3", "#d87093", "#9acd32", "#f0f8ff",
                                "#8a2be2", "#fff8dc", "#006400", "#9932cc", "#ffd700", "#fb6c11", "#fb68ee"};
constexpr size_t kColourCount = sizeof kColours / sizeof kColours[0];

// Amounts and units as the detail layouts show them; rates keep their third decimal so
// that a save does not round them. A value too wide for the picture is shown whole:
// asterisks would be posted back and stored as 0.
std::string amount(const Decimal& v) {
  // picture() marks a value too wide for its mask with asterisks. Such a value falls back to plain
  // digits with two decimals, so 1234567.89 is shown as "1234567.89". The commas of the normal
  // form do no harm on the way back, because posted_amount removes them.
  std::string s = picture(v, "###,###.##");
  return s.find('*') != std::string::npos ? v.to_fixed(2) : std::string(framework::trim(s));
}
// Works as amount() does but with three decimals: a rate of 12.345 stays "12.345" in the field and
// is posted back unchanged.
std::string rate(const Decimal& v) {
  std::string s = picture(v, "##,###.###");
  return s.find('*') != std::string::npos ? v.to_fixed(3) : std::string(framework::trim(s));
}

// One line of the paycheck list, copied out of the table because write() later moves the table to
// the paycheck shown while the list is still needed. `key` is EMP_NO followed by MYSERIAL with the
// right end trimmed, the form in which the chosen paycheck is compared.
struct ListedRow {
  uint32_t recno;
  std::string key, name, emp_no, ssn;
  Decimal dept;
};

// What the master tells the page: who has a record, and the colour of each department.
struct MasterIndex {
  // Raw field text, not trimmed. write() looks up the payroll's raw EMP_NO here, so trimming on
  // one side only would drop paychecks from the list.
  std::set<std::string> emp_nos;
  // Lookups must build the key with the same str(4, 0); the zero-padded dept_code() would not
  // match.
  std::map<std::string, std::string> dept_colour;  // STR(DEPT,4)
};

// Reads the whole master once. It prefers records_in_tag_order, and walks the "emp_no" order
// record by record when that returns nothing. Both ways feed `add` in the same order, so the
// colours come out alike.
MasterIndex index_master(engine::Table& mast) {
  MasterIndex m;
  const int fEmp = mast.field_index("EMP_NO"), fDept = mast.field_index("DEPT");
  // Counts employees, not departments.
  size_t next = 0;
  // Each department takes the colour of where its first employee stands in employee-number
  // order.
  auto add = [&](const std::string& emp, const Decimal& dept) {
    m.emp_nos.insert(emp);
    // emplace leaves an existing entry alone, so only a department's first employee sets its
    // colour, while `next` advances for each employee. With employees of departments 1, 1 and 2 in
    // that order, department 1 takes colour 0 and department 2 takes colour 2, "#6666ff".
    m.dept_colour.emplace(dept.str(4, 0), kColours[next % kColourCount]);
    ++next;
  };
  // Read in record order (read ahead) and put in that order.
  std::unordered_map<uint32_t, std::pair<std::string, Decimal>> read;
  // The callback fills only `read`, so `m` and `next` are still untouched if no order comes back
  // and the slower walk has to start from nothing.
  const std::optional<std::vector<uint32_t>> order =
      common::records_in_tag_order(mast, "emp_no", [&](engine::Table& t) {
        // Every record handed in is stored and none is filtered out, since read.at() below throws
        // for a record number that was not stored.
        read.emplace(t.recno(), std::pair(std::string(t.raw(static_cast<size_t>(fEmp))),
                                          t.get_number(static_cast<size_t>(fDept))));
        return true;
      });
  if (order) {
    for (uint32_t recno : *order) {
      const auto& [emp, dept] = read.at(recno);
      add(emp, dept);
    }
    return m;
  }
  // The table is shared through the workspace, so its order is put back after the walk. Its
  // position is not: the walk ends at end of file, and a later reader must seek for itself.
  const std::string was = mast.order();
  mast.set_order("emp_no");
  for (mast.go_top(); !mast.eof(); mast.skip())
    add(std::string(mast.raw(static_cast<size_t>(fEmp))), mast.get_number(static_cast<size_t>(fDept)));
  mast.set_order(was);
  return m;
}

// Gives "Unknown Department" when the department table is not open, has no "deptname" order to
// set, or has no record for the number. Otherwise department 7 reads "DEPARTMENT: (7) " and its
// description. The table's order is restored on both paths that changed it.
std::string department_text(const GridTables& t, const Decimal& dept) {
  engine::Table* d = t.D();
  if (!d) return "Unknown Department";
  const std::string order = d->order();
  std::string text = "Unknown Department";
  // The order must be set before the seek, which searches by it; && skips the seek when setting it
  // fails.
  if (d->set_order("deptname") && d->seek(engine::Value(dept.str(4, 0)), true))
    text = "DEPARTMENT: (" + std::string(framework::trim(dept.str(4, 0))) + ") " +
           std::string(framework::trim_right(d->get_string("DEPDESC")));
  d->set_order(order);
  return text;
}

// The scripts' checks of a units or rate field: its amount is units x rate.
std::string calc(std::string_view other, std::string_view target, std::string_view message,
                 bool termination) {
  // `other` names the factor on the same line and `target` the amount field. The script tests
  // whether `other` exists because calc_item leaves out the rate field of a confidential line; the
  // units are then checked against '0'.
  std::string s = "ValidateCalc(this, this.value, this.form.elements['" + std::string(other) +
                  "'] ? this.form.elements['" + std::string(other) + "'].value : '0', this.form.elements['" +
                  std::string(target) + "'], " + js_arg(message) + ");";
  // Comes after ValidateCalc so that the totals are worked out from the amount as it stands after
  // the check.
  if (termination) s += " Recalc8Gross();";
  return s;
}
// The check of a field that holds an amount outright. Only the termination layout adds
// Recalc8Gross(), whose script write() includes for that layout alone.
std::string gross_check(bool termination) {
  return termination ? "ValidateGross(this, this.value); Recalc8Gross();"
                     : "ValidateGross(this, this.value);";
}

// Builds one page for one request. write() loads the company, employee and paycheck into the
// members, and the const methods then turn them into HTML strings, so none of them may be called
// before that loading is done. Nothing is kept in the tables' current records: the builders read
// the copies.
class DetailWriter {
 public:
  DetailWriter(GridPage& g) : g_(g), termination_(g.state.termination()) {}

  void write();

 private:
  // Puts its arguments into the row as they are. A label that comes from data must go through
  // html_text before it gets here, as pay_items does with the company's captions and the
  // paycheck's comment.
  std::string item(const std::string& label, const std::string& units, const std::string& rate,
                   const std::string& amount) const {
    return "<TR><TD NOWRAP>" + label + "</TD><TD>" + units + "</TD><TD>" + rate + "</TD><TD>" + amount +
           "</TD></TR>\r\n";
  }
  // A units/rate/amount line whose fields compute each other; an empty name leaves the cell empty.
  std::string calc_item(const std::string& label, const std::string& u, const Decimal& uv,
                        const std::string& r, const Decimal& rv, const std::string& a, const Decimal& av,
                        bool readonly, bool hideRateAndAmount) const;
  std::string pay_items() const;
  std::string deduction_lines() const;
  std::string termination_block() const;
  std::string wageleaf_form() const;

  GridPage& g_;
  bool termination_;
  Paycheck p_;
  Employee e_;
  Company co_;
  // p_ and e_ hold a real paycheck and employee only when this is true; co_ is loaded either way.
  bool found_ = false;
  // Hides salary, regular and leave rates and amounts from this user. Stays false when no paycheck
  // was found.
  bool confidential_ = false;
};

// Units and rate each name the other as their factor and share the amount as target. The amount
// field has only the gross check, so a typed amount stands until units or rate is changed.
// Read-only fields carry no script.
std::string DetailWriter::calc_item(const std::string& label, const std::string& u, const Decimal& uv,
                                    const std::string& r, const Decimal& rv, const std::string& a,
                                    const Decimal& av, bool readonly, bool hideRateAndAmount) const {
  std::string units = text_input(
      u, amount(uv), 9, readonly ? "" : calc(r, a, "Invalid numeric UNIT/HOURS!", termination_), readonly);
  std::string rateCell, amountCell;
  // Hidden cells contain no input at all, so neither the values nor the field names reach the
  // page, and the post does not carry them.
  if (!hideRateAndAmount) {
    rateCell = text_input(r, rate(rv), 9, readonly ? "" : calc(u, a, "Invalid numeric RATE!", termination_),
                          readonly);
    amountCell = text_input(a, amount(av), 10, readonly ? "" : gross_check(termination_), readonly);
  }
  return item(label, units, rateCell, amountCell);
}

std::string DetailWriter::pay_items() const {
  const Paycheck& p = p_;
  const bool salaried = p.salaried();
  // Stands in where the paycheck has no rate of its own. With a master rate of 10.00, an hourly
  // paycheck without rates shows 10.000 for regular pay, 15.000 for overtime and 20.000 for double
  // time.
  const Decimal masterRate = e_.payrate;
  const Decimal zero;
  std::string s =
      "<TABLE class=\"grid\" BORDER=\"0\" CELLPADDING=\"1\" CELLSPACING=\"1\">\r\n"
      "<TR><TH>Pay</TH><TH>Units</TH><TH>Rate</TH><TH>Amount</TH></TR>\r\n";
  // Regular pay.
  if (salaried) {
    // A salary is posted under its own name, "Salary", not as RegPay. For a confidential employee
    // the cell is empty and nothing is posted.
    std::string salary =
        confidential_ ? std::string() : text_input("Salary", amount(p.regpay), 10, gross_check(termination_));
    s += item("Salary", salary, "", "");
    // Read-only inputs are still submitted by the browser, so a salaried paycheck posts Hours,
    // Payrate and RegPay as zeros.
    s += item("Regular", text_input("Hours", "0.00", 9, "", true), text_input("Payrate", "0.00", 9, "", true),
              text_input("RegPay", "0.00", 10, "", true));
  } else {
    s += calc_item("Regular", "Hours", p.hours, "Payrate", p.payrate.is_zero() ? masterRate : p.payrate,
                   "RegPay", p.regpay, false, confidential_);
  }
  // Overtime.
  if (salaried)
    s += item("Overtime", text_input("Hrsot", "0.00", 9, "", true), text_input("OTrate", "0.00", 9, "", true),
              text_input("OTpay", "0.00", 10, "", true));
  else
    s += calc_item("Overtime", "Hrsot", p.hrsot, "OTrate",
                   p.otrate.is_zero() ? masterRate * Decimal::from_units(15, 1) : p.otrate, "OTpay", p.otpay,
                   false, false);
  // The units fields are named oUnits<n> because deduction_lines uses Units<n> for its amounts in
  // the same form.
  for (int n = kFirstExtra; n <= kLastExtra; ++n) {
    std::string k = std::to_string(n);
    s += calc_item(html_text(co_.dpay[n]), "oUnits" + k, p.units[n], "Rate" + k, p.rate[n], "Pay" + k,
                   p.pay[n], false, false);
  }
  // The paycheck's comment doubles as the caption of the other-pay line; a blank one gives "Other
  // Pay".
  std::string otherCaption =
      framework::trim(p.comment).empty() ? "Other Pay" : std::string(framework::trim(p.comment));
  s += calc_item(html_text(otherCaption), "Units_oth", p.units_oth, "Rate_oth", p.rate_oth, "Other", p.other,
                 false, false);
  // Tips.
  s += item("Cash Tips", "", "",
            text_input("CashTipsGross", amount(p.cash_tips), 10, gross_check(termination_)));
  s += item(termination_ ? "Tips" : "Chrg Tips", "", "",
            text_input("ChrgTipsGross", amount(p.chrg_tips), 10, gross_check(termination_)));
  // Plain text without a field name, so the sum is shown but not posted: 20.00 cash and 35.50
  // charged give 55.50.
  s += item(termination_ ? "Tips" : "Total Tips", "", "", html_text(amount(p.cash_tips + p.chrg_tips)));
  s += item("Meals", "", "", text_input("MealsGross", amount(p.meals), 10, gross_check(termination_)));
  // Sick, vacation and holiday pay: the row's rate, else the master's for hourly pay.
  auto leaveRate = [&](const Decimal& r) { return !r.is_zero() ? r : salaried ? zero : masterRate; };
  s += calc_item("Sick Pay", "SickUnits", p.sickhrs, "SickRate", leaveRate(p.sickrate), "SickGross", p.sick,
                 false, confidential_);
  s += calc_item("Vacation", "VacUnits", p.vachrs, "VacRate", leaveRate(p.vacrate), "VacGross", p.vac, false,
                 confidential_);
  s += calc_item("Holiday Pay", "HolUnits", p.holhrs, "HolRate", leaveRate(p.holrate), "HolGross", p.holpay,
                 false, confidential_);
  s += item("Non Cash / Fringe", "", "",
            text_input("NonGross", amount(p.noncash), 10, gross_check(termination_)));
  // The rate shown is twice the master's and not taken from the paycheck. The whole line is
  // read-only for salaried pay.
  s += calc_item("Double Time", "DoubleUnits", p.hrsdt, "DoubleRate", masterRate * Decimal(2), "DoubleGross",
                 p.dtpay, salaried, false);
  s += "</TABLE>\r\n";
  return s;
}

// detail_cell decides what each slot shows and posts; this method only turns that decision into
// table rows, so a change to the rules belongs there.
std::string DetailWriter::deduction_lines() const {
  std::string s =
      "<TABLE class=\"grid\" BORDER=\"0\" CELLPADDING=\"1\" CELLSPACING=\"1\">\r\n"
      "<TR><TH>OTHER INCOME</TH><TH COLSPAN=\"3\"></TH></TR>\r\n"
      "<TR><TH>OR DEDUCTIONS</TH><TH>Amount</TH><TH>Kind</TH><TH>Comment</TH></TR>\r\n";
  for (const DeductionSlot& slot : deduction_slots(p_, e_, co_)) {
    const std::string n = std::to_string(slot.n);
    const DetailCell c = detail_cell(slot);
    // Skips the slot before the kind fields below are added, so it posts nothing.
    if (c.shape == CellShape::NoLine) continue;
    std::string cell, comment;
    switch (c.shape) {
      // Shows text only; no Units<n> field is written for this slot.
      case CellShape::NotUsed:
        cell = "0.00";
        comment = "* NOT USED! *";
        break;
      case CellShape::Editable:
        cell = text_input("Units" + n, amount(c.value), 10, c.read_only ? "" : gross_check(termination_),
                          c.read_only);
        break;
      // Text in a cell is not submitted, so a hidden field carries the amount. The value shown and
      // the value posted are separate members and may differ.
      case CellShape::Text:
        cell = html_text(amount(c.value)) + hidden("Units" + n, amount(c.posted));
        break;
      // The line and its caption still appear, but the amount is found only in the hidden field.
      case CellShape::Hidden:
        cell = hidden("Units" + n, amount(c.posted));
        break;
      case CellShape::NoLine:
        break;
    }
    // Added after the switch, so the kind is posted whichever shape the cell has.
    if (c.post_kind_a) cell += hidden("dAmount" + n, "A");
    if (c.post_kind_blank) cell += hidden("dAmount" + n, "");
    // The company's kind of the slot and the comment, or a dotted filler for a slot the
    // employee has nothing on.
    std::string kind(1, slot.company_kind);
    // A slot that is not used keeps the company's kind and the message set above; for the others
    // shows_comment() decides.
    if (c.shape != CellShape::NotUsed) {
      if (slot.shows_comment()) {
        comment = slot.comment;
      } else {
        kind.clear();
        comment = std::string(24, '.');
      }
    }
    s += "<TR><TD NOWRAP>" + html_text(slot.caption) + "</TD><TD>" + cell + "</TD><TD ALIGN=\"center\">" +
         html_text(kind) + "</TD><TD NOWRAP>" + html_text(comment) + "</TD></TR>\r\n";
  }
  s += "</TABLE>\r\n";
  return s;
}

std::string DetailWriter::termination_block() const {
  std::string kinds;
  // Joined in slot order from 1 to kSlots, so an entry's place in "ctyp" tells its slot.
  for (int n = 1; n <= kSlots; ++n) kinds += co_.kind(n);
  const std::string state = co_.state;
  // `recalc` is true for the taxes, which change the totals, and false for the totals themselves,
  // so that checking a typed total does not set off a new calculation over it.
  auto line = [&](const std::string& label, const char* name, const Decimal& v, bool recalc) {
    return "<TR><TD NOWRAP>" + html_text(label) + "</TD><TD>" +
           text_input(name, amount(v), 10,
                      recalc ? "ValidateGross(this, this.value); Recalc8Gross();"
                             : "ValidateGross(this, this.value);") +
           "</TD></TR>\r\n";
  };
  // The check's totals proposed by the page's script need the pay it does not show; their
  // sum tells no more than the gross shown below.
  std::string s = hidden("ctyp", kinds) +
                  (confidential_ ? hidden("hconfpay", confidential_part(p_).to_fixed(2)) : "") +
                  "<TABLE class=\"grid\" BORDER=\"0\" CELLPADDING=\"1\" CELLSPACING=\"1\">\r\n"
                  "<TR><TH COLSPAN=\"2\">Taxes</TH></TR>\r\n";
  s += line("FICA (Gross x 0.0625)", "FICAGross", p_.fica, true);
  s += line("MEDICARE (Gross x 0.0145)", "MEDICAREGross", p_.mdcare, true);
  s += line("Fed WT", "FEDWT", p_.us_wh, true);
  s += line(state + " State WT", "STATEWT", p_.st_wh, true);
  s += line(state + " SDI (Gross x 0.009", "STATESDI", p_.sdi, true);
  s += "<TR><TH COLSPAN=\"2\">Totals</TH></TR>\r\n";
  s += line("Total Gross", "TOTALGROSS", p_.gross, false);
  s += line("Net Pay", "TOTALNETO", p_.manualpay, false);
  // Starts at 0.00, as no stored total is read for it.
  s += line("Total Deductions", "DEDGROSS", Decimal(), false);
  s += "</TABLE>\r\n";
  return s;
}

// The hand-over to the termination pay stub. It carries the sign-in proof; the stub
// program checks it itself, so no password and no data folder travel in the page.
std::string DetailWriter::wageleaf_form() const {
  // A copy, so that replacing blanks with underscores leaves the page state's own company name as
  // it was.
  std::string company = g_.ps.hcompany;
  for (char& c : company)
    if (c == ' ') c = '_';
  const std::string& code = g_.ps.haddendum;
  std::string s = "<FORM METHOD=\"POST\" ACTION=\"wageleaf.exe\" NAME=\"wageleaf\">\r\n" +
                  hidden("hregister", g_.ps.hregister) + hidden("haddendum", code) +
                  hidden("hcompany", company) + hidden("hssn", "000000000") + hidden("Emp_no", "0000") +
                  hidden("employee", "T") + hidden("fromwhere", "gatehouse") +
                  hidden("GetYearE", engine::Date::today().dtoc().substr(6, 2)) +
                  hidden("UserIDE", g_.wageleaf_user) + hidden("Client", code) + hidden("webyear", g_.year) +
                  hidden("xUserID", code) + hidden("xUser", g_.ps.xxUname) +
                  hidden("xUserPass", g_.ps.xxUpass) + "\r\n</FORM>\r\n";
  // The link submits only the hidden fields of this form. Amounts typed into the payroll form do
  // not travel with it, hence the reminder to save.
  s += "<B>Save before print!</B> <A HREF=\"javascript:document.forms['wageleaf'].submit()\">" +
       img(g_, "ButTermStub.gif", "ALT=\"Termination pay stub\"") + "</A>\r\n";
  return s;
}

// Runs in a fixed order: index the master, list the paychecks, settle which one is shown, load it,
// and only then write. The header already depends on the result of that loading only through
// hidden fields and scripts built beforehand, and the body is collected in one string and written
// at the end.
void DetailWriter::write() {
  engine::Table& t = g_.tables.T();
  co_ = g_.tables.company();
  const MasterIndex master = index_master(g_.tables.M());
  const bool byName = g_.sort.howsort == kSortByName;

  // The list: the paychecks of the user's departments that have a master record.
  t.set_order(byName ? "names" : "deptemp");
  std::vector<ListedRow> listed;
  const int fEmp = t.field_index("EMP_NO"), fDept = t.field_index("DEPT"), fName = t.field_index("NAME"),
            fSerial = t.field_index("MYSERIAL"), fSsn = t.field_index("SSNO");
  for (t.go_top(); !t.eof(); t.skip()) {
    Decimal dept = t.get_number(static_cast<size_t>(fDept));
    std::string emp(t.raw(static_cast<size_t>(fEmp)));
    // Both tests also limit which paycheck can be opened, since the one shown has to be in this
    // list.
    if (!g_.access.dept_ok(dept) || !master.emp_nos.count(emp)) continue;
    listed.push_back(
        {t.recno(),
         std::string(framework::trim_right(emp + std::string(t.raw(static_cast<size_t>(fSerial))))),
         std::string(framework::trim_right(t.raw(static_cast<size_t>(fName)))), emp,
         std::string(t.raw(static_cast<size_t>(fSsn))), dept});
  }

  // The paycheck shown: the one chosen, else (or when the order changed, or it is not
  // listed) the first.
  std::string shown = g_.state.reperempl;
  bool listedShown = false;
  // A requested key outside the list, say of a department the user may not see or a paycheck since
  // removed, is not opened; the first listed one takes its place.
  for (const ListedRow& r : listed) listedShown = listedShown || r.key == framework::trim_right(shown);
  // With an empty list the key becomes empty and no paycheck is looked up.
  if (shown.empty() || g_.sort.changed() || !listedShown)
    shown = listed.empty() ? std::string() : listed.front().key;
  const bool chosen = !shown.empty();
  // Moves the payroll table to the paycheck, which read_paycheck then reads from the current
  // record. It can fail although the key was listed, so found_ is kept apart from `chosen`.
  found_ = chosen && find_paycheck_key(t, shown);
  if (found_) {
    p_ = read_paycheck(t);
    e_ = find_employee(g_.tables.M(), p_.emp_no);
    confidential_ = e_.confidential(g_.registered());
  }
  // Reduces the marker to "ok" or nothing; the number itself is not put in this field.
  const std::string ssn = found_ ? (ssn_marker(p_.ssno) == "ok" ? "ok" : "") : "";
  // Goes into both the tally form and the payroll form, so the scroll position and the paycheck
  // shown are posted whichever of them is submitted.
  const std::string extra = hidden("PageX", std::to_string(g_.state.pagex)) +
                            hidden("PageY", std::to_string(g_.state.pagey)) +
                            hidden("prevempl", found_ ? shown : "") + hidden("prevSSN", ssn);

  std::string scripts = "<SCRIPT LANGUAGE=\"JavaScript\" SRC=\"" +
                        html_attr(common::picture_folder(g_.year) + "browser.js") +
                        "\"></SCRIPT>\r\n<SCRIPT LANGUAGE=\"JavaScript\" SRC=\"" +
                        html_attr(common::picture_folder(g_.year) + "tooltip.js") + "\"></SCRIPT>\r\n" +
                        common::special_alert_text() + grid_detail_script();
  std::string onload = "window.onscroll = ScrollIt; dajtop(); GetDivPosition();";
  if (termination_) {
    scripts += grid_termination_script();
    // Called only here, where the script that defines the termination calculations has just been
    // added.
    onload += " Recalc8Gross();";
  }
  onload += notice_call(g_, true);
  write_head(g_, "Velnor Payroll Data Entry", scripts, onload);

  std::string s =
      "<DIV class=\"grid\" style=\"position:absolute; left:4px; top:180px; width:990px; z-index:4\">\r\n" +
      tallyview_form(g_, extra) +
      "<TABLE BORDER=\"0\" CELLPADDING=\"2\" CELLSPACING=\"0\"><TR><TD VALIGN=\"top\">\r\n";
  // The list.
  const std::string shownName = found_ ? std::string(framework::trim_right(p_.name)) : std::string("NONE!");
  s +=
      "<DIV id=\"emplist\" style=\"width:260px; height:460px; overflow:auto; border:1px solid #336699\" "
      "onScroll=\"SetDivPosition()\">\r\n<TABLE class=\"grid\" BORDER=\"0\" CELLPADDING=\"2\" CELLSPACING=\"0\" "
      "WIDTH=\"100%\">\r\n";
  for (const ListedRow& r : listed) {
    const bool current = found_ && r.key == shown;
    // The current row comes first, then white for the list by name. The colour is tested for
    // before at() because colours come from the master's departments, while the paycheck may carry
    // a department no employee in the master has.
    std::string bg = current                                      ? "#0000ff"
                     : byName                                     ? "#ffffff"
                     : master.dept_colour.count(r.dept.str(4, 0)) ? master.dept_colour.at(r.dept.str(4, 0))
                                                                  : "#ffffff";
    // js_arg quotes each value for the script, and html_attr below then escapes the whole call for
    // the onClick attribute. Both are needed: an apostrophe in a name concerns the first, a double
    // quote the second.
    std::string call = "ChangeName(" + js_arg(r.name) +
                       ", document.forms['payroll'].elements['hreperempl'], " + js_arg(r.key) + ", " +
                       js_arg(ssn_marker(r.ssn)) + ", " + js_arg(shownName) + ", " +
                       js_arg(framework::trim_right(r.emp_no)) + ")";
    s += "<TR><TD BGCOLOR=\"" + bg + "\" STYLE=\"cursor:pointer" + (current ? "; color:white" : "") +
         "\" onClick=\"" + html_attr(call) + "\">" + html_text(r.name) + "</TD></TR>\r\n";
  }
  s += "</TABLE>\r\n</DIV>\r\n</TD><TD VALIGN=\"top\">\r\n";

  // The paycheck.
  s += payroll_form_open(g_, extra + hidden("hreperempl", found_ ? shown : "")) + top_buttons(g_);
  // Tells apart a paycheck found, one chosen but no longer found, and a list with nothing to
  // choose from.
  std::string deptText = found_   ? department_text(g_.tables, p_.dept)
                         : chosen ? "Unknown Department"
                                  : "NO DEPARTMENT DEFINED!";
  s += "<INPUT TYPE=\"text\" NAME=\"EmplName\" VALUE=\"" + html_attr(shownName) +
       "\" SIZE=\"34\" READONLY> "
       "<INPUT TYPE=\"text\" NAME=\"Empl1Dept\" VALUE=\"" +
       html_attr(deptText) + "\" SIZE=\"40\" READONLY>\r\n";
  if (found_) {
    s += "<TABLE BORDER=\"0\" CELLPADDING=\"4\"><TR><TD VALIGN=\"top\">" + pay_items() +
         "</TD><TD VALIGN=\"top\">" + deduction_lines();
    if (termination_) s += termination_block();
    s += "</TD></TR></TABLE>\r\n";
  }
  s += "<CENTER>" + img(g_, "linija1.jpg") + "</CENTER>\r\n";
  // When the count reaches kLongPayroll the lower buttons are left out; the top ones are written
  // regardless.
  if (g_.count < kLongPayroll) s += bottom_buttons(g_);
  s += "</FORM>\r\n";
  // Written after the payroll form is closed, because HTML forms cannot be nested.
  if (termination_ && found_) s += wageleaf_form();
  s += "</TD></TR></TABLE>\r\n</DIV>\r\n";
  g_.out.write(s);
  write_tail(g_);
}

}  // namespace

// The writer lives for this one call, so nothing loaded for one page is carried into the next.
void write_detail_layout(GridPage& g) { DetailWriter(g).write(); }

}  // namespace payroll
