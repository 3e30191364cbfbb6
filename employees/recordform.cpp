#include "employees/recordform.h"

#include "common/tables.h"
#include "employees/fieldrules.h"
#include "framework/escape.h"
#include "framework/text.h"

using framework::html_attr;
using framework::html_text;
using framework::js_string;

namespace employees {

std::vector<std::string> RecordLists::tax_states() const {
  return states ? *states : std::vector<std::string>();
}

std::vector<std::string> RecordLists::additional_states() const {
  std::vector<std::string> v;
  if (!states) return v;
  v.push_back("  ");
  v.insert(v.end(), states->begin(), states->end());
  return v;
}

CompanyDefaults read_company_defaults(engine::Table& company) {
  CompanyDefaults c;
  company.go_top();
  if (company.eof()) return c;
  auto logical = [&](const char* f) { return company.has_field(f) && company.get_logical(f); };
  auto number = [&](const char* f) {
    return company.has_field(f) ? company.get_number(f) : engine::Decimal();
  };
  c.pto = logical("IFPTO");
  c.direct_deposit = logical("DIR_DEP");
  c.vac_acr_rt = number("VAC_ACR_RT");
  c.sic_acr_rt = number("SIC_ACR_RT");
  c.payperiod = common::field_text(company, "PAYPERIOD");
  c.state = common::field_text(company, "S_STATE");
  return c;
}

namespace {

engine::Decimal number_of(const engine::Table& t, std::string_view field) {
  return t.has_field(field) && !t.eof() ? t.get_number(field) : engine::Decimal();
}
bool logical_of(const engine::Table& t, std::string_view field) {
  return t.has_field(field) && !t.eof() && t.get_logical(field);
}
std::string raw_of(const engine::Table& t, std::string_view field) {
  return t.has_field(field) && !t.eof() ? t.get_string(field) : std::string();
}
std::string date_shown(const engine::Table& t, std::string_view field, std::string_view none) {
  std::string s = raw_of(t, field);
  return framework::trim(s).empty() || blank_date_text(s) ? std::string(none)
                                                          : std::string(framework::trim(s));
}
// The number in the field's own width and decimals, as STR() gives it.
std::string field_str(const engine::Table& t, std::string_view field) {
  int i = t.field_index(field);
  if (i < 0) return "0";
  const engine::DbfField& f = t.fields()[static_cast<size_t>(i)];
  return number_of(t, field).str(f.len, f.dec);
}

size_t index_of(const std::vector<std::string>& list, std::string_view value) {
  std::string_view v = framework::trim(value);
  for (size_t i = 0; i < list.size(); ++i)
    if (framework::trim(list[i]) == v && !(v.empty() && i != 0)) return i;
  return 0;
}

std::vector<std::string> texts(const std::vector<Choice>& choices) {
  std::vector<std::string> v;
  for (const Choice& c : choices) v.push_back(c.text);
  return v;
}

}  // namespace

RecordView view_of_record(const engine::Table& t, const RecordLists& lists) {
  RecordView v;
  NameParts name = split_name(raw_of(t, "NAME"));
  v.first = name.first;
  v.last = name.last;
  v.gender = GENDERS.shown(raw_of(t, "GENDER"));
  v.address = common::field_text(t, "ADDRESS");
  v.city = common::field_text(t, "CITY");
  v.state = common::field_text(t, "STATE");
  v.ssn = ssn_shown(raw_of(t, "SSN"));
  v.zip = common::field_text(t, "ZIP");
  v.phone = common::field_text(t, "PHONE");
  v.birth = date_shown(t, "BIRTHDATE", BLANK_DATE);
  v.payrate = field_str(t, "PAYRATE");
  v.period = PAY_PERIODS.shown(raw_of(t, "PERIOD"));
  v.paytype = PAY_TYPES.shown(raw_of(t, "PAYTYPE"));
  v.hire = date_shown(t, "STARTDATE", engine::Date::today().dtoc());
  v.end = date_shown(t, "ENDDATE", "  /  /    ");
  v.raise = date_shown(t, "LASTRAISE", BLANK_DATE);
  std::string status = raw_of(t, "STATUS");
  status.resize(2, ' ');
  v.fed_status = FEDERAL_STATUS.shown(status.substr(0, 1));
  v.st_status = state_status_shown(status.substr(1, 1));
  std::string exempt = raw_of(t, "EXEMPT");
  exempt.resize(4, ' ');
  v.fex = exemption_shown(exempt.substr(0, 2));
  v.sex = exemption_shown(exempt.substr(2, 2));
  v.usadd = number_text(number_of(t, "USADD"), 2);
  v.stadd = number_text(number_of(t, "STADD"), 2);
  v.dept = chosen_index(lists.depts, number_of(t, "DEPT").to_int());
  v.wc = chosen_index(lists.classes, number_of(t, "WCID").to_int());
  std::vector<std::string> states = lists.tax_states(), states2 = lists.additional_states();
  v.tax_state = index_of(states, raw_of(t, "REGIONLEVY"));
  v.sui_state = index_of(states, raw_of(t, "SUISTATE"));
  v.state2 = index_of(states2, raw_of(t, "TAXSTAT2"));
  v.withperc = number_of(t, "PCTSTWH").str(6, 3);
  v.withdollar = number_of(t, "PCTUSWH").str(6, 3);
  v.vac = {ACCRUAL_METHODS.shown(raw_of(t, "PRT_VAC_T")),
           number_text(number_of(t, "VAC_ACR_RT"), 2),
           number_text(number_of(t, "VACPRIOR"), 2),
           number_text(number_of(t, "ACC_VACHRS"), 2),
           number_text(number_of(t, "VACHRS"), 2),
           date_shown(t, "VAC_START", BLANK_DATE),
           number_text(number_of(t, "VAC_HR_RT"), 4),
           logical_of(t, "VAC_OVER"),
           logical_of(t, "VAC_RESET"),
           logical_of(t, "VAC_DUSED")};
  v.sic = {ACCRUAL_METHODS.shown(raw_of(t, "PRT_SIC_T")),
           number_of(t, "SIC_ACR_RT").str(9, 2),
           number_of(t, "SICKPRIOR").str(9, 2),
           number_of(t, "ACC_SICHRS").str(9, 2),
           number_text(number_of(t, "SICKHRS"), 2),
           date_shown(t, "SIC_START", BLANK_DATE),
           number_of(t, "SIC_HR_RT").str(8, 4),
           logical_of(t, "SIC_OVER"),
           logical_of(t, "SIC_RESET"),
           logical_of(t, "SIC_DUSED")};
  v.prtvsstub = logical_of(t, "PRTVSSTUB");
  v.tipped = logical_of(t, "TIPPED");
  v.def_comp = logical_of(t, "DEF_COMP");
  v.pension = logical_of(t, "PENSION");
  v.title = common::field_text(t, "TITLE");
  v.email = email_shown(raw_of(t, "EMAIL"));
  return v;
}

RecordView new_record_view(const CompanyDefaults& co, const RecordLists& lists, const std::string& payrate) {
  RecordView v;
  v.payrate = payrate;
  v.period = PAY_PERIODS.shown(co.payperiod);
  v.hire = engine::Date::today().dtoc();
  v.birth = v.raise = std::string(BLANK_DATE);
  v.end = std::string(BLANK_DATE);
  v.fex = v.sex = "01";
  v.usadd = v.stadd = "   0";
  v.withperc = "   0.00";
  v.withdollar = " 0.000";
  auto accrual = [](const engine::Decimal& max) {
    AccrualView a;
    a.max = number_text(max, 4);
    a.prior = a.accrued = a.taken = "0.00";
    a.start = std::string(BLANK_DATE);
    a.per_hour = "  0.0000";
    return a;
  };
  v.vac = accrual(co.vac_acr_rt);
  v.sic = accrual(co.sic_acr_rt);
  v.prtvsstub = true;
  v.email = email_shown("");
  (void)lists;
  return v;
}

namespace {

std::string row(std::string_view label, std::string_view input, bool must = false) {
  return "<TR><TD class=\"" + std::string(must ? "must" : "lbl") + "\">" + html_text(label) + "</TD><TD>" +
         std::string(input) + "</TD></TR>";
}
// A row whose long label may take two lines.
std::string long_row(std::string_view label, std::string_view input) {
  return "<TR><TD class=\"wrap\">" + html_text(label) + "</TD><TD>" + std::string(input) + "</TD></TR>";
}

int maxlength(const FieldWidth& width, std::string_view field, int fallback) {
  size_t w = width(field);
  return w ? static_cast<int>(w) : fallback;
}

std::string accrual_rows(const AccrualView& a, bool vac, bool fallback_head, const std::string& head) {
  (void)fallback_head;
  const char* p = vac ? "Vac" : "Sic";
  std::string method = vac ? "vacmethod" : "sicmethod";
  std::string s = "<TR><TD COLSPAN=2 class=\"head\">" + html_text(head) + "</TD></TR>";
  s += row("Method", select(method, ACCRUAL_METHODS.labels, a.method,
                            std::string("onChange=\"Accrue('") + (vac ? "vac" : "sic") + "')\""));
  s += row("Max Hrs per Year",
           text_input(std::string(p) + "_Acr_Rt", a.max, 9, 0,
                      vac ? "onBlur=\"NumberCheck(this, 'Invalid VAC HRS/YR numeric!')\""
                          : "onBlur=\"NumberCheck(this, 'Invalid SICK HRS/YR numeric!')\""));
  std::string msg = vac ? "Invalid ACCRUED VAC numeric!" : "Invalid ACCRUED SICK numeric!";
  std::string check = "onBlur=\"NumberCheck(this, '" + msg + "')\"";
  s += row("Prev. Yr Hrs Accrued", text_input(vac ? "VacPrior" : "SickPrior", a.prior, 9, 0, check));
  s +=
      row("Curr. Yr Hrs Accrued", text_input(vac ? "Acc_VacHrs" : "Acc_SicHrs", a.accrued, 9, 0, "READONLY"));
  s += row("Curr. Yr Hrs Taken",
           text_input(vac ? "Acc_VacTakenHrs" : "Acc_SickTakenHrs", a.taken, 9, 0, "READONLY"));
  s += row("Accruing Starts",
           text_input(std::string(p) + "_Start", a.start, 10, 10,
                      vac ? "onBlur=\"DateCheck(this, 'Invalid VACC HRS/YR date input!', 'Will NOT save!')\""
                          : "onBlur=\"DateCheck(this, 'Invald SICK START input!', 'Will NOT save!')\""));
  s += row("Hours to Accrue", text_input(std::string(p) + "_Hr_Rt", a.per_hour, 9, 0, check));
  s += long_row("Allow Over Max. Hours/Year", check_box(std::string(p) + "_over", a.over));
  s += row("Reset Hours Each Year", check_box(std::string(p) + "_reset", a.reset));
  s += long_row("Add Hrs Used to Max Hrs Allowed",
                check_box(vac ? "AddVacHrsUsedMax" : "AddSickHrsUsedMax", a.add_used));
  return s;
}

}  // namespace

std::string record_fields(const PageFrame& f, const RecordView& v, const RecordLists& lists, RecordKind kind,
                          const CompanyDefaults& co, const FieldWidth& width) {
  (void)f;
  const bool change = kind == RecordKind::Change;
  // The second line of the warnings of dates and the pay rate.
  auto second = [&](const char* on_new) {
    return change ? std::string("Will NOT save!") : std::string(on_new);
  };
  auto date_check = [&](const char* msg, const char* on_new) {
    return "onBlur=\"DateCheck(this, '" + std::string(msg) + "', '" + second(on_new) + "')\"";
  };
  std::string s = "<TABLE class=\"emp\" CELLSPACING=0 CELLPADDING=0><TR VALIGN=\"top\"><TD>";

  // The person.
  s += "<TABLE class=\"group\">";
  if (change) {
    // The names are shown, not edited here: the focus moves on to the address.
    std::string skip = "onFocus=\"document.forms['oldempl'].Address.focus()\"";
    s += row("First Name", text_input("First1", v.first, 25, 0, skip), true);
    s += row("Last Name", text_input("Last1", v.last, 25, 0, skip), true);
  } else {
    s += row("First Name",
             text_input("First", v.first, 25, 25,
                        "onBlur=\"BlankCheck(this, 'Employee FIRST NAME must not be empty!')\""),
             true);
    s += row("Last Name",
             text_input("Last", v.last, 25, 25,
                        "onBlur=\"BlankCheck(this, 'Employee LAST NAME must not be empty!')\""),
             true);
  }
  s += row("Gender", select("Gender", GENDERS.labels, v.gender));
  s += row("Address",
           text_input("Address", v.address, 35, maxlength(width, "ADDRESS", 35),
                      "onBlur=\"BlankCheck(this, 'Employee ADDRESS must not be empty!')\""),
           true);
  s += row("City", text_input("City", v.city, 25, maxlength(width, "CITY", 25)));
  s += row("State", text_input("State", v.state, 2, 2, "onBlur=\"BlankCheck(this, 'Please enter STATE!')\""),
           true);
  s += row("ZIP", text_input("Zip", v.zip, 5, maxlength(width, "ZIP", 5)));
  s += row("SSN",
           text_input("SSN", v.ssn, 11, 11, change ? "onBlur=\"BlankCheck(this, 'SSN is missing!')\"" : ""),
           !change);
  s += row("Phone", text_input("Phone", v.phone, 13, maxlength(width, "PHONE", 13)));
  s += row("Birth Date", text_input("BirthDate", v.birth, 10, 10,
                                    date_check("Invalid BIRTH DATE input!", "Correct before SAVE!")));
  s += row("Job Title", text_input("Title", v.title, 40, maxlength(width, "TITLE", 40)));
  s += row("e-mail", text_input("Email", v.email, 40, maxlength(width, "EMAIL", 40)));
  s += "</TABLE></TD><TD>";

  // Pay and taxes.
  s += "<TABLE class=\"group\">";
  s += row("Pay Rate", text_input("Payrate", v.payrate, 10, 0,
                                  "onBlur=\"NumberCheck(this, 'Invalid PAYRATE numeric!', '" +
                                      second("Correct before Save!") + "')\""));
  s += row("Pay Period", select("payperiod", PAY_PERIODS.labels, v.period,
                                change ? "onChange=\"PeriodChosen(this)\"" : ""));
  s += row("Pay Type", select("PayType", PAY_TYPES.labels, v.paytype));
  s += row("Hire Date", text_input("Hiredate", v.hire, 10, 10,
                                   date_check("Invalid HIRE DATE input!", "CORRECT before Save!")));
  s += row("Terminated",
           text_input("EndDate", v.end, 10, 10,
                      change ? "onChange=\"EndDateChanged(this)\""
                             : date_check("Invalid TERMINATION DATE input!", "CORRECT before SAve!")));
  s += row("Last Raise", text_input("lastRaise", v.raise, 10, 10,
                                    date_check("Invalid END DATE input!", "CORRECT before SAVE!")));
  std::vector<std::string> states = lists.tax_states(), states2 = lists.additional_states();
  s += row("Department", select("Department", texts(lists.depts), v.dept));
  s += row("WC Insurance", select("WC", texts(lists.classes), v.wc));
  s += row("Tax State", select("RegionLevy", states, v.tax_state));
  s += row("SUI State", select("SUIstate", states, v.sui_state));
  s += long_row("Additional Withholding State (if applicable)", select("RegionLevy2", states2, v.state2));
  s += "<TR><TD COLSPAN=2 class=\"head\">WH Status</TD></TR>";
  // The new-employee page offers "Single" first, preselected.
  s += row("Federal", change ? select("Federalst", FEDERAL_STATUS.labels, v.fed_status)
                             : select("Federalst", {"Single", "Married", "HH"}, 0));
  s += row("State", change ? select("statest", STATE_STATUS.labels, v.st_status)
                           : select("statest", {"Single", "Married", "H-HsHld"}, 0));
  s += row(
      "Exemptions (federal)",
      text_input("fex", v.fex, 2, 2, "onBlur=\"NumberCheck(this, 'Invalid Federal EXEMPTIONS numeric!')\""));
  s += row(
      "Exemptions (state)",
      text_input("sex", v.sex, 2, 2, "onBlur=\"NumberCheck(this, 'Invalid State EXEMPTIONS numeric!')\""));
  s += row(
      "Additional Tax (federal)",
      text_input("Usadd", v.usadd, 6, 0, "onBlur=\"NumberCheck(this, 'Invalid Federal ADD.TAX numeric!')\""));
  s += row(
      "Additional Tax (state)",
      text_input("Stadd", v.stadd, 6, 0, "onBlur=\"NumberCheck(this, 'Invalid State ADD.TAX numeric!')\""));
  s += long_row(
      "State Withhold Percent of Gross",
      text_input("WithPerc", v.withperc, 7, 0,
                 change ? "" : "onBlur=\"NumberCheck(this, 'Invalid Withholding PERCENTAGE numeric!')\""));
  s += long_row("Federal Withhold percent of Gross", text_input("WithDollar", v.withdollar, 7));
  s += "</TABLE></TD><TD>";

  // Accruals and flags.
  s +=
      "<TABLE class=\"group\"><TR><TD COLSPAN=2 class=\"lbl\" STYLE=\"text-align:center\">Vacation/Sick Accrual</TD></TR>";
  s += accrual_rows(v.vac, true, false, co.pto ? "PTO" : "VACATION");
  if (!co.pto) s += accrual_rows(v.sic, false, false, "SICK");
  s += long_row(co.pto ? "Print PTO Accruals on Pay Stub" : "Print Vac/Sick Accruals on Pay Stub",
                check_box("Prtvsstub", v.prtvsstub));
  s += row("Tipped Employee", check_box("Tipped", v.tipped));
  s += row("W-2 Retirement Plan", check_box("Def_Comp", v.def_comp));
  s += row("W-2 3rd Party Sick Pay", check_box("Pension", v.pension));
  s += "</TABLE>";
  if (co.pto) {
    // One PTO group: the sick accrual is posted back as it is.
    const AccrualView& a = v.sic;
    s += "<INPUT TYPE=\"hidden\" NAME=\"sicmethod\" VALUE=\"" + html_attr(ACCRUAL_METHODS.labels[a.method]) +
         "\">";
    for (auto [name, value] : {std::pair{"Sic_Acr_Rt", a.max},
                               {"SickPrior", a.prior},
                               {"Acc_SicHrs", a.accrued},
                               {"Sic_Start", a.start},
                               {"Sic_Hr_Rt", a.per_hour}})
      s += "<INPUT TYPE=\"hidden\" NAME=\"" + std::string(name) + "\" VALUE=\"" + html_attr(value) + "\">";
    for (auto [name, on] :
         {std::pair{"Sic_over", a.over}, {"Sic_reset", a.reset}, {"AddSickHrsUsedMax", a.add_used}})
      if (on) s += "<INPUT TYPE=\"hidden\" NAME=\"" + std::string(name) + "\" VALUE=\"on\">";
  }
  s += "</TD></TR></TABLE>";
  return s;
}

std::string popup_alert(std::string_view html) { return "Sexy.alert('" + js_string(html) + "');\r\n"; }

std::string popup_info(std::string_view html, int delay_ms) {
  std::string call = "Sexy.info('" + js_string(html) + "');";
  if (delay_ms <= 0) return call + "\r\n";
  return "setTimeout(function () { " + call + " }, " + std::to_string(delay_ms) + ");\r\n";
}

std::string record_scripts(RecordKind kind, std::string_view popups) {
  const bool change = kind == RecordKind::Change;
  std::string s = R"JS(<SCRIPT LANGUAGE="JavaScript">
function Warn2(first, second) { alert(second ? first + "\n" + second : first); }
function BlankCheck(f, message) {
  if (f.value.replace(/\s+/g, '') == '') Warn2(message);
}
// mm/dd/yy or mm/dd/yyyy, or the blank form; a two-digit year above this year's counts as
// 19xx, any other as 20xx; the day must exist in its month.
function BlankDate(v) { return /^[\s\/]*$/.test(v); }
function DateShape(v) { return /^\s*(\d{1,2})\/(\d{1,2})\/(\d{2}|\d{4})\s*$/.exec(v); }
function DateOk(v) {
  if (BlankDate(v)) return true;
  var m = DateShape(v);
  if (!m) return false;
  var month = parseInt(m[1], 10), day = parseInt(m[2], 10), year = parseInt(m[3], 10);
  if (m[3].length == 2) year += year > new Date().getFullYear() % 100 ? 1900 : 2000;
  if (month < 1 || month > 12 || day < 1) return false;
  return day <= new Date(year, month, 0).getDate();
}
function DateCheck(f, first, second) {
  if (!DateOk(f.value)) { Warn2(first, second); return false; }
  return true;
}
// Digits, ".", "," and "-", one "." at most, blanks only in front.
function NumberOk(v) {
  var t = v.replace(/^\s+/, '');
  if (t == '') return true;
  if (!/^[0-9.,\-]+$/.test(t) || (t.match(/\./g) || []).length > 1) return false;
  return !isNaN(parseFloat(t.replace(/,/g, '')));
}
function NumberCheck(f, first, second) {
  if (!NumberOk(f.value)) { Warn2(first, second || 'Will NOT save!'); return false; }
  return true;
}
function Pad2(n) { return (n < 10 ? '0' : '') + n; }
// Hours to accrue from the maximum hours per year and the pay period.
function AccrueRate(method, max, period) {
  if (method == 'Hours per Hours Worked') return max / (2080 - max);
  if (method != 'Per Paycheck') return 0;
  if (period == 'Weekly') return max / (52 - max / 40);
  if (period == 'BiWeekly') return max / (26 - max / 80);
  if (period == 'Semi monthly') return max / (24 - max / 86.6666);
  if (period == 'Monthly') return max / (12 - max / 173.3333);
  return 0;
}
function Accrue(kind) {
  var f = document.forms['oldempl'];
  var p = kind == 'vac' ? 'Vac' : 'Sic';
  var method = f.elements[kind + 'method'].value;
  var max = parseFloat(f.elements[p + '_Acr_Rt'].value.replace(/,/g, '')) || 0;
  var rate = AccrueRate(method, max, f.elements['payperiod'].value);
  if (!isFinite(rate)) rate = 0;
  f.elements[p + '_Hr_Rt'].value = rate.toFixed(4);
}
)JS";
  if (change) {
    s += R"JS(function PeriodChosen(sel) {
  var f = document.forms['oldempl'];
  if (sel.value == 'Terminated') {
    var d = new Date();
    f.EndDate.value = Pad2(d.getMonth() + 1) + '/' + Pad2(d.getDate()) + '/' + d.getFullYear();
  } else {
    f.EndDate.value = '  /  /    ';
  }
}
function EndDateChanged(input) {
  var v = input.value;
  if (BlankDate(v)) return;
  if (!DateOk(v)) Warn2('Invalid TERMINATION DATE input!', 'Will NOT save!');
  if (DateShape(v)) document.forms['oldempl'].payperiod.value = 'Terminated';
}
// The two web-access buttons ask first; OK posts the record form with the action set.
function ConfirmWeb(field, title, text) {
  var f = document.forms['oldempl'];
  Sexy.confirm('<B>' + title + '</B><BR><BR>' + text, { onComplete: function (ok) {
    f.elements[field].value = ok ? 'T' : 'F';
    if (ok) f.submit();
  } });
  return false;
}
function WebLogin() {
  Sexy.info(document.getElementById('weblogintext').innerHTML);
}
)JS";
  }
  s += "function PagePopUps() {\r\n" + std::string(popups) + "}\r\n";
  s += "window.addEvent('domready', PagePopUps);\r\n</SCRIPT>\r\n";
  return s;
}

}  // namespace employees
