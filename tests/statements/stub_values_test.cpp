// The texts of a pay stub, rule by rule, on records made in memory (stub_fixture.h).
#include "statements/stub_values.h"

#include <gtest/gtest.h>

#include "framework/text.h"
#include "tests/statements/stub_fixture.h"

namespace statements {
namespace {

using test::at;
using test::D;
using test::earnings_row;
using test::StubFixture;
using test::tax_row;
using Strings = std::vector<std::string>;

// A number text right-aligned in 12, as a cell or a year cell shows it.
std::string r12(const std::string& s) { return framework::padl(s, 12); }
// Strips the trailing padding, so that an expectation wrapped in this checks the words only. Where
// the padded width is itself the rule, the tests compare the raw text instead.
std::string rt(std::string_view s) { return std::string(framework::trim_right(s)); }
std::string blanks(size_t n) { return std::string(n, ' '); }

// The blocks lie one after the other, and the last digit of an L or R name is the column. An L
// field is at 11 + (row - 1) * 4 + column - 1, so L91 is at 43; an R field is at 101 + (row - 1) *
// 3 + column - 1, so R513 is at 101 + 150 + 2 = 253. With 19 rows of earnings and 51 of taxes the
// fields end at V17, index 270.
TEST(StubFields, TwoHundredSeventyOneCharacterFieldsInBlocks) {
  const engine::Layout& f = stub_fields();
  // Stops the test on a wrong count, because the loop below uses the expected positions as
  // subscripts.
  ASSERT_EQ(f.size(), 271u);
  for (const auto& field : f) EXPECT_EQ(field.type, 'C') << field.name;
  struct Case {
    const char* name;
    int index, len;
  } cases[] = {
      {"TOPRIGHT", 0, 40}, {"TITLE", 1, 50},  {"ADDR", 2, 25},   {"ADDR1", 3, 30},   {"NAME", 4, 30},
      {"SSN", 5, 13},      {"DEPT", 6, 9},    {"STATUS", 7, 4},  {"PRD_END", 8, 20}, {"DATE", 9, 12},
      {"CHECK", 10, 12},   {"L11", 11, 12},   {"L14", 14, 12},   {"L21", 15, 12},    {"L81", 39, 12},
      {"L91", 43, 17},     {"L92", 44, 12},   {"L161", 71, 17},  {"L171", 75, 12},   {"L194", 86, 12},
      {"M11", 87, 14},     {"M24", 94, 14},   {"B1", 95, 42},    {"B6", 100, 42},    {"R11", 101, 12},
      {"R41", 110, 12},    {"R51", 113, 22},  {"R81", 122, 22},  {"R91", 125, 12},   {"R101", 128, 25},
      {"R451", 233, 25},   {"R461", 236, 12}, {"R471", 239, 25}, {"R511", 251, 25},  {"R513", 253, 12},
      {"V1", 254, 100},    {"V2", 255, 150},  {"V17", 270, 100},
  };
  // The width of a description depends on its row, not only on its block: column 1 of the taxes is
  // 12 wide in rows 4, 9 and 46 but 22 in rows 5 and 8 and 25 in rows 10, 45 and 47. The later
  // tests that expect cut descriptions rest on these widths.
  for (const Case& c : cases) {
    EXPECT_EQ(stub_field_index(c.name), c.index) << c.name;
    EXPECT_EQ(f[static_cast<size_t>(c.index)].len, c.len) << c.name;
  }
  // The lookup ignores case. A name outside the blocks gives -1, as here for a row 20 of the
  // earnings, so a caller must check the result before using it as a subscript.
  EXPECT_EQ(stub_field_index("r513"), 253);
  EXPECT_EQ(stub_field_index("L201"), -1);
}

// The title comes from the company's TITLE, not its longer NAME, and the zip code is cut to its
// first five characters. Of the social security number only the last four digits show.
TEST(StubHeader, CompanyPaycheckAndMaskedNumber) {
  StubFixture f;
  StubValues v = f.values();
  EXPECT_EQ(at(v, "TOPRIGHT"), "Earnings Statement");
  EXPECT_EQ(at(v, "TITLE"), "ABC Restaurants");
  EXPECT_EQ(at(v, "ADDR"), "100 Main Street");
  EXPECT_EQ(at(v, "ADDR1"), "Sacramento  CA  95814");
  EXPECT_EQ(at(v, "NAME"), "SMITH, JOHN");
  EXPECT_EQ(at(v, "SSN"), "XXX-XX-6789");
  EXPECT_EQ(at(v, "DEPT"), "   1");
  EXPECT_EQ(at(v, "STATUS"), "S-01");
  EXPECT_EQ(at(v, "PRD_END"), "01/01/26 - 01/07/26");
  EXPECT_EQ(at(v, "DATE"), "01/09/26");
  EXPECT_EQ(at(v, "CHECK"), "1234  ");

  // Longer than the field: cut on the right. No master record (a blank one): no digits.
  f.company["ADDR"] = "1234 Long Boulevard Suite 500";
  // Clearing the map leaves a master row with no values set. The fixed parts of the texts, the X
  // mask and the hyphen of the status, must then still appear around blanks.
  f.employee.clear();
  v = f.values();
  EXPECT_EQ(at(v, "ADDR"), "1234 Long Boulevard Suite");
  EXPECT_EQ(at(v, "SSN"), "XXX-XX-    ");
  EXPECT_EQ(at(v, "STATUS"), " -  ");
}

TEST(StubEarnings, RegularPayOnlyFillsOneRow) {
  StubFixture f;
  StubValues v = f.values();
  // Hours and amounts show two decimals and the rate three, so a stored 15.5 becomes 15.500.
  EXPECT_EQ(earnings_row(v, 1), (Strings{"REGULAR", r12("40.00"), r12("15.500"), r12("620.00")}));
  // An unused cell holds one blank, never an empty string; EveryTextFitsItsFieldAndNoneIsEmpty
  // checks the same for the whole stub.
  for (int row = 2; row <= 19; ++row) EXPECT_EQ(earnings_row(v, row), (Strings{" ", " ", " ", " "})) << row;
}

// Each case adds one kind of pay to the regular pay of the fixture, so the new kind has to land in
// row 2. The formats differ by kind: the holiday rate has two decimals, sick hours have three, and
// the earned income credit is stored positive but shown negative. SICKHRS serves both sick rows;
// the amount in SICK or TAXSICK decides which one appears.
TEST(StubEarnings, EachKindOfPayItsRowAndFormats) {
  struct Case {
    test::Fields set;
    Strings row2;
  } cases[] = {
      {{{"HRSOT", D("2")}, {"OTRATE", D("23.25")}, {"OTPAY", D("46.5")}},
       {"OVERTIME", r12("2.00"), r12("23.250"), r12("46.50")}},
      {{{"HRSDT", D("1")}, {"DTRATE", D("31")}, {"DTPAY", D("31")}},
       {"DBL TIME", r12("1.00"), r12("31.000"), r12("31.00")}},
      {{{"CASH_TIPS", D("12.5")}}, {"CASH TIPS", " ", " ", r12("12.50")}},
      {{{"CHRG_TIPS", D("20")}}, {"CHARGE TIPS", " ", " ", r12("20.00")}},
      {{{"MEALS", D("5")}}, {"MEALS", " ", " ", r12("5.00")}},
      {{{"HOLHRS", D("8")}, {"HOLRATE", D("15.5")}, {"HOLPAY", D("124")}},
       {"HOLIDAY", r12("8.00"), r12("15.50"), r12("124.00")}},
      {{{"SICKHRS", D("4")}, {"SICKRATE", D("15.5")}, {"SICK", D("62")}},
       {"SICK", r12("4.000"), r12("15.500"), r12("62.00")}},
      {{{"VACHRS", D("8")}, {"VACRATE", D("15.5")}, {"VAC", D("124")}},
       {"VACATION", r12("8.00"), r12("15.500"), r12("124.00")}},
      // The description padded to 17 and then cut to the 12 of row 2.
      {{{"COMMENT", "REFERRAL"}, {"UNITS_OTH", D("1")}, {"RATE_OTH", D("50")}, {"OTHER", D("50")}},
       {"REFERRAL    ", r12("1.00"), r12("50.000"), r12("50.00")}},
      {{{"UNITS3", D("1")}, {"RATE3", D("100")}, {"PAY3", D("100")}},
       {"BONUS       ", r12("1.00"), r12("100.000"), r12("100.00")}},
      {{{"NONCASH", D("25")}}, {"Non-Cash", " ", " ", "    25.00   "}},
      {{{"SICKHRS", D("2")}, {"TXSICKRATE", D("15.5")}, {"TAXSICK", D("31")}},
       {"SICK TAXABLE", r12("2.000"), r12("15.500"), r12("31.00")}},
      {{{"EIC", D("10.5")}}, {"EIC", " ", " ", "  -10.50    "}},
  };
  for (const Case& c : cases) {
    StubFixture f;
    // Set for every case on purpose: a pay name without an amount in PAY3 must not open a row.
    f.company["DPAY3"] = "BONUS";
    for (const auto& [k, val] : c.set) f.paycheck[k] = val;
    StubValues v = f.values();
    EXPECT_EQ(earnings_row(v, 2), c.row2) << c.row2[0];
    // A blank row 3 proves that the case opened one row and no more.
    EXPECT_EQ(earnings_row(v, 3), (Strings{" ", " ", " ", " "})) << c.row2[0];
  }
}

TEST(StubEarnings, AllNineteenKindsInOrderWithWideDescriptionsInTheMiddleRows) {
  StubFixture f;
  const char* dpay[] = {"BONUS", "COMMISSION", "PIECE", "MILEAGE", "STIPEND", "AWARD"};
  // The company's DPAY3 to DPAY8 name the paycheck's PAY3 to PAY8, hence the shift by 3 into the
  // array of names.
  for (int i = 3; i <= 8; ++i) {
    std::string k = std::to_string(i);
    f.company["DPAY" + k] = dpay[i - 3];
    f.paycheck["PAY" + k] = D("10");
  }
  // Only amounts are set, without hours or rates, and that is enough to open a row. These 12
  // kinds, the six named ones above and the regular pay make the 19 rows of the block.
  for (const char* field : {"OTPAY", "DTPAY", "CASH_TIPS", "CHRG_TIPS", "MEALS", "HOLPAY", "SICK", "VAC",
                            "OTHER", "NONCASH", "TAXSICK", "EIC"})
    f.paycheck[field] = D("1");
  // The row of OTHER has no fixed name; its description is taken from the paycheck's COMMENT.
  f.paycheck["COMMENT"] = "REFERRAL";
  StubValues v = f.values();
  const char* expected[] = {"REGULAR", "OVERTIME",   "DBL TIME",     "CASH TIPS", "CHARGE TIPS",
                            "MEALS",   "HOLIDAY",    "SICK",         "VACATION",  "REFERRAL",
                            "BONUS",   "COMMISSION", "PIECE",        "MILEAGE",   "STIPEND",
                            "AWARD",   "Non-Cash",   "SICK TAXABLE", "EIC"};
  // The order of the rows is fixed by kind, so taxable sick pay comes near the end and not beside
  // SICK. Descriptions are compared without padding because their widths differ from row to row.
  for (int row = 1; row <= 19; ++row)
    EXPECT_EQ(rt(at(v, "L" + std::to_string(row) + "1")), expected[row - 1]);
  // Rows 9 to 16 keep descriptions of 17.
  EXPECT_EQ(at(v, "L101"), "REFERRAL         ");
  EXPECT_EQ(at(v, "L121"), "COMMISSION       ");
}

// The fixture's master record has 1860 in both YTDGROSS and YFWSAL, which selects the one-line
// form: year-to-date gross, gross, deductions and net in M11 to M14, with the second line blank.
TEST(StubSummary, OneLineWhenGrossAndFederalWagesAgree) {
  struct Case {
    const char *dirpay, *netpay, *manual;
    const char *deductions, *net;
  } cases[] = {
      {"0", "498.17", "0", "121.83", "498.17"},  // a check: FWSAL - NETPAY - MANUALPAY
      {"400", "100", "0", "120.00", "500.00"},   // deposit and check: FWSAL - DIRPAY - MANUALPAY - NETPAY
      {"400", "0", "0", "220.00", "400.00"},     // deposit only: FWSAL - DIRPAY - MANUALPAY
      {"400", "-5", "0", "220.00", "395.00"},    // a net below 0 is not taken off
      {"0", "0", "500", "120.00", "500.00"},     // a hand-written check: its amount is the net
  };
  // For the first case the deductions are 620 - 498.17 - 0 = 121.83. With a deposit of 400 and a
  // net of -5 they stay at 620 - 400 = 220, while the net shown is 400 - 5 = 395, so in that case
  // the two do not add up to the gross.
  for (const Case& c : cases) {
    StubFixture f;
    f.paycheck["DIRPAY"] = D(c.dirpay);
    f.paycheck["NETPAY"] = D(c.netpay);
    f.paycheck["MANUALPAY"] = D(c.manual);
    StubValues v = f.values();
    // The year to date is added up from the history: two earlier paychecks and this one, 3 * 620 =
    // 1860.
    EXPECT_EQ(at(v, "M11"), framework::padr("1860.00", 14));
    EXPECT_EQ(at(v, "M12"), framework::padr("620.00", 14));
    EXPECT_EQ(at(v, "M13"), framework::padr(c.deductions, 14)) << c.dirpay << " " << c.netpay;
    EXPECT_EQ(at(v, "M14"), framework::padr(c.net, 14)) << c.dirpay << " " << c.netpay;
    for (const char* m : {"M21", "M22", "M23", "M24"}) EXPECT_EQ(at(v, m), " ") << m;
  }
}

// Once the master's two year-to-date figures differ, the summary takes two lines, gross above and
// taxable below. Deductions marked as memo by the company's TYPE fields are taken off the gross
// line only.
TEST(StubSummary, GrossAndTaxableLinesWithoutMemoDeductions) {
  struct Case {
    const char *dirpay, *netpay;
    const char* deductions;
  } cases[] = {
      {"0", "498.17", "111.83"},  // G - NETPAY - MANUALPAY
      {"400", "0", "210.00"},     // G - DIRPAY - MANUALPAY
      {"400", "-5", "215.00"},    // G - DIRPAY - MANUALPAY - NETPAY: any net but 0 is taken off
      {"400", "98.17", "111.83"},
  };
  for (const Case& c : cases) {
    StubFixture f;
    f.employee["YFWSAL"] = D("1800");  // a pre-tax deduction: year-to-date gross and wages differ
    // Type M makes deduction 2 a memo. The gross becomes 620 - 10 = 610, the G of the formulas
    // above, and the year to date 1860 - 30 = 1830, where the 30 is the master's YTDDED2.
    f.company["TYPE2"] = "M";
    f.paycheck["DED2"] = D("10");
    f.employee["YTDDED2"] = D("30");
    f.paycheck["DIRPAY"] = D(c.dirpay);
    f.paycheck["NETPAY"] = D(c.netpay);
    StubValues v = f.values();
    // "Gross " and the number padded to 12 make 18; the field keeps 14.
    EXPECT_EQ(at(v, "M11"), "Gross 1830.00 ");
    EXPECT_EQ(at(v, "M12"), "Gross 610.00  ");
    // In this form the deductions move down to M23 and the first line keeps its last two cells
    // blank.
    EXPECT_EQ(at(v, "M13"), " ");
    EXPECT_EQ(at(v, "M14"), " ");
    // Taxable wages of the year come from the history, 3 * 620, and not from the master's YFWSAL
    // of 1800, which only selects the form.
    EXPECT_EQ(at(v, "M21"), "Taxbl 1860.00 ");
    EXPECT_EQ(at(v, "M22"), "Taxbl 620.00  ");
    EXPECT_EQ(at(v, "M23"), framework::padr(c.deductions, 14)) << c.dirpay << " " << c.netpay;
  }
  StubFixture f;
  f.employee["YFWSAL"] = D("1");
  f.paycheck["GROSS"] = D("123456.78");
  EXPECT_EQ(at(f.values(), "M12"), "Gross 123456.7");
}

// Three pairs of lines compete for B1 to B6: the bureau's MISC, the company's MSG and the
// additional taxes. A pair that is left out lets the next one move up. The first two pairs depend
// on their first line, but the third appears when either of its lines has text, so a state amount
// alone leaves a blank line above it. With REGIONLEVY at MD the state line is not printed.
TEST(StubMessages, PairsMoveUpAndTheThirdNeedsEitherLine) {
  struct Case {
    const char *misc1, *msg1, *usadd, *stadd, *levy;
    Strings lines;
  } cases[] = {
      {"Call us.",
       "Thanks.",
       "10",
       "5",
       "CA",
       {"Call us.", "Direct deposit is available.", "Thanks.", "Second line.",
        "Additional Fed Tax withheld   $  10.00", "Additional State Tax withheld $   5.00"}},
      // An empty first line hides its second line too.
      {"", "Thanks.", "0", "0", "CA", {"Thanks.", "Second line.", " ", " ", " ", " "}},
      {"", "", "0", "5", "CA", {" ", "Additional State Tax withheld $   5.00", " ", " ", " ", " "}},
      {"", "", "0", "5", "MD", {" ", " ", " ", " ", " ", " "}},
      {"", "", "10", "5", "MD", {"Additional Fed Tax withheld   $  10.00", " ", " ", " ", " ", " "}},
  };
  for (const Case& c : cases) {
    StubFixture f;
    f.program["MISC1"] = c.misc1;
    f.company["MSG1"] = c.msg1;
    f.company["MSG2"] = "Second line.";
    f.employee["USADD"] = D(c.usadd);
    f.employee["STADD"] = D(c.stadd);
    f.employee["REGIONLEVY"] = c.levy;
    StubValues v = f.values();
    Strings got;
    for (int i = 1; i <= 6; ++i) got.push_back(rt(at(v, "B" + std::to_string(i))));
    // Trimming turns a blank line into an empty string; putting one blank back lets the expected
    // lists use the same blank as the stub.
    for (std::string& s : got)
      if (s.empty()) s = " ";
    EXPECT_EQ(got, c.lines) << c.misc1 << "|" << c.msg1 << "|" << c.usadd << "|" << c.stadd << "|" << c.levy;
  }
  StubFixture f;
  f.program["MISC1"] = std::string(60, 'x');
  EXPECT_EQ(at(f.values(), "B1"), std::string(42, 'x'));
}

// FICA, federal tax and Medicare hold rows 1 to 3, so the first optional row is row 4. Each
// year-to-date figure is the sum of three equal paychecks, such as 3 * 38.44 = 115.32.
TEST(StubTaxes, ThreeRowsAlwaysThenTheYearToDate) {
  StubFixture f;
  StubValues v = f.values();
  EXPECT_EQ(tax_row(v, 1), (Strings{"FICA TAX", r12("38.44"), r12("115.32")}));
  EXPECT_EQ(tax_row(v, 2), (Strings{"FED TAX", r12("74.40"), r12("223.20")}));
  EXPECT_EQ(tax_row(v, 3), (Strings{"MEDI-CARE", r12("8.99"), r12("26.97")}));
  for (int row = 4; row <= 51; ++row) EXPECT_EQ(tax_row(v, row), (Strings{" ", " ", " "})) << row;
}

// A row opens when either the paycheck's amount or the master's year-to-date field is set, yet the
// year column is added up from the history. That is why a master with YTDSTWH of 40 and no such
// tax in the history opens a row of zeros. The direct deposit row has no year figure.
TEST(StubTaxes, EachRowByThePaycheckOrTheMastersYearToDate) {
  struct Case {
    test::Fields paycheck, employee;
    Strings row4;
  } cases[] = {
      {{{"ST_WH", D("20")}}, {}, {"STATE TAX", r12("20.00"), r12("20.00")}},
      {{}, {{"YTDSTWH", D("40")}}, {"STATE TAX", r12("0.00"), r12("0.00")}},
      {{{"TIPS", D("30")}}, {}, {"TOTAL TIPS", r12("30.00"), r12("30.00")}},
      {{}, {{"YTDMEALS", D("3")}}, {"MEALS", r12("0.00"), r12("0.00")}},
      {{}, {{"NONCASH", D("5")}}, {"NON-CASH", r12("0.00"), r12("0.00")}},
      {{{"SDI", D("6.2")}}, {}, {"W/C TAX", r12("6.20"), r12("6.20")}},
      {{{"SUI_WH", D("3")}}, {}, {"SUI TAX", r12("3.00"), r12("3.00")}},
      {{{"LOC1_WH", D("2")}}, {}, {"CA SACTO", r12("2.00"), r12("2.00")}},
      {{}, {{"YTDLC2WH", D("2")}}, {" ", r12("0.00"), r12("0.00")}},
      {{{"DED1", D("15")}}, {}, {"MEDICAL     ", r12("15.00"), r12("15.00")}},
      // Row 4 is 12 wide: the description is cut.
      {{{"FICADUE", D("1")}}, {}, {"UNCOLLECTED ", r12("1.00"), r12("1.00")}},
      {{{"DIRPAY", D("498.17")}, {"NETPAY", D("0")}}, {}, {"DIRECT DEPOS", r12("498.17"), " "}},
  };
  for (const Case& c : cases) {
    StubFixture f;
    f.company["S_STAFFGAT"] = "SACTO";
    f.company["DNAME1"] = "MEDICAL";
    for (const auto& [k, val] : c.paycheck) f.paycheck[k] = val;
    for (const auto& [k, val] : c.employee) f.employee[k] = val;
    StubValues v = f.values();
    EXPECT_EQ(tax_row(v, 4), c.row4) << c.row4[0];
    // One amount must open one row only.
    EXPECT_EQ(tax_row(v, 5), (Strings{" ", " ", " "})) << c.row4[0];
  }
}

// The rows of the states table go with the numbered taxes by position: the first, NV, with ST_WH2
// and the second, AZ, with ST_WH3.
TEST(StubTaxes, OtherStatesOnlyForAMultistateCompany) {
  StubFixture f;
  f.states = {{{"STATE", "NV"}}, {{"STATE", "AZ"}, {"LOC1ID", "PHX-0042"}}};
  f.paycheck["ST_WH"] = D("20");
  f.paycheck["ST_WH2"] = D("5");
  f.paycheck["ST_WH3"] = D("7");
  f.paycheck["ST_WH4"] = D("3");  // no fourth state: no code
  f.paycheck["LOC1_WH"] = D("2");
  f.company["S_STAFFGAT"] = "SACTO";
  // The company is not yet multistate, so the other states' taxes are skipped and the local tax
  // follows the main state's directly in row 5.
  StubValues single = f.values();
  EXPECT_EQ(rt(at(single, "R41")), "STATE TAX");
  EXPECT_EQ(rt(at(single, "R51")), "AZ-PHX-0042");  // the states table names the local tax
  EXPECT_EQ(at(single, "R61"), " ");

  // The same paycheck now gives rows 5 to 7 to the other states, and the local tax moves down to
  // row 8.
  f.company["MULTISTAT"] = true;
  StubValues multi = f.values();
  EXPECT_EQ(at(multi, "R51"), "NV  STATE TAX   ");
  EXPECT_EQ(tax_row(multi, 6), (Strings{"AZ  STATE TAX   ", r12("7.00"), r12("7.00")}));
  EXPECT_EQ(at(multi, "R71"), "  STATE TAX     ");
  EXPECT_EQ(rt(at(multi, "R81")), "AZ-PHX-0042");

  // Without the main state's row the first other state lands in the 12 of row 4.
  f.paycheck["ST_WH"] = D("0");
  EXPECT_EQ(at(f.values(), "R41"), "NV  STATE TA");
}

// Method A prints a heading and one line for each kind of hours; methods H and P print one shared
// heading and three lines for each kind.
TEST(StubTaxes, AccrualsOfBothMethods) {
  StubFixture f;
  f.employee["PRTVSSTUB"] = true;
  f.employee["PRT_VAC_T"] = "A";
  f.employee["PRT_SIC_T"] = "A";
  f.employee["VACPRIOR"] = D("16");
  f.employee["VAC_ACR_RT"] = D("80");
  f.employee["VACHRS"] = D("8");
  f.employee["SICKPRIOR"] = D("8");
  f.employee["SIC_ACR_RT"] = D("24");
  f.employee["SICKHRS"] = D("4");
  f.paycheck["VACHRS"] = D("8");
  StubValues v = f.values();
  EXPECT_EQ(tax_row(v, 4), (Strings{" ", "    USED", "    AVAIL"}));
  // Available is the prior balance plus the yearly accrual less the hours used: 16 + 80 - 8 = 88
  // for vacation, and 8 + 24 - 4 = 28 for sick hours below.
  EXPECT_EQ(tax_row(v, 5), (Strings{"Vac Hours", r12("8.00"), r12("88.00")}));
  EXPECT_EQ(tax_row(v, 6), (Strings{" ", "    USED", "    AVAIL"}));
  EXPECT_EQ(tax_row(v, 7), (Strings{"Sick Hours", r12("4.00"), r12("28.00")}));

  f.employee["PRT_VAC_T"] = "H";
  f.employee["PRT_SIC_T"] = "P";
  f.employee["ACC_VACHRS"] = D("30.8");
  f.employee["ACC_SICHRS"] = D("12");
  f.paycheck["VACHRS"] = D("4");
  f.paycheck["ACC_VACHRS"] = D("3.08");
  f.paycheck["SICKHRS"] = D("2");
  f.paycheck["ACC_SICHRS"] = D("1.5");
  v = f.values();
  EXPECT_EQ(tax_row(v, 4), (Strings{"== Accruals ", "========", "========"}));  // row 4 is 12 wide
  EXPECT_EQ(tax_row(v, 5), (Strings{"Accrued Vac Hours", r12("3.08"), r12("38.80")}));
  // The first figure is the paycheck's, the second the master's VACHRS, still 8 from the first
  // half of the test.
  EXPECT_EQ(tax_row(v, 6), (Strings{"Used Vac Hours", r12("4.00"), r12("8.00")}));
  EXPECT_EQ(tax_row(v, 7), (Strings{"Avail Vac Hours", " ", r12("34.80")}));
  EXPECT_EQ(tax_row(v, 8), (Strings{"Accrued Sick Hours", r12("1.50"), r12("18.00")}));
  EXPECT_EQ(tax_row(v, 9), (Strings{"Used Sick Ho", r12("2.00"), r12("4.00")}));  // row 9 is 12 wide
  EXPECT_EQ(tax_row(v, 10), (Strings{"Avail Sick Hours", " ", r12("16.00")}));

  // The switch on the master record hides the accruals although their methods and hours are still
  // set.
  f.employee["PRTVSSTUB"] = false;
  EXPECT_EQ(at(f.values(), "R41"), " ");
}

// Fills every optional tax row at once. The three fixed rows, five state taxes, tips, meals,
// non-cash, five SDI and five SUI rows make 21; two local taxes reach 23, 18 deductions 41,
// uncollected FICA and the deposit 43, and the seven accrual lines end at row 50.
TEST(StubTaxes, FiftyRowsAtMostAndTheLastRowStaysBlank) {
  StubFixture f;
  f.company["MULTISTAT"] = true;
  f.company["S_STAFFGAT"] = "SACTO";
  f.company["S_LOCAL2"] = "YOLO";
  f.states = {{{"STATE", "NV"}}, {{"STATE", "AZ"}}, {{"STATE", "OR"}}, {{"STATE", "WA"}}};
  for (const char* field :
       {"ST_WH", "TIPS", "MEALS", "NONCASH", "SDI", "SUI_WH", "LOC1_WH", "LOC2_WH", "FICADUE", "DIRPAY"})
    f.paycheck[field] = D("1");
  // The numbered fields 2 to 5 need the four rows of the states table above; the unnumbered field
  // of each family belongs to the main state.
  for (int k = 2; k <= 5; ++k)
    for (const char* family : {"ST_WH", "SDI", "SUI_WH"}) f.paycheck[family + std::to_string(k)] = D("1");
  for (int i = 1; i <= 18; ++i) {
    f.paycheck["DED" + std::to_string(i)] = D("1");
    f.company["DNAME" + std::to_string(i)] = "DEDUCTION " + std::to_string(i);
  }
  f.employee["PRTVSSTUB"] = true;
  f.employee["PRT_VAC_T"] = "H";
  f.employee["PRT_SIC_T"] = "H";
  f.employee["VACPRIOR"] = D("10");
  f.employee["SICKPRIOR"] = D("10");
  StubValues v = f.values();
  EXPECT_EQ(rt(at(v, "R221")), "CA SACTO");
  EXPECT_EQ(rt(at(v, "R231")), "CA YOLO");
  EXPECT_EQ(rt(at(v, "R241")), "DEDUCTION 1");
  EXPECT_EQ(rt(at(v, "R411")), "DEDUCTION 18");
  EXPECT_EQ(rt(at(v, "R421")), "UNCOLLECTED FICA");
  EXPECT_EQ(rt(at(v, "R431")), "DIRECT DEPOSIT");
  EXPECT_EQ(rt(at(v, "R441")), "== Accruals ========");
  EXPECT_EQ(at(v, "R461"), "Used Vac Hou");  // row 46 is 12 wide
  EXPECT_EQ(rt(at(v, "R501")), "Avail Sick Hours");
  // The layout has a row 51, but even a full stub does not reach it.
  EXPECT_EQ(tax_row(v, 51), (Strings{" ", " ", " "}));
}

TEST(StubYearToDate, ThePaychecksOfThePayDateCountAndLaterOnesDoNot) {
  StubFixture f;
  f.same_day = {{{"EMP_NO", "0102"}, {"DATE", "01/09/26"}, {"GROSS", D("100")}, {"FICA", D("6.20")}}};
  f.later = {{{"EMP_NO", "0102"}, {"DATE", "01/16/26"}, {"GROSS", D("999")}, {"FICA", D("61.94")}}};
  // The rows behind these inputs stay in the fixture only until its next call, so the values below
  // are computed from `in` and not with another f.values().
  StubInputs in = f.inputs();
  engine::Date pay = engine::Date::from_ymd(2026, 1, 9);
  // The pay date itself is included: 3 * 620 + 100 = 1960, without the 999 of the later paycheck.
  EXPECT_EQ(CALCULATE_PRIOR(in.history, pay, "GROSS"), D("1960"));
  // Five days earlier is 01/04/26, which leaves only the paycheck of 01/02/26.
  EXPECT_EQ(CALCULATE_PRIOR(in.history, pay - 5, "GROSS"), D("620"));
  // A field the history does not have adds up to zero instead of failing.
  EXPECT_EQ(CALCULATE_PRIOR(in.history, pay, "NOSUCHFIELD"), D("0"));
  StubValues v = stub_values(in);
  // The one-line form remains although the history's gross and federal wages now differ by 100,
  // because the form is chosen by the master's figures.
  EXPECT_EQ(at(v, "M11"), framework::padr("1960.00", 14));
  EXPECT_EQ(at(v, "R13"), r12("121.52"));
}

// A net pay of zero without a direct deposit makes a paycheck void, and the void text goes at the
// end of the employee's city line, V7.
TEST(StubBottom, VoidPaycheck) {
  StubFixture f;
  f.paycheck["NETPAY"] = D("0");
  StubValues v = f.values();
  EXPECT_EQ(rt(at(v, "V1")), "ABC Restaurants Incorporated");
  // The title as stored (40), 85 blanks and the pay date.
  EXPECT_EQ(at(v, "V2"), framework::padr("ABC Restaurants", 40) + blanks(85) + "01/09/26");
  EXPECT_EQ(rt(at(v, "V3")), "100 Main Street");
  EXPECT_EQ(at(v, "V4"), "Sacramento  CA  95814");
  EXPECT_EQ(at(v, "V5"), "JOHN  SMITH");
  EXPECT_EQ(rt(at(v, "V6")), "12 Elm Road");
  EXPECT_EQ(at(v, "V7"), "Davis   CA   95616     " + blanks(5) + "***   V O I D ** V O I D ** V O I D  ***");
  for (int i = 8; i <= 17; ++i) EXPECT_EQ(at(v, "V" + std::to_string(i)), " ") << i;

  // PRTHEAD controls the line with the company's full name. A name without a comma has no parts to
  // swap and is printed as stored.
  f.company["PRTHEAD"] = false;
  f.employee["NAME"] = "CHER";
  v = f.values();
  EXPECT_EQ(at(v, "V1"), " ");
  EXPECT_EQ(rt(at(v, "V5")), "CHER");
}

// Builds a deposit text in fixed columns: bank 20, routing number with its blanks 11, account 17,
// code part 7 and amount 8, 63 characters in all. The account therefore starts at offset 31, and a
// change of any width would shift what the masking reads.
std::string deposit_text(const std::string& bank, const std::string& account) {
  return framework::padr(bank, 20) + " 121000358 " + framework::padr(account, 17) + " C 100 " +
         framework::padl("0.00", 8);
}

// A check number of "0" counts as none: the advice starts at V7 and leaves the six lines above it
// blank.
TEST(StubBottom, DirectDepositWithoutACheckNumber) {
  StubFixture f;
  f.paycheck["DIRPAY"] = D("498.17");
  f.paycheck["NETPAY"] = D("0");
  f.paycheck["CHECK"] = "0";
  f.paycheck["DP1"] = deposit_text("FIRST NATIONAL BANK", "0001027712345");
  StubValues v = f.values();
  for (int i = 1; i <= 6; ++i) EXPECT_EQ(at(v, "V" + std::to_string(i)), " ") << i;
  EXPECT_EQ(rt(at(v, "V7")), "ABC Restaurants");
  EXPECT_EQ(rt(at(v, "V8")), "100 Main Street");
  EXPECT_EQ(at(v, "V9"), "Sacramento  CA  95814     ***   D I R E C T   D E P O S I T   A D V I C E  ***");
  EXPECT_EQ(at(v, "V10"), " ");
  // The account shows as eight asterisks and its last five characters, and the amount is written
  // again without the zero before the point.
  EXPECT_EQ(at(v, "V11"), blanks(15) + "TO: FIRST NATIONAL BANK  121000358 ********12345     .00");
  EXPECT_EQ(at(v, "V12"), " ");
  EXPECT_EQ(at(v, "V13"), blanks(17) + "JOHN  SMITH");
  EXPECT_EQ(rt(at(v, "V14")), blanks(20) + "12 Elm Road");
  EXPECT_EQ(rt(at(v, "V15")), blanks(20) + "Davis   CA   95616");
  // Without a third deposit its line is filled with the void text, so V16 is not blank here.
  EXPECT_EQ(at(v, "V16"), blanks(45) + " V O I D ** V O I D ** V O I D");
  EXPECT_EQ(at(v, "V17"), " ");
  // The account is never written whole.
  for (const std::string& text : v) EXPECT_EQ(text.find("0001027712345"), std::string::npos) << text;
}

// With a real check number the company lines start at V1, and V5 carries a line of employee,
// period and check data that the form without a number does not have.
TEST(StubBottom, DirectDepositWithACheckNumberAndAThirdDeposit) {
  StubFixture f;
  f.paycheck["DIRPAY"] = D("400");
  f.paycheck["NETPAY"] = D("98.17");
  f.paycheck["DP1"] = deposit_text("FIRST NATIONAL BANK", "0001027712345");
  f.paycheck["DP3"] = deposit_text("CREDIT UNION", "55501234567890123");
  StubValues v = f.values();
  EXPECT_EQ(rt(at(v, "V1")), "ABC Restaurants");
  EXPECT_EQ(rt(at(v, "V2")), "100 Main Street");
  EXPECT_EQ(at(v, "V3"), "Sacramento  CA  95814");
  EXPECT_EQ(at(v, "V4"), " ");
  EXPECT_EQ(at(v, "V5"), framework::padr("JOHN  SMITH", 30) + framework::padr("XXX-XX-6789", 12) + "   1" +
                             framework::padr("S-01", 14) + framework::padr("01/07/26", 11) +
                             framework::padr("01/09/26", 12) + framework::padr("1234", 12));
  EXPECT_EQ(at(v, "V6"), " ");
  // The third deposit takes the place of the void text in V16.
  EXPECT_EQ(at(v, "V16"), blanks(15) + "TO: CREDIT UNION         121000358 ********90123     .00");
  for (const std::string& text : v) EXPECT_EQ(text.find("55501234567890123"), std::string::npos) << text;
}

// A negative deposit is neither a deposit nor a void paycheck, even with a net pay of zero, so it
// gets no bottom lines, just like an ordinary check.
TEST(StubBottom, AnyOtherPaycheckHasNoBottomLines) {
  for (const char* dirpay : {"0", "-10"}) {
    StubFixture f;
    f.paycheck["DIRPAY"] = D(dirpay);
    // The net is zero only in the negative case, to show that a zero net alone does not bring up
    // the void lines.
    f.paycheck["NETPAY"] = D(dirpay[0] == '0' ? "498.17" : "0");
    StubValues v = f.values();
    for (int i = 1; i <= 17; ++i) EXPECT_EQ(at(v, "V" + std::to_string(i)), " ") << dirpay << " V" << i;
  }
}

// The number of asterisks does not follow the length of the account: 13 and 17 digits both give
// eight. A blank account gives 13 asterisks, the same total width.
TEST(StubBottom, MaskedAccountKeepsTheLastFiveCharacters) {
  struct Case {
    std::string account, masked;
  } cases[] = {
      {"0001027712345", "********12345"},
      {"12345678901234567", "********34567"},
      {"", "*************"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(masked_account(deposit_text("BANK", c.account)), c.masked) << c.account;
  // A deposit text of 63 blanks, the full record width, means no deposit and gives no line.
  EXPECT_EQ(deposit_line(std::string(63, ' ')), "");
}

// A void paycheck is used because its V2 joins title and date, and a title of 40 characters leaves
// no padding in the title's part of that line.
TEST(StubValues, EveryTextFitsItsFieldAndNoneIsEmpty) {
  StubFixture f;
  f.paycheck["NETPAY"] = D("0");
  f.company["TITLE"] = std::string(40, 'T');
  StubValues v = f.values();
  // Must hold before the loop, which uses one subscript for both the texts and the field list.
  ASSERT_EQ(v.size(), 271u);
  for (size_t i = 0; i < v.size(); ++i) {
    EXPECT_FALSE(v[i].empty()) << stub_fields()[i].name;
    EXPECT_LE(v[i].size(), static_cast<size_t>(stub_fields()[i].len)) << stub_fields()[i].name;
  }
  // The date starts after 40 characters of title and 85 blanks, at offset 125, however long the
  // title is within its 40.
  EXPECT_EQ(at(v, "V2").substr(125), "01/09/26");
}

}  // namespace
}  // namespace statements
