// Content of a generated data folder.
//
// What the folder holds, so that every page and report has something to work on:
//   - bureau tables: PRTAX (one settings record), PRSTATES (ten states), PAYARCUS
//     (one record per company and an inactive customer), webusers and webloc with
//     the known sign-ins of credentials();
//   - ABC: a company with departments 1, 2 and 15, job cost, tips, meals, workers'
//     compensation, direct deposit, drafts and two further states;
//   - XYZ: a company without departments, jobs or further states;
//   - DEM (demo folder only): a small company shaped like ABC.
// Each company has employees of every pay frequency (W, B, S, M) and pay type
// (hourly, salaried), one terminated and one inactive among the first eight, a same
// name twice, names with an apostrophe, parentheses and a non-ASCII letter, and a
// history of paychecks from the first Friday of the year (voided and reissued check,
// one deleted record), with the tax, deduction, workers' compensation and draft
// payment items of each pay date, job-cost lines, and the employees' year-to-date
// figures summed from that history.
#include "tools/datatool/generate.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>
#include <set>
#include <stdexcept>

#include "common/scramble.h"
#include "engine/date.h"
#include "engine/decimal.h"
#include "tools/datatool/random.h"

namespace datatool {
namespace {

using common::layout_of;
using engine::Date;
using engine::Decimal;

// Takes whole cents, so cents(1250) is 12.50; dec is the same with a free scale, as in dec(62, 1)
// for 6.2.
Decimal cents(long long c) { return Decimal::from_units(c, 2); }
Decimal dec(long long units, int scale) { return Decimal::from_units(units, scale); }
Decimal r2(const Decimal& d) { return d.rounded(2); }
// Divides with six decimals before rounding to cents: 1.45 percent of 123.45 is 1.790025 and gives
// 1.79.
Decimal pct(const Decimal& base, const Decimal& percent) {
  return r2(Decimal::divide(base * percent, Decimal(100), 6));
}
std::string zero4(int n) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d", n);
  return buf;
}
// Fills with blanks up to n, but also cuts a longer text to n, which keeps fixed columns in place.
std::string pad(std::string s, size_t n) {
  s.resize(n, ' ');
  return s;
}
// Changes only the letters a to z, so bytes above 127 in names pass unchanged whatever the locale.
std::string upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}
// Julian day numbers leave remainder 0 on a Monday, so 4 is a Friday.
bool is_friday(const Date& d) { return d.julian() % 7 == 4; }
// Stepping back one day from the first of the next month gives the right end for leap years too.
// December is separate because there is no month 13 to step back from.
Date last_of_month(int y, int m) {
  return m == 12 ? Date::from_ymd(y, 12, 31) : Date::from_ymd(y, m + 1, 1) - 1;
}

// ---------------------------------------------------------------------------------
// Companies.

struct DeductionSlot {
  const char* caption;
  const char* type;  // "D" from pay, "I" added to gross, "M" memo
  bool pretax;       // lowers federal and state taxable wages
};

// The class number refers to an entry of the company's class list. Without a matching entry, the
// employees of the department keep a rate of zero and the department row gets no description.
struct Department {
  int id;
  const char* name;
  int wcid;
};

// The rate is kept as a whole number: 25000 with four decimals is 2.5000 percent.
struct WcClass {
  int id;
  const char* desc;
  long long rate;  // percent, 4 decimals
};

// A job with an empty description is written to the job table but is passed over when a paycheck
// looks for the job to charge.
struct Job {
  int id;
  int wcid;
  const char* desc;
};

// Everything that sets one company apart. The flags steer which employees and rows are generated
// as well as the settings record. The position of a deduction in its list, counted from 1, is the
// slot number used in field names such as DED1, in the totals and in the payment items.
struct CompanyDef {
  std::string code, title, legal, addr, city, state, zip, phone, fedid, sui_id;
  std::string contact_first, contact_last;
  bool departments = false, jobs = false, tips = false, multistate = false, drafted = false;
  bool direct_deposit = false;
  std::string tax_state;
  long long state_wh_pct = 0;  // state withholding, percent with 2 decimals
  long long sdi_pct = 0;       // employee SDI, percent with 2 decimals
  long long sui_rate = 0;      // percent with 5 decimals
  std::string local1;
  std::vector<DeductionSlot> deductions;
  std::vector<Department> depts;
  std::vector<WcClass> classes;
  std::vector<Job> jobs_list;
  std::vector<const char*> template_names;  // names of the first eight employees
};

CompanyDef company_abc() {
  CompanyDef c;
  c.code = "ABC";
  c.title = "Acme Bakery Company";
  c.legal = "ACME BAKERY COMPANY INC";
  c.addr = "100 Main Street";
  c.city = "Sacramento";
  c.state = "CA";
  c.zip = "95814-2201";
  c.phone = "(916) 555-0100";
  c.fedid = "94-1234567";
  c.sui_id = "123-4567-8";
  c.contact_first = "Mary";
  c.contact_last = "Baker";
  c.departments = c.jobs = c.tips = c.multistate = c.drafted = c.direct_deposit = true;
  c.tax_state = "CA";
  c.state_wh_pct = 350;
  c.sdi_pct = 90;
  c.sui_rate = 340000;
  c.local1 = "SF PAYROLL";
  // The order here fixes the slots: 401K is 1 and GARNISH is 5. Moving an entry changes the field
  // in which its amounts are stored.
  c.deductions = {{"401K", "D", true},
                  {"UNIFORM", "I", false},
                  {"GTL", "M", false},
                  {"MEDICAL", "D", true},
                  {"GARNISH", "D", false}};
  c.depts = {{1, "Sales", 8810}, {2, "Kitchen", 9079}, {15, "Delivery", 12}};
  c.classes = {{12, "DELIVERY DRIVERS, LOCAL AREA", 25000},
               {8810, "CLERICAL OFFICE EMPLOYEES", 3500},
               {9079, "RESTAURANT / BAKERY", 35000}};
  c.jobs_list = {{1, 9079, "Main Street Store"},
                 {2, 8810, "Catering Orders"},
                 {5, 12, "Wholesale Delivery"},
                 {6, 0, ""}};
  // Eight names are needed, one for each fixed template, and each must contain a comma and a blank
  // because the first name is cut out after them. The second and fourth are deliberately the same.
  c.template_names = {"BAKER, MARY",  "SMITH, JOHN",    "GARCIA, ROSA", "SMITH, JOHN",
                      "O'BRIEN, PAT", "DOE (JR), JANE", "NGUYEN, TAM",  "BLANC, REN\xC9"};
  return c;
}

CompanyDef company_xyz() {
  CompanyDef c;
  c.code = "XYZ";
  c.title = "Xylo Yard Works";
  c.legal = "XYLO YARD WORKS LLC";
  c.addr = "2200 River Road";
  c.city = "Portland";
  c.state = "OR";
  c.zip = "97201";
  c.phone = "(503) 555-0142";
  c.fedid = "93-7654321";
  c.sui_id = "0987654-3";
  c.contact_first = "Yuri";
  c.contact_last = "Zane";
  // State disability is not set and stays 0, and the flags stay false, so this company covers the
  // paths without departments, jobs, tips, drafts or further states.
  c.tax_state = "OR";
  c.state_wh_pct = 500;
  c.sui_rate = 240000;
  c.deductions = {{"401K", "D", true}, {"MEDICAL", "D", true}};
  c.classes = {{8810, "CLERICAL OFFICE EMPLOYEES", 3500}, {42, "LANDSCAPE GARDENING", 61000}};
  // The escape in the last name ends at R because R is not a hexadecimal digit; a letter from A to
  // F in that place would be read as part of the number.
  c.template_names = {"ADAMS, ALAN",  "PARK, JI-WOO",   "LOPEZ, ELENA", "ADAMS, ALAN",
                      "O'NEIL, KATE", "WEST (SR), BOB", "KHAN, OMAR",   "D\xDCRR, ERIKA"};
  return c;
}

CompanyDef company_dem() {
  // Starts as a copy of ABC, so departments, classes, jobs, deductions and template names change
  // along with that company. Only what is overwritten below differs.
  CompanyDef c = company_abc();
  c.code = "DEM";
  c.title = "Demo Diner";
  c.legal = "DEMO DINER";
  c.addr = "1 Sample Street";
  c.fedid = "00-0000000";
  c.multistate = false;
  c.contact_first = "Dee";
  c.contact_last = "Mo";
  return c;
}

// Without a choice, the whole set for the kind of folder is returned. Otherwise the result follows
// the order of the request, ignoring case, and a code outside the set throws; ABC is therefore
// refused in a demo folder.
std::vector<CompanyDef> companies_for(const Options& o) {
  std::vector<CompanyDef> all;
  if (o.demo)
    all = {company_dem()};
  else
    all = {company_abc(), company_xyz()};
  if (o.companies.empty()) return all;
  std::vector<CompanyDef> chosen;
  for (const auto& code : o.companies) {
    auto it =
        std::find_if(all.begin(), all.end(), [&](const CompanyDef& c) { return c.code == upper(code); });
    if (it == all.end()) throw std::invalid_argument("no company " + code + " in this folder's set");
    chosen.push_back(*it);
  }
  return chosen;
}

// ---------------------------------------------------------------------------------
// Employees.

struct StandingDeduction {
  int slot;     // 1-based
  char method;  // 'A' amount, 'P' percent of gross
  // A limit of zero means that there is none. The percentage is used only with method P, the
  // amount only with method A.
  Decimal amount, percent, limit;
  int payees = 0;  // agencies of the employee for this slot
};

struct Totals {
  Decimal gross, fwsal, fica, mdcare, uswh, stwh, sdi, tips, other, futasal, suisal, vac_hrs;
  // Indexed by slot number from 1 to 18; element 0 is not used.
  Decimal ded[19];
};

// The standing data of one employee plus the running totals. make_check adds to the totals with
// each paycheck, and the employee master is written from them at the end.
struct Employee {
  int index = 0;
  std::string emp_no, name, ssn;
  int dept = 0, wcid = 0;
  Decimal wcrate;
  // This can hold a status instead of a frequency, so code that needs to know when the employee is
  // paid has to read freq.
  char period = 'W';  // as stored: W B S M, or T / I
  char freq = 'W';    // the frequency the history is paid at
  char pay_type = 'H';
  Decimal pay_rate, ot_rate, std_hours;
  Date hired, ended;  // ended: last date a check may carry (blank: none)
  bool tipped = false, direct_deposit = false, confidential = false, married = false;
  std::string first, address, city, state, zip, phone, email, gender, birth, title;
  std::vector<StandingDeduction> deds;
  std::string web_pass;
  Totals ytd;
};

// Names are drawn from these lists by the seeded generator, so adding or reordering entries
// changes the employees that a given seed produces.
const std::vector<std::string> LAST = {
    "ANDERSON", "BROWN",  "CARTER",  "DAVIS",  "EVANS",     "FISHER", "GREEN",  "HARRIS",
    "IBARRA",   "JONES",  "KELLY",   "LEE",    "MARTINEZ",  "NELSON", "ORTIZ",  "PATEL",
    "QUINN",    "REYES",  "SANCHEZ", "TAYLOR", "UNDERWOOD", "VARGAS", "WALKER", "YOUNG",
    "ZIMMER",   "MORGAN", "COOPER",  "BELL",   "RIVERA",    "WARD",   "PRICE",  "HUGHES"};
const std::vector<std::string> FIRST = {"ALEX",   "BETH",  "CARLOS", "DANA", "ELI",  "FIONA", "GRACE",
                                        "HENRY",  "IRIS",  "JACK",   "KIM",  "LUIS", "MAYA",  "NOAH",
                                        "OLGA",   "PAUL",  "QUINCY", "RUTH", "SAM",  "TINA",  "UMA",
                                        "VICTOR", "WENDY", "XAVIER", "YARA", "ZOE"};
const std::vector<std::string> STREETS = {"Oak Ave",  "Pine St",   "Elm Dr",    "Cedar Ln",
                                          "Maple Ct", "Birch Way", "Lake Blvd", "Hill Rd"};

// Based on 2080 hours a year: divided by 24 that is 86.67 and by 12 it is 173.33. Any letter other
// than W, B or S is treated as monthly.
Decimal standard_hours(char freq) {
  switch (freq) {
    case 'W':
      return dec(4000, 2);
    case 'B':
      return dec(8000, 2);
    case 'S':
      return dec(8667, 2);
    default:
      return dec(17333, 2);
  }
}
int periods_per_year(char freq) {
  switch (freq) {
    case 'W':
      return 52;
    case 'B':
      return 26;
    case 'S':
      return 24;
    default:
      return 12;
  }
}

std::string ssn_text(Rng& r) {
  char buf[16];
  // Gives 11 characters, the same width as the blank number that one template employee receives.
  std::snprintf(buf, sizeof buf, "%03d-%02d-%04d", int(r.range(500, 699)), int(r.range(10, 99)),
                int(r.range(1000, 9999)));
  return buf;
}

Date random_date(Rng& r, int y0, int y1) {
  Date a = Date::from_ymd(y0, 1, 1), b = Date::from_ymd(y1, 12, 1);
  return a + r.range(0, b - a);
}

// The employees of a company. The first eight follow fixed templates so that every
// kind is there whatever the size; the others are drawn at random.
std::vector<Employee> make_employees(const CompanyDef& c, const Options& o, int year,
                                     const std::vector<Date>& weekly) {
  // The company has a generator derived from the seed and its code, and each employee has one
  // derived from that. Extra draws for one employee, such as a repeated number, therefore do not
  // shift the values of the next.
  Rng companyRng = Rng(o.seed).fork(Rng::hash(c.code));
  std::vector<Employee> out;
  std::set<std::string> ssns;
  for (int i = 0; i < o.employees; ++i) {
    Rng r = companyRng.fork(static_cast<uint64_t>(i) + 1);
    Employee e;
    e.index = i;
    // Numbers start at 0101, which leaves 0100 free for the deleted master record. credentials()
    // computes the same numbers for the sign-ins, so the two have to change together.
    e.emp_no = zero4(101 + i);
    e.hired = random_date(r, 2010, year - 1);
    bool isTemplate = i < 8;
    if (isTemplate) {
      static const char freqs[8] = {'W', 'B', 'S', 'M', 'W', 'B', 'W', 'S'};
      static const char types[8] = {'H', 'S', 'H', 'S', 'H', 'H', 'H', 'S'};
      e.name = i == 0 && !o.first_employee_name.empty() ? o.first_employee_name : c.template_names[i];
      e.freq = freqs[i];
      e.pay_type = types[i];
      e.period = e.freq;
      if (i == 6) e.period = 'T';
      if (i == 7) e.period = 'I';
      e.tipped = c.tips && i == 4;
      e.direct_deposit = c.direct_deposit && (i == 0 || i == 3);
      e.confidential = i == 5;
      // Ten days before the second Friday is three days before the first. Since a check needs five
      // days of employment, this employee misses the first pay date and is paid from the second
      // on.
      if (i == 4) e.hired = weekly.size() > 1 ? weekly[1] - 10 : Date::from_ymd(year, 1, 2);
    } else {
      e.name = r.pick(LAST) + ", " + r.pick(FIRST);
      int f = int(r.range(1, 100));
      // One draw from 1 to 100 is split into 40 percent weekly, 30 biweekly, 20 semi-monthly and
      // 10 monthly.
      e.freq = f <= 40 ? 'W' : f <= 70 ? 'B' : f <= 90 ? 'S' : 'M';
      // Weekly employees are all hourly; of the others about 30 percent are salaried.
      e.pay_type = e.freq != 'W' && r.chance(30) ? 'S' : 'H';
      e.period = r.chance(5) ? 'T' : r.chance(3) ? 'I' : e.freq;
      e.tipped = c.tips && e.pay_type == 'H' && r.chance(20);
      e.direct_deposit = c.direct_deposit && r.chance(50);
      // A few employees start between the first of January and 40 days later, so their history
      // begins in the middle of the calendar.
      if (r.chance(4)) e.hired = Date::from_ymd(year, 1, 1) + r.range(0, 40);
    }
    // Department and workers' compensation class.
    if (c.departments) {
      // About one in twenty of the drawn employees has no department; the class then comes from
      // the front of the class list.
      if (!isTemplate && r.chance(5)) {
        e.dept = 0;
        e.wcid = c.classes.front().id;
      } else {
        // Templates are placed in pairs: with three departments, indexes 0 and 1 get the first, 2
        // and 3 the second, 4 and 5 the third, and 6 and 7 the first again.
        const Department& d = isTemplate ? c.depts[(i / 2) % c.depts.size()] : r.pick(c.depts);
        e.dept = d.id;
        e.wcid = d.wcid;
      }
    } else {
      e.wcid = c.classes[static_cast<size_t>(i) % c.classes.size()].id;
    }
    for (const auto& w : c.classes)
      if (w.id == e.wcid) e.wcrate = dec(w.rate, 4);
    // Terminated: paid up to the middle of the history; inactive: the first pay date.
    if (e.period == 'T') e.ended = weekly[std::min<size_t>(weekly.size() - 1, weekly.size() / 2)];
    // The inactive template is paid semi-monthly, and its first date, the 15th, comes after the
    // first Friday. It therefore gets no check and its totals stay zero.
    if (e.period == 'I') e.ended = weekly.front();
    // Pay.
    e.std_hours = standard_hours(e.freq);
    if (e.pay_type == 'H') {
      e.pay_rate = dec(r.range(50, 180) * 25 * 10, 3);  // 12.500 .. 45.000
    } else {
      // A yearly salary between 30,000 and 120,000, spread over the periods. For salaried
      // employees the pay rate is thus the pay of a whole period: 52,000 paid biweekly gives
      // 2000.000.
      Decimal annual = cents(r.range(300, 1200) * 10000);
      e.pay_rate = Decimal::divide(annual, Decimal(periods_per_year(e.freq)), 2).rounded(3);
    }
    // Time and a half, so 12.500 becomes 18.750. A salaried employee keeps an overtime rate of
    // zero.
    if (e.pay_type == 'H') e.ot_rate = (e.pay_rate * dec(15, 1)).rounded(3);
    // Person.
    do e.ssn = ssn_text(r);
    while (!ssns.insert(e.ssn).second);
    // One employee has no number on record. It is blanked only after the draw, so the values drawn
    // afterwards stay the same.
    if (isTemplate && i == 7) e.ssn = std::string(11, ' ');
    // Relies on the comma and blank in the name, so a first_employee_name from the options needs
    // the same form.
    e.first = e.name.substr(e.name.find(", ") + 2);
    e.married = r.chance(40);
    e.gender = r.chance(50) ? "F" : "M";
    e.birth = random_date(r, 1960, 2003).dtoc();
    e.address = std::to_string(r.range(10, 9999)) + " " + r.pick(STREETS);
    e.city = c.city;
    e.state = c.state;
    e.zip = c.zip.substr(0, 5);
    char phone[20];
    // The area code is taken from the company's number: "(916) 555-0100" gives 916.
    std::snprintf(phone, sizeof phone, "%s-555-%04d", c.phone.substr(1, 3).c_str(), int(r.range(0, 9999)));
    e.phone = phone;
    e.email = "emp" + e.emp_no + "@example.com";
    e.title = e.pay_type == 'S' ? "Manager" : e.tipped ? "Server" : "Associate";
    // Has to agree with credentials(), which announces EMP0101 to EMP0103 as the passwords of
    // these three employees.
    if (i < 3) e.web_pass = "EMP" + e.emp_no;
    // Standing deductions, by the company's slots.
    for (size_t s = 0; s < c.deductions.size(); ++s) {
      std::string cap = c.deductions[s].caption;
      // Starts as a fixed amount with no percentage, limit or payees; the branches below fill in
      // what applies, and a slot that matches none of them is not added.
      StandingDeduction d{static_cast<int>(s) + 1, 'A', {}, {}, {}, 0};
      if (cap == "401K" && (i % 2 == 0)) {
        d.method = 'P';
        d.percent = dec(4000, 3);
      } else if (cap == "UNIFORM" && (e.tipped || e.dept == 2)) {
        d.amount = cents(500);
      } else if (cap == "GTL" && e.pay_type == 'S') {
        d.amount = cents(250);
      } else if (cap == "MEDICAL" && (i % 3 == 0)) {
        d.amount = cents(4500);
      } else if (cap == "GARNISH" && i == 2) {
        // 50.00 from each check up to 500.00 in total, so ten checks use it up. The two payees
        // give the employee two agency rows later.
        d.amount = cents(5000);
        d.limit = cents(50000);
        d.payees = 2;
      } else {
        continue;
      }
      e.deds.push_back(d);
    }
    out.push_back(std::move(e));
  }
  return out;
}

// ---------------------------------------------------------------------------------
// Pay calendar.

struct Calendar {
  std::vector<Date> weekly;              // the first N Fridays of the year
  std::map<Date, std::set<char>> dates;  // every pay date and the frequencies paid on it
};

Calendar make_calendar(int year, int payDates) {
  Calendar cal;
  Date d = Date::from_ymd(year, 1, 1);
  while (!is_friday(d)) d = d + 1;
  // Stops at the end of the year even if more dates were asked for, so a request for 53 gives 52
  // in most years. For 2026 the first Friday is 2 January.
  for (int k = 0; k < payDates && d.year() == year; ++k, d = d + 7) cal.weekly.push_back(d);
  // Returns before back() is called, which would be undefined on an empty list; the caller reports
  // the error.
  if (cal.weekly.empty()) return cal;
  Date end = cal.weekly.back();
  for (size_t k = 0; k < cal.weekly.size(); ++k) {
    cal.dates[cal.weekly[k]].insert('W');
    // Biweekly pay falls on the first, third, fifth Friday and so on, on top of the weekly pay of
    // the same day.
    if (k % 2 == 0) cal.dates[cal.weekly[k]].insert('B');
  }
  for (int m = 1; m <= 12; ++m) {
    Date mid = Date::from_ymd(year, m, 15), last = last_of_month(year, m);
    // Dates after the last Friday are dropped. With ten Fridays in 2026 the end is 6 March, which
    // leaves 15 and 31 January and 15 and 28 February. If such a date is itself a Friday, the
    // frequencies share one entry.
    if (mid <= end) cal.dates[mid].insert('S');
    if (last <= end) {
      cal.dates[last].insert('S');
      cal.dates[last].insert('M');
    }
  }
  return cal;
}

int period_days(char freq) {
  switch (freq) {
    case 'W':
      return 7;
    case 'B':
      return 14;
    case 'S':
      return 15;
    default:
      return 30;
  }
}

// ---------------------------------------------------------------------------------
// One paycheck.

struct Check {
  explicit Check(const common::TableLayout& layout) : det(layout) {}
  Record det;
  // These repeat amounts of the record so that emit_company can add them up without reading fields
  // back.
  Decimal gross, net, uswh, stwh, fica, mdcare, sdi, futasal, suisal, tips, dirpay;
  Decimal ded[19];
  Decimal wc_subject;
  Decimal hours, otpay;
};

// Works out one paycheck and returns its record and amounts. It also adds to the employee's totals
// and moves the check and serial counters on. Limits and wage bases depend on the totals so far,
// so the checks of an employee have to be made in date order.
Check make_check(const CompanyDef& c, Employee& e, const Date& date, Rng& r, int& nextCheck,
                 int& nextSerial) {
  Check k(layout_of("_DET"));
  Decimal hours = e.std_hours, ot, regpay, otpay, tips, pay3;
  if (e.pay_type == 'H') {
    long long full = static_cast<long long>(e.std_hours.units());  // hundredths of an hour
    // Takes off up to a tenth of the period's hours and then cuts down to a quarter hour: 3987
    // hundredths becomes 3975, or 39.75 hours.
    long long h = full - r.range(0, full / 10);
    hours = cents(h / 25 * 25);
    // About a third of hourly checks carry overtime, between a quarter hour and 8 hours; on the
    // others ot stays zero and so does the overtime pay.
    if (r.chance(30)) ot = cents(r.range(1, 32) * 25);
    regpay = r2(hours * e.pay_rate);
    otpay = r2(ot * e.ot_rate);
  } else {
    regpay = r2(e.pay_rate);
    // An occasional extra payment between 50.00 and 500.00, for salaried employees only.
    if (r.chance(10)) pay3 = cents(r.range(50, 500) * 100);
  }
  if (e.tipped) tips = cents(r.range(5000, 30000));
  Decimal earnings = regpay + otpay + pay3;

  // Deductions of the check.
  Decimal pretax, fromPay, addToGross;
  for (const auto& d : e.deds) {
    // The percentage is taken from earnings before tips and before amounts added to gross, so it
    // does not depend on the other deductions.
    Decimal amt = d.method == 'P' ? pct(earnings, d.percent) : d.amount;
    if (!d.limit.is_zero()) {
      // The last amount is cut to what is left: with a limit of 500.00 and 480.00 taken so far,
      // 20.00 is used, and nothing after that.
      Decimal left = d.limit - e.ytd.ded[d.slot];
      if (left < amt) amt = left.sign() > 0 ? left : Decimal();
    }
    k.ded[d.slot] = amt;
    const DeductionSlot& slot = c.deductions[static_cast<size_t>(d.slot) - 1];
    // Copied to a string so that the comparisons below look at the text and not at pointers. An M
    // slot matches neither, so its amount is recorded but changes neither gross nor net.
    std::string type = slot.type;
    if (type == "I") addToGross += amt;
    if (type == "D") fromPay += amt;
    if (slot.pretax) pretax += amt;
  }

  Decimal gross = earnings + tips + addToGross;
  // Only pretax deductions lower this base. Social security, Medicare and state disability are
  // taken from the full gross, including tips.
  Decimal fwsal = gross - pretax;
  Decimal fica = pct(gross, dec(62, 1)), mdcare = pct(gross, dec(145, 2));
  // Flat percentages take the place of withholding tables: 9 for married employees and 12 for the
  // others.
  Decimal uswh = pct(fwsal, e.married ? Decimal(9) : Decimal(12));
  Decimal stwh = pct(fwsal, cents(c.state_wh_pct));
  Decimal sdi = pct(gross, cents(c.sdi_pct));
  Decimal base = cents(700000);
  // Returns the part of this gross that still fits under the yearly base of 7,000.00. After
  // 6,500.00, a gross of 800.00 counts for 500.00, and the next check counts for nothing.
  auto capped = [&](const Decimal& sofar) {
    Decimal left = base - sofar;
    if (left.sign() <= 0) return Decimal();
    return left < gross ? left : gross;
  };
  Decimal futasal = capped(e.ytd.futasal), suisal = capped(e.ytd.suisal);
  Decimal net = gross - tips - fica - mdcare - uswh - stwh - sdi - fromPay;
  // 40 regular hours earn 1.54 hours of vacation; overtime earns none.
  Decimal vacHrs = (hours * dec(385, 4)).rounded(2);

  Record& x = k.det;
  // Both ends count, hence the minus one. A weekly check dated 2 January 2026 covers 25 to 31
  // December.
  Date end = date - 2, begin = end - (period_days(e.freq) - 1);
  char serial[8];
  std::snprintf(serial, sizeof serial, "%05d", nextSerial++);
  // Cash tips are 40 percent rounded to cents, and charged tips are the remainder, so the two add
  // up to TIPS exactly. The vacation balance adds this check's hours by hand because the totals
  // are updated only further down.
  x.set("NAME", e.name)
      .set("EMP_NO", e.emp_no)
      .set("DATE", date.dtoc())
      .set("PRD_END", end.dtoc())
      .set("PRD_BGN", begin.dtoc())
      .set("DEPT", Decimal(e.dept))
      .set("WCID", Decimal(e.wcid))
      .set("WCRATE", e.wcrate)
      .set("REGIONLEVY", c.tax_state)
      .set("SUISTATE", c.tax_state)
      .set("PERIOD", std::string(1, e.freq))
      .set("SERIAL", std::string(serial))
      .set("HOURS", hours)
      .set("PAYRATE", e.pay_rate)
      .set("REGPAY", regpay)
      .set("OTRATE", e.ot_rate)
      .set("HRSOT", ot)
      .set("OTPAY", otpay)
      .set("TIPS", tips)
      .set("PAY3", pay3)
      .set("CASH_TIPS", r2(tips * dec(4, 1)))
      .set("CHRG_TIPS", tips - r2(tips * dec(4, 1)))
      .set("GROSS", gross)
      .set("SUI_GR", gross)
      .set("FWSAL", fwsal)
      .set("US_WH", uswh)
      .set("FICASAL", gross)
      .set("FICA", fica)
      .set("FICADUE", fica)
      .set("MEDSAL", gross)
      .set("MDCARE", mdcare)
      .set("FUTASAL", futasal)
      .set("STSAL", fwsal)
      .set("ST_WH", stwh)
      .set("SUISAL", suisal)
      .set("SDISAL", gross)
      .set("SDI", sdi)
      .set("ACC_VACHRS", e.ytd.vac_hrs + vacHrs);
  for (int s = 1; s <= 18; ++s)
    if (!k.ded[s].is_zero()) x.set("DED" + std::to_string(s), k.ded[s]);
  // A direct deposit takes no number from the check sequence; its net goes to DIRPAY and NETPAY is
  // zero. k.net holds the amount in both cases.
  if (e.direct_deposit) {
    x.set("CHECK", std::string("DIRDEP")).set("DIRPAY", net).set("NETPAY", Decimal());
    k.dirpay = net;
  } else {
    x.set("CHECK", std::to_string(nextCheck++)).set("NETPAY", net);
  }
  k.gross = gross;
  k.net = net;
  k.uswh = uswh;
  k.stwh = stwh;
  k.fica = fica;
  k.mdcare = mdcare;
  k.sdi = sdi;
  k.futasal = futasal;
  k.suisal = suisal;
  k.tips = tips;
  k.hours = hours + ot;
  k.otpay = otpay;
  // Removes tips and the overtime premium from the insured pay. At time and a half a third of the
  // overtime pay is the premium: of 30.00, 10.00 is left out.
  k.wc_subject = gross - tips - r2(Decimal::divide(otpay, Decimal(3), 6));

  // The employee's year to date.
  Totals& t = e.ytd;
  t.gross += gross;
  t.fwsal += fwsal;
  t.fica += fica;
  t.mdcare += mdcare;
  t.uswh += uswh;
  t.stwh += stwh;
  t.sdi += sdi;
  t.tips += tips;
  t.other += pay3;
  t.futasal += futasal;
  t.suisal += suisal;
  t.vac_hrs += vacHrs;
  for (int s = 1; s <= 18; ++s) t.ded[s] += k.ded[s];
  return k;
}

// A copy of a check record with its hours and amounts reversed: a void.
Record voided(const Record& src, const std::string& check) {
  Record v(src.layout());
  for (const auto& [pos, val] : src.values()) {
    const auto& f = src.layout().fields[static_cast<size_t>(pos)];
    // Only numbers with two decimals change sign, so codes and rates stored with other scales keep
    // theirs. The vacation balance is a running figure, not an amount of this check, and is kept
    // as well.
    bool reversed = val.is_number() && f.dec == 2 && f.name != "ACC_VACHRS";
    v.set(f.name, reversed ? engine::Value(-val.num()) : val);
  }
  // Set after the loop, which has just copied the original's number into the field.
  v.set("CHECK", check);
  return v;
}

// ---------------------------------------------------------------------------------
// Tables.

void emit_table(TableSink& sink, const char* name, const std::string& code, const std::vector<Record>& rows) {
  // begin and end are called even when there are no rows, so the sink hears of every table,
  // including those a company does not use.
  sink.begin(layout_of(name), common::table_file_stem(name, code));
  for (const auto& r : rows) sink.add(r);
  sink.end();
}

Record rec(const char* table) { return Record(layout_of(table)); }

// Writes all tables of one company. The pay history is worked out before the job and employee
// masters are written, because their cost and year-to-date fields are sums over it.
void emit_company(const CompanyDef& c, const Options& o, int year, TableSink& sink) {
  Calendar cal = make_calendar(year, o.pay_dates);
  // Checked first, since the code below takes the first and the last pay date without testing for
  // an empty calendar.
  if (cal.weekly.empty()) throw std::invalid_argument("at least one pay date is needed");
  std::vector<Employee> emps = make_employees(c, o, year, cal.weekly);
  // Pay draws come from a generator of their own, so a change in how employees are drawn does not
  // shift the random part of the paychecks.
  Rng payRng = Rng(o.seed).fork(Rng::hash(c.code + "/pay"));

  // Company settings.
  {
    Record co = rec("_CO");
    co.set("NAME", c.legal)
        .set("TITLE", c.title)
        .set("ADDR", c.addr)
        .set("CITY", c.city)
        .set("STATE", c.state)
        .set("ZIP", c.zip)
        .set("FEDID", c.fedid)
        .set("SUI_ID", c.sui_id)
        .set("PAYPERIOD", std::string("W"))
        .set("PRD_DAYS", Decimal(6))
        .set("S_STATE", c.tax_state)
        .set("S_STAFFGAT", c.local1)
        .set("SUIRATE", dec(c.sui_rate, 5))
        .set("TRAINRT", dec(10000, 5))
        .set("SDIRATE", Decimal())
        .set("HOLD_SDI", c.sdi_pct > 0)
        .set("PAY_EE_SDI", false)
        .set("MULTISTAT", c.multistate)
        .set("USEDEPTS", c.departments)
        .set("USEJOB", c.jobs)
        .set("JOB_WC", false)
        .set("USEMEALS", c.tips)
        .set("USETIPS", c.tips)
        .set("USE_WC", true)
        .set("DIR_DEP", c.direct_deposit)
        .set("P_DRAFT", c.drafted)
        .set("IFPTO", true)
        .set("PRTHEAD", true)
        .set("PDFCHECKS", false)
        .set("PGMOPTIONS", std::string(240, 'N'))
        .set("PRT_VAC_T", std::string("A"))
        .set("VAC_ACR_RT", Decimal(40))
        .set("VAC_START", Decimal(90))
        .set("SIC_ACR_RT", Decimal(24))
        .set("SIC_START", Decimal(90))
        .set("MSG1", std::string("Thank you for your hard work."))
        .set("DPAY3", std::string("BONUS"))
        .set("DPAY4", std::string("COMMISSION"));
    for (size_t s = 0; s < c.deductions.size(); ++s) {
      // Slot numbers start at 1, so the first deduction fills DNAME1, TYPE1 and XDED1.
      std::string n = std::to_string(s + 1);
      co.set("DNAME" + n, std::string(c.deductions[s].caption))
          .set("TYPE" + n, std::string(c.deductions[s].type))
          .set("XDED" + n, true);
    }
    emit_table(sink, "_CO", c.code, {co});
  }

  // Further states: four rows for a company in several states, the last two free.
  {
    std::vector<Record> rows;
    if (c.multistate) {
      struct St {
        const char* st;
        const char* id;
        long long sui;
        const char* loc1;
      };
      for (St s : {St{"NV", "NV-100234", 295000, ""}, St{"AZ", "AZ-554433", 200000, "PHX-0042"}}) {
        Record r = rec("_STCO");
        r.set("STATE", std::string(s.st))
            .set("STATEID", std::string(s.id))
            .set("SUI_ID", std::string(s.id) + "U")
            .set("ST_DP_TYPE", std::string("M"))
            .set("UI_DP_TYPE", std::string("Q"))
            .set("SUIRATE", dec(s.sui, 5))
            .set("TRAINRT", dec(5000, 5))
            .set("LOC1ID", std::string(s.loc1));
        rows.push_back(r);
      }
      rows.push_back(rec("_STCO"));
      rows.push_back(rec("_STCO"));
    }
    emit_table(sink, "_STCO", c.code, rows);
  }

  // Departments and classes.
  {
    std::vector<Record> rows;
    for (const auto& d : c.depts) {
      Record r = rec("_DEPT");
      r.set("DEPTID", Decimal(d.id)).set("DEPDESC", std::string(d.name)).set("WCID", Decimal(d.wcid));
      // The rate and the description of the class are copied into the department row, so the two
      // tables agree as long as both come from the same definition.
      for (const auto& w : c.classes)
        if (w.id == d.wcid) r.set("WCRATE", dec(w.rate, 4)).set("WCDESC", std::string(w.desc));
      rows.push_back(r);
    }
    emit_table(sink, "_DEPT", c.code, rows);
    rows.clear();
    for (const auto& w : c.classes) {
      Record r = rec("_WCID");
      r.set("WCID", Decimal(w.id)).set("WCDESC", std::string(w.desc)).set("WCRATE", dec(w.rate, 4));
      rows.push_back(r);
    }
    emit_table(sink, "_WCID", c.code, rows);
    Record wc = rec("_WCCO");
    wc.set("WCCOID", std::string("0001"))
        .set("POLICYNO", "WC-" + std::to_string(year) + "-00871")
        .set("PAYTO", std::string("STATE COMP INSURANCE FUND"))
        .set("PAYADDR", std::string("PO BOX 8192"))
        .set("PAYCITY", std::string("Pleasanton"))
        .set("PAYSTATE", std::string("CA"))
        .set("PAYZIP", std::string("94588"))
        .set("WCMODRATE", Decimal(90));
    emit_table(sink, "_WCCO", c.code, {wc});
  }

  // Agencies of the garnishments.
  {
    std::vector<Record> rows;
    const char* agencies[] = {"STATE DISBURSEMENT UNIT", "COUNTY CHILD SUPPORT"};
    for (const auto& e : emps)
      for (const auto& d : e.deds)
        for (int p = 1; p <= d.payees; ++p) {
          Record r = rec("_MDED");
          r.set("EMP_NO", e.emp_no)
              .set("NAME", e.name)
              .set("PAYEENO", Decimal(p))
              .set("PAYEE", std::string(agencies[(p - 1) % 2]));
          rows.push_back(r);
        }
    emit_table(sink, "_MDED", c.code, rows);
  }

  // Pay history and the payment items of each pay date.
  std::vector<Record> det, tax, ded, wcpd, drft, jobd;
  std::map<int, Decimal> jobCost;
  // Both counters start again for each company. Checks to employees and to agencies share the
  // first one, so their numbers interleave.
  int nextCheck = 1001, nextSerial = 1;
  bool voidDone = false, deletedDone = false, adjustDone = false;
  std::string bureau = "O'NEIL PAYROLL SERVICES";
  Decimal quarterFuta;
  Date firstDate = cal.dates.begin()->first;
  // The map is sorted, so the dates come in ascending order, as the running totals in make_check
  // require.
  for (auto it = cal.dates.begin(); it != cal.dates.end(); ++it) {
    const Date& date = it->first;
    Decimal d941, dst, dnet, dwc;
    int checks = 0;
    for (auto& e : emps) {
      // An employee is paid when the frequency is due on this date and the hire date lies at least
      // five days back.
      if (!it->second.count(e.freq) || e.hired > date - 5) continue;
      if (!e.ended.blank() && date > e.ended) continue;
      // The key holds the day in the upper part and the employee's index in the lower 16 bits. At
      // most 9898 employees are allowed, so two checks cannot share a key.
      Rng r = payRng.fork((static_cast<uint64_t>(date.julian()) << 16) + static_cast<uint64_t>(e.index));
      Check k = make_check(c, e, date, r, nextCheck, nextSerial);
      ++checks;
      // The deposit holds the tax withheld plus social security and Medicare twice, once for the
      // employee's share and once for the employer's equal share.
      d941 += k.uswh + k.fica + k.fica + k.mdcare + k.mdcare;
      dst += k.stwh + k.sdi;
      dnet += k.net;
      // The rate and the factor 90 are both percentages, hence the division by 100 times 100:
      // 1000.00 at 3.5 gives 31.50. The factor matches WCMODRATE in the insurer's record.
      dwc += r2(Decimal::divide(k.wc_subject * e.wcrate * Decimal(90), Decimal(10000), 6));
      quarterFuta += k.futasal;
      if (!deletedDone) {
        // A record the desktop deleted: never counted, never in a live tag.
        Record gone = k.det;
        gone.set_deleted();
        det.push_back(gone);
        deletedDone = true;
      }
      // Waits for the first paper check after the first pay date, because a direct deposit has no
      // number to void.
      if (!voidDone && date != firstDate && !e.direct_deposit) {
        // Voided and reissued: the original, its void and a new check of the same amounts.
        std::string original = k.det.get("CHECK")->str();
        // Three records result: check 1007 would be followed by V1007 with reversed amounts and
        // then by a check with the next free number. The first two cancel out, so the totals,
        // which count this pay once, still agree with the history.
        det.push_back(k.det);
        det.push_back(voided(k.det, "V" + original));
        k.det.set("CHECK", std::to_string(nextCheck++));
        voidDone = true;
      }
      det.push_back(k.det);
      for (int s = 1; s <= 18; ++s) {
        const StandingDeduction* sd = nullptr;
        for (const auto& d : e.deds)
          if (d.slot == s && d.payees > 0) sd = &d;
        // Only slots with payees lead to payment items, and none are written once the limit has
        // brought the amount down to zero.
        if (!sd || k.ded[s].is_zero()) continue;
        // The amount owed is entered under D and the slot, the payment under P and the slot with
        // the opposite sign. For slot 5 that is D5 and P5, and the two add up to zero.
        Record item = rec("_DED");
        item.set("EMP_NO", e.emp_no)
            .set("TYPE", "D" + std::to_string(s))
            .set("AMT", k.ded[s])
            .set("CKDATE", date.dtoc())
            .set("DATEDUE", (date + 7).dtoc());
        ded.push_back(item);
        Record paid = rec("_DED");
        paid.set("EMP_NO", e.emp_no)
            .set("TYPE", "P" + std::to_string(s))
            .set("AMT", -k.ded[s])
            .set("CKDATE", date.dtoc())
            .set("CKNO", "G" + std::to_string(nextCheck++))
            .set("PAYEE", std::string("STATE DISBURSEMENT UNIT"))
            .set("ADDR", std::string("PO BOX 989067"))
            .set("CSZ", std::string("WEST SACRAMENTO CA 95798"))
            .set("DATEDUE", (date + 7).dtoc());
        ded.push_back(paid);
      }
      if (c.jobs && e.pay_type == 'H') {
        // The first job is the fallback. The loop does not stop at a match, so with several
        // described jobs of the same class the last one is charged.
        const Job* job = &c.jobs_list.front();
        for (const auto& j : c.jobs_list)
          if (j.wcid == e.wcid && j.desc[0]) job = &j;
        Record line = rec("_JOBD");
        line.set("DATE", date.dtoc())
            .set("JOBID", Decimal(job->id))
            .set("EMP_NO", e.emp_no)
            .set("NAME", e.name)
            .set("DEPT", Decimal(e.dept))
            .set("WCID", Decimal(e.wcid))
            .set("WCRATE", e.wcrate)
            .set("UNITS", k.hours)
            .set("GROSS", k.gross)
            .set("OTPAY", k.otpay)
            .set("TIPS", k.tips);
        jobd.push_back(line);
        jobCost[job->id] += k.gross;
      }
    }
    // A date on which nobody was paid gets no tax, insurance or draft items.
    if (checks == 0) continue;
    std::string ck = date.dtoc(), due = (date + 3).dtoc();
    // Builds the fields that the payment tables share. Draft rows get no due date and no payee,
    // which is why the table name is compared.
    auto item = [&](const char* table, const std::string& type, const Decimal& amt,
                    const std::string& payee) {
      Record r = rec(table);
      r.set("TYPE", type).set("AMT", amt).set("CKDATE", ck);
      if (std::string(table) != "_DRFT") r.set("DATEDUE", due).set("PAYEE", payee);
      return r;
    };
    Record t941 = item("_TAX", "941", d941, "EFTPS");
    t941.set("CKNO", std::string("EFT")).set("REGIONLEVY", c.tax_state);
    tax.push_back(t941);
    Record tst = item("_TAX", "ST", dst, c.tax_state == "CA" ? "EDD" : "STATE DEPT OF REVENUE");
    tst.set("CKNO", std::string("EFT")).set("REGIONLEVY", c.tax_state);
    tax.push_back(tst);
    // 25.00 for the run and 1.50 for each check, so ten checks are billed at 40.00.
    tax.push_back(item("_TAX", "BILL", cents(2500 + 150 * checks), bureau));
    if (date == firstDate) {
      Record imp = item("_TAX", "IMP", cents(10000), bureau);
      imp.set("IMP_AMT", cents(10000));
      tax.push_back(imp);
      Record sui = item("_TAX", "SUI", cents(1250), "EDD");
      sui.set("IMP_AMT", cents(1250)).set("REGIONLEVY", c.tax_state);
      tax.push_back(sui);
    } else if (!adjustDone) {
      adjustDone = true;
      Record adj = item("_TAX", "941", cents(-500), "EFTPS");
      adj.set("ADJUSTMNT", true).set("REGIONLEVY", c.tax_state);
      tax.push_back(adj);
    }
    auto nextIt = std::next(it);
    // A quarter closes on the last pay date or when the next one falls into another quarter: March
    // gives 0 and April 1. QTR is stored counting from 1.
    if (nextIt == cal.dates.end() || (nextIt->first.month() - 1) / 3 != (date.month() - 1) / 3) {
      // 0.6 percent of the wages under the yearly base since the last such item: 7,000.00 gives
      // 42.00. The sum is then set back to zero for the next quarter.
      Record futa = item("_TAX", "940 ", pct(quarterFuta, dec(6, 1)), "EFTPS");
      futa.set("QTR", std::to_string((date.month() - 1) / 3 + 1));
      tax.push_back(futa);
      quarterFuta = Decimal();
    }
    Record wc = item("_WCPD", "WCI_PAY", dwc, "STATE COMP INSURANCE FUND");
    wc.set("IMP_AMT", dwc).set("CKNO", std::string("ACH"));
    wcpd.push_back(wc);
    if (c.drafted) {
      // Two drafts a day: the net pay of all checks, and the federal deposit together with the
      // state amount.
      drft.push_back(item("_DRFT", "NET", dnet, ""));
      drft.push_back(item("_DRFT", "TAX", d941 + dst, ""));
    }
  }
  // A bill for a date without payroll.
  Record setup = rec("_TAX");
  setup.set("TYPE", std::string("BILL"))
      .set("AMT", cents(7500))
      .set("CKDATE", Date::from_ymd(year, 1, 2).dtoc())
      .set("PAYEE", bureau)
      .set("DATEDUE", Date::from_ymd(year, 1, 9).dtoc());
  tax.push_back(setup);

  emit_table(sink, "_DET", c.code, det);
  emit_table(sink, "_TAX", c.code, tax);
  emit_table(sink, "_DED", c.code, ded);
  emit_table(sink, "_WCPD", c.code, wcpd);
  emit_table(sink, "_DRFT", c.code, drft);
  emit_table(sink, "_JOBD", c.code, jobd);
  {
    std::vector<Record> rows;
    if (c.jobs)
      for (const auto& j : c.jobs_list) {
        Record r = rec("_JOBM");
        r.set("JOBID", Decimal(j.id))
            .set("SUB", Decimal())
            .set("WCID", Decimal(j.wcid))
            .set("JOBDESC", std::string(j.desc))
            .set("YTDCOST", jobCost[j.id]);
        rows.push_back(r);
      }
    emit_table(sink, "_JOBM", c.code, rows);
  }

  // Employee master, with the year to date of the history above.
  {
    std::vector<Record> rows;
    for (const auto& e : emps) {
      Record m = rec("_MAST");
      // The balances in YTD fields are the totals left by the last make_check call. An employee
      // without checks has zeros here. HOURS1 is filled for hourly employees only.
      m.set("EMP_NO", e.emp_no)
          .set("NAME", e.name)
          .set("SSN", e.ssn)
          .set("DEPT", Decimal(e.dept))
          .set("WCID", Decimal(e.wcid))
          .set("TITLE", e.title)
          .set("ADDRESS", e.address)
          .set("CITY", e.city)
          .set("STATE", e.state)
          .set("ZIP", e.zip)
          .set("PHONE", e.phone)
          .set("EMAIL", e.email)
          .set("GENDER", e.gender)
          .set("BIRTHDATE", e.birth)
          .set("STARTDATE", e.hired.dtoc())
          .set("PERIOD", std::string(1, e.period))
          .set("PAYTYPE", std::string(1, e.pay_type))
          .set("PAYRATE", e.pay_rate)
          .set("OTRATE", e.ot_rate)
          .set("HOURS1", e.pay_type == 'H' ? e.std_hours : Decimal())
          .set("TIPPED", e.tipped)
          .set("STATUS", e.married ? std::string("MM") : std::string("SS"))
          .set("EXEMPT", e.married ? std::string("0202") : std::string("0101"))
          .set("REGIONLEVY", c.tax_state)
          .set("SUISTATE", c.tax_state)
          .set("EICTABLE", std::string("N"))
          .set("TAXOPTIONS", std::string(11, 'N'))
          .set("EOPTIONS", (e.confidential ? std::string("Y") : std::string("N")) + std::string(9, 'N'))
          .set("W4_NEW", e.index % 2 == 1)
          .set("PRT_VAC_T", std::string("E"))
          .set("PRT_SIC_T", std::string("A"))
          .set("PRTVSSTUB", true)
          .set("VAC_ACR_RT", Decimal(80))
          .set("VAC_HR_RT", dec(385, 4))
          .set("ACC_VACHRS", e.ytd.vac_hrs)
          .set("VACPRIOR", cents(1600))
          .set("SIC_ACR_RT", Decimal(24))
          .set("SICKPRIOR", cents(800))
          .set("SIC_RESET", true)
          .set("VAC_RESET", false)
          .set("WEB_PASS", e.web_pass)
          .set("YTDGROSS", e.ytd.gross)
          .set("YFWSAL", e.ytd.fwsal)
          .set("YFICADUE", e.ytd.fica)
          .set("YTDUSWH", e.ytd.uswh)
          .set("YTDFICA", e.ytd.fica)
          .set("YTDMDCARE", e.ytd.mdcare)
          .set("YTDSTWH", e.ytd.stwh)
          .set("YTDSDI", e.ytd.sdi)
          .set("YTDTIPS", e.ytd.tips)
          .set("YTDOTHER", e.ytd.other);
      // The inactive employee also has a last pay date, but it only limits the history and is not
      // written.
      if (!e.ended.blank() && e.period == 'T') m.set("ENDDATE", e.ended.dtoc());
      // The bank name and the account are padded to 20 and 17 characters, so the parts after them
      // start in the same column for every employee.
      if (e.direct_deposit)
        m.set("DP1", pad("FIRST NATIONAL BANK", 20) + " 121000358 " + pad("00" + e.emp_no + "77123", 17) +
                         " C 100     0.00");
      // One character per slot in the first text and four in the second, for 18 slots. Slot 5 is
      // character 4 of the first and starts at offset 16 in the second.
      std::string pcntof(18, ' '), payees(72, ' ');
      for (const auto& d : e.deds) {
        std::string n = std::to_string(d.slot);
        pcntof[static_cast<size_t>(d.slot) - 1] = d.method;
        // TDATE holds the amount taken so far and is filled only where a limit exists to compare
        // it with.
        m.set("DED" + n, d.amount)
            .set("PCNT" + n, d.percent)
            .set("LMT" + n, d.limit)
            .set("TDATE" + n, d.limit.is_zero() ? Decimal() : e.ytd.ded[d.slot]);
        if (d.payees) payees.replace(static_cast<size_t>(d.slot - 1) * 4, 4, "0001");
      }
      m.set("PCNTOF", pcntof).set("PAYEES", payees);
      for (int s = 1; s <= 18; ++s)
        if (!e.ytd.ded[s].is_zero()) m.set("YTDDED" + std::to_string(s), e.ytd.ded[s]);
      rows.push_back(m);
    }
    // An employee record the desktop deleted.
    Record gone = rec("_MAST");
    gone.set("EMP_NO", std::string("0100"))
        .set("NAME", std::string("REMOVED, RECORD"))
        .set("PERIOD", std::string("W"))
        .set("PAYTYPE", std::string("H"))
        .set_deleted();
    rows.push_back(gone);
    emit_table(sink, "_MAST", c.code, rows);
  }

  // A few changes of employee records made on the web.
  {
    std::vector<Record> rows;
    for (size_t i = 0; i < emps.size() && i < 3; ++i) {
      const Employee& e = emps[i];
      // The index is held to the last Friday when there are fewer dates than employees shown;
      // three days later is the Monday after.
      Date when = cal.weekly[std::min(i, cal.weekly.size() - 1)] + 3;
      Record r = rec("_CHGS");
      // Both rates are written as text 15 wide with two decimals. The difference is old minus new,
      // hence -2 for a raise of 2.
      std::string oldRate = e.pay_rate.str(15, 2), newRate = (e.pay_rate + Decimal(2)).str(15, 2);
      r.set("EMP_NO", e.emp_no)
          .set("NAME", e.name)
          .set("DEPT", Decimal(e.dept))
          .set("SSN", e.ssn)
          .set("USRNAME", std::string("ADMIN"))
          .set("WAGO_WEB", std::string("W"))
          .set("DATECHG", when)
          .set("TIMECHG", std::string("10:15:0") + std::to_string(i))
          .set("OLDVALUE", oldRate)
          .set("NEWVALUE", newRate)
          .set("DIFFER", Decimal(-2).str(15, 2))
          .set("DESCRIPT", std::string("Employee Pay Rate (192.0.2.10)"));
      rows.push_back(r);
    }
    emit_table(sink, "_CHGS", c.code, rows);
  }
}

}  // namespace

int calendar_year(const std::string& yy) {
  if (yy.size() != 2 || !std::isdigit(static_cast<unsigned char>(yy[0])) ||
      !std::isdigit(static_cast<unsigned char>(yy[1])))
    throw std::invalid_argument("the payroll year is two digits, not \"" + yy + "\"");
  int y = std::stoi(yy);
  // 26 becomes 2026 and 95 becomes 1995; the turn is at 90.
  return y >= 90 ? 1900 + y : 2000 + y;
}

// Repeats the codes of the sets in companies_for, so a company added there has to be added here.
std::vector<std::string> company_codes(bool demo) {
  return demo ? std::vector<std::string>{"DEM"} : std::vector<std::string>{"ABC", "XYZ"};
}

// Lists the sign-ins that the generated folder will accept. generate() fills the web user and
// staff tables from this same list, while the employee entries only describe passwords that
// make_employees puts in the master.
std::vector<Credential> credentials(const Options& o) {
  std::vector<Credential> v;
  for (const auto& c : companies_for(o)) {
    if (o.demo) {
      v.push_back({"user", c.code, "DEMO", "DEMO", "9", "", true});
      v.push_back({"user", c.code, "DEMOADMIN", "DEMO0", "0", "", true});
    } else if (c.code == "ABC") {
      v.push_back({"user", c.code, "ADMIN", "ADMIN1", "0", "", true});
      v.push_back({"user", c.code, "ANN", "ANN1", "9", "00010002", true});
      v.push_back({"user", c.code, "ANNA", "ANNA1", "4", "0001", true});
      v.push_back({"user", c.code, "CLERK", "CLERK1", "6", "0015", true});
      v.push_back({"user", c.code, "REPORTS", "REPORTS1", "1", "", true});
      // Carries the inactive flag, so there is a user whose name and password are known but who is
      // marked as no longer active.
      v.push_back({"user", c.code, "FORMER", "FORMER1", "9", "", false});
    } else {
      v.push_back({"user", c.code, "ADMIN", "XYZADMIN", "0", "", true});
      // The same name and password as a user of ABC.
      v.push_back({"user", c.code, "ANN", "ANN1", "5", "", true});
    }
  }
  v.push_back({"staff", "", "STAFF", "STAFF1", "9", "", true});
  for (const auto& c : companies_for(o)) {
    // The first three employees have a self-service password as the desktop stores it.
    for (int i = 0; i < std::min(3, o.employees); ++i) {
      std::string no = zero4(101 + i);
      v.push_back({"employee", c.code, no, "EMP" + no, "", "", true});
    }
  }
  return v;
}

// All options are checked, and the companies and credentials worked out, before the first table is
// begun, so a wrong year or company code leaves the sink untouched.
void generate(const Options& o, TableSink& sink) {
  int year = calendar_year(o.year);
  // The highest number is then 101 + 9897 = 9998, which still fits the four digits of the employee
  // number.
  if (o.employees < 0 || o.employees > 9898)
    throw std::invalid_argument("between 0 and 9898 employees per company");
  if (o.pay_dates < 1 || o.pay_dates > 53) throw std::invalid_argument("between 1 and 53 pay dates");
  std::vector<CompanyDef> cos = companies_for(o);
  std::vector<Credential> creds = credentials(o);

  // Bureau settings and state rates.
  {
    // These rates are fractions, 0.06200 for 6.2 percent, while make_check has its own percentages
    // written in. The two have to be changed together or the history will not fit the settings.
    Record p = rec("PRTAX");
    p.set("PGMNAME", std::string("O'Neil Payroll Services"))
        .set("ACH_3RD_PT", false)
        .set("FUTARATE", dec(600, 5))
        .set("FICARATE", dec(6200, 5))
        .set("MEDRATE", dec(1450, 5))
        .set("MISC1", std::string("Questions about your pay? Call (916) 555-0199."))
        .set("MISC2", std::string("Direct deposit is available to every employee."));
    emit_table(sink, "PRTAX", "", {p});
    std::vector<Record> states;
    struct S {
      const char* st;
      long long sdi, er;
    };
    // The rates are percentages with four decimals: 9000 is 0.9000, the same as the 0.90 that the
    // California companies withhold.
    for (S s : {S{"AK", 0, 0}, S{"AZ", 0, 0}, S{"CA", 9000, 0}, S{"MA", 0, 0}, S{"MO", 0, 0}, S{"NM", 0, 0},
                S{"NV", 0, 0}, S{"NY", 5000, 0}, S{"OR", 0, 0}, S{"TX", 0, 0}}) {
      Record r = rec("PRSTATES");
      r.set("STATE", std::string(s.st)).set("SDI_RATE", dec(s.sdi, 4)).set("ER_SDI_RT", dec(s.er, 4));
      states.push_back(r);
    }
    emit_table(sink, "PRSTATES", "", states);
  }

  // Customers: the companies and one former customer.
  {
    std::vector<Record> rows;
    int n = 0;
    for (const auto& c : cos) {
      Record r = rec("PAYARCUS");
      r.set("PAYID", c.code)
          .set("COMPANY", c.title)
          .set("CUST_ID", "C" + zero4(++n))
          .set("L_NAME", upper(c.contact_last))
          .set("F_NAME", upper(c.contact_first))
          .set("PHONE", c.phone)
          .set("PAYDATE1", Decimal(15))
          .set("PAYDATE2", Decimal(30))
          .set("WEEK_PAY", true)
          .set("CURRENT", std::string("Y"))
          .set("CALLDAY", Decimal(5))
          .set("ACTIVE", std::string("Y"));
      rows.push_back(r);
    }
    if (!o.demo) {
      Record r = rec("PAYARCUS");
      r.set("PAYID", std::string("OLD"))
          .set("COMPANY", std::string("Old Customer Inc"))
          .set("CUST_ID", std::string("C0099"))
          .set("WEEK_PAY", false)
          .set("CURRENT", std::string("N"))
          .set("ACTIVE", std::string("N"));
      rows.push_back(r);
    }
    emit_table(sink, "PAYARCUS", "", rows);
  }

  // Web users and bureau staff, stored in the scrambled form.
  {
    std::vector<Record> users, staff;
    for (const auto& cr : creds) {
      if (cr.kind == "user") {
        // The result is used without a test for the end of the list. That holds because the
        // credentials were built from the same options and so name only companies in cos.
        const CompanyDef& c =
            *std::find_if(cos.begin(), cos.end(), [&](const CompanyDef& d) { return d.code == cr.company; });
        Record r = rec("webusers");
        r.set("PAYID", cr.company)
            .set("WEB_ID", common::WEBENCRYPT(upper(cr.name)))
            .set("WEB_PSWD", common::WEBENCRYPT(upper(cr.password)))
            .set("RIGHTS", cr.rights)
            .set("DEPT_ACC", cr.depts)
            .set("ACTIVE", cr.active)
            .set("LOGIN", false)
            .set("COMPANY", c.title)
            .set("CONTACT", c.contact_first + " " + c.contact_last)
            .set("PHONE", c.phone);
        users.push_back(r);
      } else if (cr.kind == "staff") {
        Record r = rec("webloc");
        // Unlike the web users, staff have only the password scrambled; the name is stored as it
        // is.
        r.set("LOCALUSER", cr.name).set("PASSWORD", common::WEBENCRYPT(upper(cr.password)));
        staff.push_back(r);
      }
    }
    emit_table(sink, "webusers", "", users);
    emit_table(sink, "webloc", "", staff);
  }

  for (const auto& c : cos) emit_company(c, o, year, sink);
}

}  // namespace datatool
