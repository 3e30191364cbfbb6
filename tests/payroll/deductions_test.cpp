// The deduction limits, the store rule and the slot model.
#include <gtest/gtest.h>

#include "payroll/deductions.h"

namespace payroll {
namespace {

Decimal D(const char* text) { return *Decimal::parse(text); }

TEST(DedLimit, CapsTheStandingDeduction) {
  struct Case {
    const char *amount, *limit, *to_date;
    char method;
    const char* expect;
  } cases[] = {
      {"50", "500", "480", 'A', "20"},  // what is left of the limit
      {"50", "500", "500", 'A', "0"},   // limit reached: tdate + amount > limit, nothing left
      {"50", "500", "510", 'A', "0"},   // past the limit
      {"50", "500", "450", 'A', "50"},  // exactly reaches it
      {"50", "0", "9999", 'A', "50"},   // no limit
      {"50", "500", "0", ' ', "0"},     // no method
      {"12.5", "0", "0", 'P', "12.5"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(DED_LIMIT(D(c.amount), D(c.limit), D(c.to_date), c.method), D(c.expect))
        << c.amount << " " << c.limit << " " << c.to_date << " '" << c.method << "'";
}

TEST(StoreRule, LimitsAndKinds) {
  Employee e;
  e.found = true;
  e.lmt[1] = D("100");
  e.tdate[1] = D("100");  // reached
  e.lmt[2] = D("100");
  e.tdate[2] = D("99.99");  // still open
  EXPECT_FALSE(TESTLIMITS(e, 1));
  EXPECT_TRUE(TESTLIMITS(e, 2));
  EXPECT_TRUE(TESTLIMITS(e, 3));            // no limit
  EXPECT_FALSE(TESTLIMITS(Employee{}, 3));  // no master record

  // Reached: any store sets 0. Open and kind "A": the posted amount in full, uncapped.
  EXPECT_EQ(deduction_rule(TESTLIMITS(e, 1), "A", D("40"), D("25")), D("0"));
  EXPECT_EQ(deduction_rule(TESTLIMITS(e, 2), "A", D("40"), D("25")), D("40"));
  // Another kind keeps what the row holds, whatever is posted.
  EXPECT_EQ(deduction_rule(TESTLIMITS(e, 2), "", D("40"), D("25")), D("25"));
  EXPECT_EQ(deduction_rule(TESTLIMITS(e, 2), "P", D("40"), D("25")), D("25"));
}

struct SlotSetup {
  Company co;
  Employee e;
  Paycheck row;
  SlotSetup() {
    e.found = true;
    e.pcntof = std::string(18, ' ');
    for (int n = 1; n <= kSlots; ++n) co.xded[n] = true;
  }
  void method(int n, char m) { e.pcntof[n - 1] = m; }
  DeductionSlot slot(int n) const { return deduction_slot(row, e, co, n); }
};

TEST(Slots, ProposalAndLimit) {
  SlotSetup s;
  s.method(1, 'A');
  s.e.ded[1] = D("50");
  s.e.lmt[1] = D("500");
  s.e.tdate[1] = D("480");
  EXPECT_EQ(s.slot(1).proposal, D("20"));
  EXPECT_FALSE(s.slot(1).limit_exceeded);
  s.e.tdate[1] = D("500");
  EXPECT_EQ(s.slot(1).proposal, D("0"));
  EXPECT_TRUE(s.slot(1).limit_exceeded);
  EXPECT_EQ(s.slot(1).comment, "Limit Exceeded");
  s.e.lmt[1] = D("0");
  EXPECT_EQ(s.slot(1).proposal, D("50"));
  s.e.pcnt[1] = D("5");  // amount and percent both set: no proposal
  EXPECT_EQ(s.slot(1).proposal, D("0"));
  s.e.pcnt[1] = D("0");
  s.method(1, ' ');  // no method: no proposal
  EXPECT_EQ(s.slot(1).proposal, D("0"));
  EXPECT_EQ(s.slot(1).kind, 'A');
  // An hour rate alone also counts for the limit.
  SlotSetup h;
  h.method(2, 'H');
  h.e.hrate[2] = D("0.25");
  h.e.lmt[2] = D("10");
  h.e.tdate[2] = D("10");
  EXPECT_TRUE(h.slot(2).limit_exceeded);
}

TEST(Slots, CommentsByMethod) {
  SlotSetup s;
  s.method(1, 'P');
  s.e.pcnt[1] = D("5");
  s.method(2, 'P');
  s.e.pcnt[2] = D("2.5");
  s.method(3, 'G');
  s.e.ded[3] = D("25");
  s.e.pcnt[3] = D("10");
  s.method(4, 'D');
  s.e.pcnt[4] = D("10");
  s.method(5, 'D');
  s.e.ded[5] = D("30");
  s.method(6, 'H');
  s.e.ded[6] = D("1.5");
  s.method(7, 'A');
  s.e.ded[7] = D("9");
  EXPECT_EQ(s.slot(1).comment, "  5.00% of Gross Pay");
  EXPECT_EQ(s.slot(2).comment, "  2.50 % of Gross Pay");
  EXPECT_EQ(s.slot(3).comment, "$25.00 or 10.00% Disp Inc");
  EXPECT_EQ(s.slot(4).comment, " 10.00% of Disposable Income");
  EXPECT_EQ(s.slot(5).comment, "     30.00Scheduled Amount");
  EXPECT_EQ(s.slot(6).comment, "      1.50 Per Hour");
  EXPECT_EQ(s.slot(7).comment, "");
  EXPECT_EQ(s.slot(8).comment, "");
  EXPECT_EQ(s.slot(5).kind, 'D');
}

TEST(Slots, DefaultAmount) {
  SlotSetup s;
  s.row.ded[1] = D("12");
  s.method(1, 'P');
  s.e.pcnt[1] = D("5");
  EXPECT_EQ(s.slot(1).default_amount, D("12"));  // the paycheck's own amount first
  s.row.ded[1] = D("0");
  EXPECT_EQ(s.slot(1).default_amount, D("5"));  // then the percent
  s.e.pcnt[1] = D("0");
  s.e.ded[1] = D("7");
  EXPECT_EQ(s.slot(1).default_amount, D("7"));  // then the amount
  s.method(1, ' ');
  EXPECT_EQ(s.slot(1).default_amount, D("0"));  // not without a method
}

TEST(Slots, DetailCells) {
  SlotSetup s;
  s.co.xded[1] = false;
  EXPECT_EQ(detail_cell(s.slot(1)).shape, CellShape::NotUsed);
  s.method(2, 'H');  // nothing set, method other than A or D
  EXPECT_EQ(detail_cell(s.slot(2)).shape, CellShape::NotUsed);
  s.method(3, 'P');
  s.e.ded[3] = D("20");
  s.e.pcnt[3] = D("0");
  s.e.lmt[3] = D("20");
  s.e.tdate[3] = D("20");  // no proposal, percent 0
  EXPECT_EQ(detail_cell(s.slot(3)).shape, CellShape::NoLine);

  DetailCell c = detail_cell(s.slot(4));  // blank method, nothing set: enter an amount
  EXPECT_EQ(c.shape, CellShape::Editable);
  EXPECT_TRUE(c.post_kind_a);
  EXPECT_FALSE(c.read_only);

  s.method(5, 'A');
  s.e.ded[5] = D("10");
  s.e.pcnt[5] = D("1");  // both set: no proposal, kind A editable
  c = detail_cell(s.slot(5));
  EXPECT_EQ(c.shape, CellShape::Editable);
  EXPECT_TRUE(c.post_kind_a);
  s.e.lmt[5] = D("5");
  s.e.tdate[5] = D("6");
  EXPECT_TRUE(detail_cell(s.slot(5)).read_only);

  s.method(6, 'G');
  s.e.ded[6] = D("10");
  s.e.pcnt[6] = D("1");
  c = detail_cell(s.slot(6));
  EXPECT_EQ(c.shape, CellShape::Hidden);
  EXPECT_TRUE(c.post_kind_blank);

  s.method(7, 'D');
  s.e.ded[7] = D("15");  // a proposal of kind D: shown as text, posted hidden
  c = detail_cell(s.slot(7));
  EXPECT_EQ(c.shape, CellShape::Text);
  EXPECT_EQ(c.posted, D("15"));
  EXPECT_FALSE(c.post_kind_a);

  s.method(8, 'A');
  s.e.ded[8] = D("15");  // a proposal of kind A without a "Sche" comment: hidden
  EXPECT_EQ(detail_cell(s.slot(8)).shape, CellShape::Hidden);
}

// The deductions dialogs, slot by slot: whether a slot gets a line, what its amount cell
// shows and posts, for each way a slot can be set up.
TEST(Slots, DialogCells) {
  using In = DialogCell::Input;
  struct Case {
    const char* what;
    bool in_use;
    char method;
    const char *amount, *percent, *hour_rate, *limit, *to_date, *row;
    // expected
    bool line;
    const char* text;  // shown as text, "" none
    In input;
    const char* value;  // of Units<n>
    const char* kind;   // dAmount<n>: "A", "" blank, "-" none
  };
  const Case cases[] = {
      {"unused, empty, blank method", false, ' ', "0", "0", "0", "0", "0", "0", false, "", In::None, "0",
       "-"},
      {"unused, empty, method A", false, 'A', "0", "0", "0", "0", "0", "0", true, "", In::Checked, "0", "A"},
      {"unused, scheduled amount of disposable income", false, 'G', "10", "0", "0", "0", "0", "0", true,
       "10.00", In::Hidden, "10", "-"},
      {"in use, nothing set: enter an amount", true, ' ', "0", "0", "0", "0", "0", "12", true, "",
       In::Checked, "12", "A"},
      {"nothing set, hour rate past its limit", true, 'H', "0", "0", "0.25", "10", "10", "3", true, "3.00",
       In::None, "0", "-"},
      {"percent of gross: hidden, kept", true, 'P', "0", "5", "0", "0", "0", "0", true, "", In::Hidden, "5",
       ""},
      {"percent method without percent or proposal", true, 'P', "20", "0", "0", "20", "20", "0", false, "",
       In::None, "0", "-"},
      {"fixed amount and percent: editable", true, 'A', "10", "1", "0", "0", "0", "0", true, "",
       In::Unchecked, "1", "A"},
      {"fixed amount past its limit: shown and editable", true, 'A', "50", "0", "0", "500", "500", "50", true,
       "50.00", In::Unchecked, "50", "A"},
      {"proposal of kind D: text, posted hidden", true, 'D', "15", "0", "0", "0", "0", "0", true, "15.00",
       In::Hidden, "15", "-"},
      {"proposal of the rest of a limit", true, 'D', "50", "0", "0", "500", "480", "0", true, "20.00",
       In::Hidden, "20", "-"},
      {"proposal of kind A: hidden only", true, 'A', "15", "0", "0", "0", "0", "0", true, "", In::Hidden,
       "15", "-"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SlotSetup s;
    s.co.xded[1] = c.in_use;
    s.method(1, c.method);
    s.e.ded[1] = D(c.amount);
    s.e.pcnt[1] = D(c.percent);
    s.e.hrate[1] = D(c.hour_rate);
    s.e.lmt[1] = D(c.limit);
    s.e.tdate[1] = D(c.to_date);
    s.row.ded[1] = D(c.row);
    const DialogCell d = dialog_cell(s.slot(1));
    EXPECT_EQ(d.line, c.line);
    if (!c.line) continue;
    EXPECT_EQ(d.text ? d.text->to_fixed(2) : std::string(), c.text);
    EXPECT_EQ(d.input, c.input);
    if (c.input != In::None) EXPECT_EQ(d.value, D(c.value));
    EXPECT_EQ(!d.posted_kind          ? std::string("-")
              : *d.posted_kind == 'A' ? std::string("A")
                                      : std::string(),
              c.kind);
  }
}

}  // namespace
}  // namespace payroll
