// The tabs' rules as pure functions: the W-4 values a post stores (absent amounts are 0),
// the exemption flags by position, and the employment type.
#include <gtest/gtest.h>

#include "employees/regionlevy.h"
#include "employees/withholdform.h"

namespace {

using namespace employees;
using engine::Decimal;

framework::FieldList post(std::initializer_list<std::pair<const char*, const char*>> fields) {
  framework::FieldList f;
  for (const auto& [n, v] : fields) f.add(n, v);
  return f;
}

TEST(TabRules, W4ValuesOfAPost) {
  struct Case {
    framework::FieldList posted;
    bool filed, jobs;
    Decimal dependents, extra;
  } cases[] = {
      // Filed: the amounts as posted; a text without digits is 0.
      {post({{"w4-1", " ON "}, {"w4-2", "on"}, {"w4-3", "2000"}, {"w4-6", "abc"}}), true, true, Decimal(2000),
       Decimal()},
      {post({{"w4-1", "on"}, {"w4-3", "1,250.50"}, {"w4-6", "12.5"}}), true, false,
       Decimal::from_units(125050, 2), Decimal::from_units(125, 1)},
      // Not filed: the page disabled the amounts, they are not posted, and are 0.
      {post({{"w4-2", "on"}}), false, true, Decimal(), Decimal()},
      {post({{"w4-1", ""}, {"w4-2", "off"}}), false, false, Decimal(), Decimal()},
  };
  for (const Case& c : cases) {
    W4Values w = w4_values(c.posted);
    EXPECT_EQ(w.filed, c.filed);
    EXPECT_EQ(w.multiple_jobs, c.jobs);
    EXPECT_EQ(w.dependents, c.dependents);
    EXPECT_EQ(w.extra, c.extra);
    EXPECT_EQ(w.other_income, Decimal());
  }
}

TEST(TabRules, ExemptionFlagsByPosition) {
  EXPECT_EQ(taxoptions_rule(post({{"FICA", "on"}, {"SUI", "on"}}), "NNNNNNNN"), "NYYNNNNNNNN");
  EXPECT_EQ(taxoptions_rule(post({{"LOCAL3", "on"}}), ""), "NNNNNNNNYNN");
  EXPECT_EQ(taxoptions_rule(post({{"SDI", "on"}, {"WH", "yes"}}), "YYYYYYYYYYY"), "NNNNNNNYNNN");
  // What the desktop product keeps past the eleventh position stays.
  EXPECT_EQ(taxoptions_rule(post({}), "YYYYYYYYYYYZQ"), "NNNNNNNNNNNZQ");
  EXPECT_TRUE(exempt_shown("NNNNNNNY", 8));
  EXPECT_FALSE(exempt_shown("NNNNNNNY", 9));
  EXPECT_FALSE(exempt_shown("NNNNNNNy", 8));
  EXPECT_EQ(employment_type_rule("3 - Owner"), "3");
  EXPECT_EQ(employment_type_rule("9 - Other"), "1");
  EXPECT_EQ(employment_type_shown("7"), 0u);
  EXPECT_EQ(employment_type_shown("4"), 3u);
  EXPECT_EQ(employment_type_shown(""), 0u);
}

}  // namespace
