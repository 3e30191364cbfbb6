// Job cost's rules on values alone: the lists' fixed-width entries, the employee number
// read back from an entry, the units x rate rule of a saved line, the standing deduction
// of a new payroll row, the numbers of new jobs.
#include <gtest/gtest.h>

#include "jobs/definitions.h"
#include "jobs/lines.h"
#include "jobs/lists.h"
#include "payroll/deductions.h"

namespace jobs {
namespace {

// Calls the job and payroll rules directly on literal values and compares the results with exact
// texts and decimals, so no data folder or page is needed. The lists and the line rules meet in
// the pay kinds: the list built from a company's settings is checked by itself first, then handed
// to the judging of posted lines, so a kind the company has switched off is also refused there.
// Widths and offsets are asserted to the character, because entries are read back by position.
// Each test builds its own company, employee and lists and shares nothing with the others.
Decimal d(const char* s) { return Decimal::val(s); }

TEST(JobLists, EntriesHaveTheirFixedWidths) {
  // The 74 characters are 10 for the department, 30 for the name filled up with underscores, 6 for
  // the bracketed number, 6 for the period, 10 for the pay form and 12 for the mark. The two flags
  // choose between texts of equal length, so neither changes the width.
  std::string w = worker_entry(Decimal(15), "DOE (JR), JANE", "0106", "B", false, true);
  EXPECT_EQ(w, "Dep-0015  DOE (JR), JANE________________(0106) Prd-B  Hrly-Pay (processed)");
  EXPECT_EQ(w.size(), 74u);
  EXPECT_EQ(worker_entry(Decimal(1), "SMITH, JOHN", "0102", "B", true, false),
            "Dep-0001  SMITH, JOHN___________________(0102) Prd-B  Salaried (.........)");
  // A name of 30 characters fills the field; a longer one is cut.
  EXPECT_EQ(worker_entry(Decimal(2), std::string(31, 'N'), "0107", "W", false, false).size(), 74u);
  // The number is read back from the right, so brackets in the name do not mislead.
  EXPECT_EQ(worker_number(w), "0106");
  // The name field here is only 15 wide and holds a four-digit decoy in brackets. An offset
  // counted from the left, or a search for the first bracket, would give the wrong number; only
  // the tail has its usual width.
  EXPECT_EQ(worker_number("Dep-0001  X(1234)Y_______(0101) Prd-W  Hrly-Pay (.........)"), "0101");

  payroll::Company co;
  // The index in dpay is the kind's number, while the list counts from 0, so this name turns up in
  // kinds[2]. An entry is 5 characters of number and 15 of description.
  co.dpay[3] = "BONUS";
  co.usetips = true;
  std::vector<PayKind> kinds = pay_kinds(co);
  ASSERT_EQ(kinds.size(), 17u);  // no meals
  EXPECT_EQ(kinds[0].entry, "(01) Regular Pay    ");
  EXPECT_EQ(kinds[2].entry, "(03) BONUS          ");
  for (const PayKind& k : kinds) EXPECT_EQ(k.entry.size(), 20u) << k.entry;
  EXPECT_EQ(kinds.back().entry, "(18) Charge Tips    ");
  // Kinds are looked up by their two digits, not by position: without 11 the later ones move up a
  // place. A missing kind gives a null pointer, so callers must test before they dereference.
  EXPECT_EQ(find_kind(kinds, "11"), nullptr);
  EXPECT_TRUE(find_kind(kinds, "10")->amount_only);
  EXPECT_EQ(kind_of_entry("(16) Double Time    "), "16");
  // The description keeps its trailing blanks, all 15 characters.
  EXPECT_EQ(kind_description("(16) Double Time    "), "Double Time    ");
  co.usetips = false;
  co.usemeals = true;
  // Against the 17 above, meals add one kind and three go with the tips: 17 + 1 - 3 = 15.
  EXPECT_EQ(pay_kinds(co).size(), 15u);

  EXPECT_EQ(job_entry(5, "Wholesale Delivery"), "(0005) Wholesale Delivery");
  EXPECT_EQ(job_of_entry("(0005) Wholesale Delivery"), 5);
  // A number padded with blanks is read as well as one padded with zeros; letters give a result
  // that tests false.
  EXPECT_EQ(job_of_entry("(   7) x"), 7);
  EXPECT_FALSE(job_of_entry("(abcd) x"));
}

TEST(JobLists, TheEmployeesDefaultsForThePageScripts) {
  payroll::Employee e;
  e.payrate = d("15.5");
  e.payrate_n[3] = d("20");
  e.tips = d("4.25");
  e.hours_n[1] = d("40");
  e.hrs_oth = d("2.5");
  const std::string r = rates_text(e);
  // The regular rate takes 9 characters with three decimals, then kinds 02 to 16 take 7 each with
  // two. Kind k starts at 9 + (k - 2) x 7, so kind 10 is at 65.
  EXPECT_EQ(r.size(), 9u + 15 * 7);
  EXPECT_EQ(r.substr(0, 9), "   15.500");
  EXPECT_EQ(r.substr(9, 7), "  23.25");           // overtime 1.5 x
  EXPECT_EQ(r.substr(16, 7), "  20.00");          // kind 03
  EXPECT_EQ(r.substr(9 + 8 * 7, 7), "   4.25");   // kind 10, tips
  EXPECT_EQ(r.substr(9 + 14 * 7, 7), "  31.00");  // kind 16, double time
  // A salaried employee gets no overtime rate, but the hours below are still written.
  e.paytype = "S";
  EXPECT_EQ(rates_text(e).substr(9, 7), "   0.00");
  const std::string u = units_text(e);
  // Sixteen fields of 10, counted from kind 01, so the other hours of kind 09 start at 80. The
  // last field reads 1.00 although nothing was set for it.
  EXPECT_EQ(u.size(), 16u * 10);
  EXPECT_EQ(u.substr(0, 10), "     40.00");
  EXPECT_EQ(u.substr(80, 10), "      2.50");
  EXPECT_EQ(u.substr(150, 10), "      1.00");
}

TEST(JobLines, UnitsAndRateAreKeptOnlyWhenTheyMakeTheGross) {
  // The product is rounded to cents before it is compared: 3 x 10.005 = 30.015 becomes 30.02 and
  // matches. Negative units may match too, but zero units and rate never explain a gross of 400.
  struct Case {
    const char *units, *rate, *gross;
    bool kept;
  } cases[] = {
      {"8", "15.50", "124.00", true}, {"8", "15.50", "130.00", false}, {"3", "10.005", "30.02", true},
      {"0", "0", "400.00", false},    {"1.5", "20", "30", true},       {"-2", "15", "-30.00", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(units_and_rate_kept(d(c.units), d(c.rate), d(c.gross)), c.kept) << c.units << " x " << c.rate;
}

TEST(JobLines, WhichPostedLinesAreWrittenAndHow) {
  payroll::Company co;
  co.usetips = true;
  const std::vector<PayKind> kinds = pay_kinds(co);
  const std::vector<Job> jobs = {{1, "Main Street Store", "(0001) Main Street Store"}};
  // Fills both the raw texts and the numbers read from them, as a posted line carries them; the
  // text is what a fault message quotes.
  auto line = [](const char* kind, const char* units, const char* rate, const char* gross,
                 const char* job = "(0001) Main Street Store") {
    PostedLine p;
    p.kind_entry = kind;
    p.job_entry = job;
    p.units_text = units;
    p.rate_text = rate;
    p.gross_text = gross;
    p.units = payroll::posted_number(units);
    p.rate = payroll::posted_number(rate);
    p.gross = payroll::posted_number(gross);
    return p;
  };
  // The cases also fix which fault wins. Text that is no number outranks a blank kind and job, and
  // a blank kind or job counts as Empty, not as unknown. A zero gross is Empty even with 40 x
  // 30.25 beside it. Blanks around a number and a thousands comma are accepted, an exponent is
  // not. Amount-only kinds drop units and rate, and tips copy their gross into the tips field.
  struct Case {
    PostedLine posted;
    LineFault fault;
    const char *units = "", *rate = "", *gross = "", *tips = "";
  } cases[] = {
      {line("(01) Regular Pay    ", "8", "15.50", "124.00"), LineFault::None, "8", "15.50", "124.00", "0"},
      {line("(01) Regular Pay    ", "8", "15.50", "130.00"), LineFault::None, "0", "0", "130.00", "0"},
      {line("(01) Regular Pay    ", "1000", "1", "1000"), LineFault::Units1000},
      {line("(01) Regular Pay    ", "999.99", "1", "999.99"), LineFault::None, "999.99", "1", "999.99", "0"},
      {line("(10) Tips           ", "3", "4", "25.00"), LineFault::None, "0", "0", "25.00", "25.00"},
      {line("(15) Non-Cash Fringe", "1", "1", "12.50"), LineFault::None, "0", "0", "12.50", "0"},
      {line("(01) Regular Pay    ", "40", "30.25", "0.00"), LineFault::Empty},
      {line("(01) Regular Pay    ", "8", "15.50", "124.00", ""), LineFault::Empty},
      {line("", "8", "15.50", "124.00"), LineFault::Empty},
      {line("(11) Meals          ", "0", "0", "5"), LineFault::UnknownKind},
      {line("(01) Regular Pay    ", "8", "15.50", "124.00", "(0009) Elsewhere"), LineFault::UnknownJob},
      {line("(01) Regular Pay    ", "8", "1000000", "8000000.00"), LineFault::TooWide},
      {line("(09) Other Pay      ", "0", "0", "123456789.00"), LineFault::TooWide},
      {line("(01) Regular Pay    ", "1e2", "15.50", "124.00"), LineFault::NotANumber},
      {line("(01) Regular Pay    ", "8", "15.50", "12.345.6"), LineFault::NotANumber},
      {line("", "", "", "abc", ""), LineFault::NotANumber},  // not a blank line
      {line("(01) Regular Pay    ", " 8 ", "1,015.50", " "), LineFault::Empty},
  };
  for (const Case& c : cases) {
    LineVerdict v = judge_line(c.posted, kinds, jobs);
    EXPECT_EQ(v.fault, c.fault) << c.posted.kind_entry << " " << c.posted.gross.to_string();
    // A refused line is checked for its fault alone, so the expected amounts of those cases may
    // stay blank.
    if (c.fault != LineFault::None) continue;
    EXPECT_EQ(v.values.units, d(c.units));
    EXPECT_EQ(v.values.rate, d(c.rate));
    EXPECT_EQ(v.values.gross, d(c.gross));
    EXPECT_EQ(v.values.tips, d(c.tips));
    EXPECT_EQ(v.values.jobdesc, "Main Street Store");
  }
  // The saved description is cut to 10 characters, shorter than the 15 of the list.
  EXPECT_EQ(judge_line(cases[0].posted, kinds, jobs).values.paydescr, "Regular Pa");
  // The message names the field and quotes its text without the outer blanks.
  EXPECT_EQ(judge_line(line("(01) Regular Pay    ", "8", " 1.5.0 ", "12"), kinds, jobs).field,
            "rate \"1.5.0\"");
}

TEST(JobLines, TheStandingDeductionOfANewPayrollRow) {
  // What is taken is the smaller of the amount and the room left under the limit: 500 - 480 = 20.
  // Past the limit it is 0, not negative. A limit of 0 means no limit, and a blank method takes
  // nothing.
  struct Case {
    const char *amount, *limit, *to_date;
    char method;
    const char* want;
  } cases[] = {
      {"50", "500", "480", 'A', "20"}, {"50", "500", "510", 'A', "0"}, {"50", "500", "500", 'A', "0"},
      {"50", "0", "9999", 'A', "50"},  {"50", "500", "480", ' ', "0"}, {"50", "500", "450", 'P', "50"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(payroll::DED_LIMIT(d(c.amount), d(c.limit), d(c.to_date), c.method), d(c.want))
        << c.amount << " " << c.limit << " " << c.to_date << " '" << c.method << "'";

  // The same figures as the first case above, now through the whole row: the deduction of 50 must
  // come out as 20.
  payroll::Employee e;
  e.found = true;
  e.emp_no = "0101";
  e.name = "BAKER, MARY";
  e.paytype = "S";
  e.payrate = d("2000");
  e.hours_n[1] = d("2");
  e.ded[1] = d("50");
  e.lmt[1] = d("500");
  e.tdate[1] = d("480");
  e.pcntof = "A";
  JobState s;
  s.paydate = "01/22/26";
  payroll::Paycheck p = job_payroll_row(e, s);
  EXPECT_EQ(p.ded[1], d("20"));
  EXPECT_EQ(p.regpay, d("4000"));  // PAYRATE x HOURS1, salaried or not
  EXPECT_EQ(p.salary, Decimal());
  EXPECT_EQ(p.date, "01/22/26");
}

TEST(JobDefinitions, NewJobNumbers) {
  // The next number is the highest plus one, and the gap at 3 stays open. Only when 9999 is taken,
  // and four digits leave no room above, is the lowest gap used.
  EXPECT_EQ(new_job_number({{1, "a"}, {2, "b"}, {5, "c"}}), 6);
  EXPECT_EQ(new_job_number({{1, "a"}, {2, "b"}, {4, "c"}, {9999, "z"}}), 3);
  EXPECT_EQ(new_job_number({}), 1);
  framework::FieldList f;
  const std::string long_text(40, 'x');
  // Of the five rows, 0, 10000 and -3 are outside 1 to 9999 and are dropped. The rest close up in
  // order, so row 5 becomes e[1], with its description cut from 40 characters to 30.
  for (auto [k, v] : std::vector<std::pair<const char*, const char*>>{{"jlines", "5"},
                                                                      {"JCode1", "7"},
                                                                      {"JDesc1", "Seven"},
                                                                      {"JCode2", "0"},
                                                                      {"JCode3", "10000"},
                                                                      {"JCode4", "-3"},
                                                                      {"JCode5", "12"},
                                                                      {"JDesc5", long_text.c_str()}})
    f.add(k, v);
  std::vector<JobEntry> e = posted_jobs(f);
  ASSERT_EQ(e.size(), 2u);
  EXPECT_EQ(e[0].number, 7);
  EXPECT_EQ(e[1].description.size(), 30u);
}

}  // namespace
}  // namespace jobs
