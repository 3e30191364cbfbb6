#include "common/layouts.h"

#include <cctype>
#include <set>
#include <stdexcept>
#include <tuple>

#include <gtest/gtest.h>

namespace common {
namespace {

using Shape = std::tuple<std::string, char, int, int>;

std::vector<Shape> shapes(const engine::Layout& fields) {
  std::vector<Shape> v;
  for (const auto& f : fields) v.emplace_back(f.name, f.type, f.len, f.dec);
  return v;
}

std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// The tables the portal creates itself must come out exactly so: other programs and
// the desktop product read them by these names, types and widths.
TEST(Layouts, TablesThePortalCreates) {
  EXPECT_EQ(shapes(layout_of("weblog").fields), (std::vector<Shape>{{"PAYID", 'C', 3, 0},
                                                                    {"USERID", 'C', 10, 0},
                                                                    {"PASSWORD", 'C', 10, 0},
                                                                    {"COMPANY", 'C', 50, 0},
                                                                    {"PHONE", 'C', 30, 0},
                                                                    {"ACCESSR", 'C', 1, 0},
                                                                    {"LSUCCESS", 'L', 1, 0},
                                                                    {"DATELOG", 'D', 8, 0},
                                                                    {"TIMELOG", 'C', 5, 0},
                                                                    {"CONTACT", 'C', 30, 0}}));
  EXPECT_EQ(shapes(layout_of("webloclg").fields), (std::vector<Shape>{{"PAYID", 'C', 3, 0},
                                                                      {"LOCNAME", 'C', 15, 0},
                                                                      {"LOCPASS", 'C', 15, 0},
                                                                      {"DATELOG", 'D', 8, 0},
                                                                      {"TIMELOG", 'C', 5, 0}}));
  EXPECT_EQ(
      shapes(layout_of("_JTMP").fields),
      (std::vector<Shape>{
          {"DATE", 'C', 8, 0},     {"JOBID", 'N', 4, 0},   {"SUB", 'N', 2, 0},    {"DEPT", 'N', 4, 0},
          {"JOBDESC", 'C', 30, 0}, {"EMP_NO", 'C', 4, 0},  {"NAME", 'C', 30, 0},  {"PAYDESCR", 'C', 10, 0},
          {"UNITS", 'N', 6, 2},    {"RATE", 'N', 9, 2},    {"GROSS", 'N', 10, 2}, {"OTPAY", 'N', 10, 2},
          {"DTPAY", 'N', 10, 2},   {"TIPS", 'N', 10, 2},   {"TAXES", 'N', 9, 2},  {"WCAMT", 'N', 9, 2},
          {"SERIAL", 'C', 5, 0},   {"CHECK", 'C', 6, 0},   {"WCID", 'N', 4, 0},   {"WCDESC", 'C', 30, 0},
          {"WCRATE", 'N', 7, 4},   {"FRINGE", 'N', 10, 2}, {"GLNO", 'C', 10, 0},  {"RATE_TYPE", 'C', 2, 0},
          {"PRD_END", 'C', 8, 0},  {"PRD_BGN", 'C', 8, 0}}));

  const auto& work = report_work_layout();
  ASSERT_EQ(work.size(), 33u);
  EXPECT_EQ(shapes({work[0], work[1], work[2]}),
            (std::vector<Shape>{{"C1", 'N', 3, 0}, {"CLINE1", 'C', 30, 0}, {"CLINE1B", 'L', 1, 0}}));
  for (int n = 1; n <= 11; ++n) {
    int narrow = (n == 5 || n == 7 || n >= 9) ? 10 : 30;
    EXPECT_EQ(work[3 * (n - 1) + 1].len, narrow) << n;
    EXPECT_EQ(work[3 * (n - 1) + 2].name, "CLINE" + std::to_string(n) + "B");
  }
}

// The current payroll is created with every field in its fixed order, and its
// structure is what every export file copies.
TEST(Layouts, CurrentPayrollOrder) {
  const auto& f = layout_of("_TEXT").fields;
  ASSERT_EQ(f.size(), 86u);
  auto at = [&](std::size_t i) { return Shape{f[i].name, f[i].type, f[i].len, f[i].dec}; };
  EXPECT_EQ(at(0), (Shape{"NAME", 'C', 30, 0}));
  EXPECT_EQ(at(2), (Shape{"SSNO", 'C', 11, 0}));
  EXPECT_EQ(at(12), (Shape{"OTRATE", 'N', 10, 3}));
  EXPECT_EQ(at(22), (Shape{"RATE3", 'N', 9, 3}));
  EXPECT_EQ(at(39), (Shape{"PAY8", 'N', 9, 2}));
  EXPECT_EQ(at(43), (Shape{"DED1", 'N', 9, 2}));
  EXPECT_EQ(at(60), (Shape{"DED18", 'N', 9, 2}));
  EXPECT_EQ(at(62), (Shape{"SICK", 'N', 9, 2}));
  EXPECT_EQ(at(63), (Shape{"SICKHRS", 'N', 6, 3}));
  EXPECT_EQ(at(75), (Shape{"MYSERIAL", 'C', 23, 0}));
  EXPECT_EQ(at(76), (Shape{"PRD_BGN", 'C', 8, 0}));
  EXPECT_EQ(at(85), (Shape{"FORCHECK", 'C', 1, 0}));
}

TEST(Layouts, FieldsFitTheFileFormat) {
  for (const auto& t : all_layouts()) {
    SCOPED_TRACE(std::string(t.name));
    std::set<std::string> names;
    int recordLength = 1;
    for (const auto& f : t.fields) {
      EXPECT_TRUE(!f.name.empty() && f.name.size() <= 10) << f.name;
      EXPECT_TRUE(names.insert(upper(f.name)).second) << "duplicate " << f.name;
      switch (f.type) {
        case 'C':
          EXPECT_TRUE(f.len >= 1 && f.len <= 254) << f.name;
          break;
        case 'N':
          EXPECT_TRUE(f.len >= 1 && f.len <= 20) << f.name;
          if (f.dec > 0) {
            EXPECT_LE(f.dec, f.len - 2) << f.name;
          }
          break;
        case 'L':
          EXPECT_EQ(f.len, 1) << f.name;
          break;
        case 'D':
          EXPECT_EQ(f.len, 8) << f.name;
          break;
        default:
          ADD_FAILURE() << f.name << " has type " << f.type;
      }
      recordLength += f.len;
    }
    // The desktop product's engine takes at most 255 fields per table.
    EXPECT_LE(t.fields.size(), 255u);
    EXPECT_LT(recordLength, 65536);
  }
}

// Every name a tag's key or condition uses is a field of its table, so that a rebuild
// never fails on a freshly created table.
TEST(Layouts, TagsUseOnlyTheirTablesFields) {
  const std::set<std::string> functions = {"UPPER",   "STR", "DTOS", "CTOD", "RECNO",
                                           "DELETED", "IF",  "IIF",  "PADR", "ALLTRIM",
                                           "AND",     "OR",  "NOT",  "T",    "F"};
  for (const auto& t : all_layouts()) {
    std::set<std::string> tagNames;
    std::vector<engine::TagSpec> tags = t.tags;
    tags.insert(tags.end(), t.desktop_tags.begin(), t.desktop_tags.end());
    for (const auto& tag : tags) {
      SCOPED_TRACE(std::string(t.name) + " tag " + tag.name);
      EXPECT_TRUE(!tag.name.empty() && tag.name.size() <= 10);
      EXPECT_TRUE(tagNames.insert(upper(tag.name)).second) << "duplicate tag";
      for (const std::string& expr : {tag.key, tag.forExpr}) {
        bool inQuote = false;
        char quote = 0;
        for (std::size_t i = 0; i < expr.size();) {
          char c = expr[i];
          if (inQuote) {
            inQuote = c != quote;
            ++i;
          } else if (c == '\'' || c == '"') {
            inQuote = true;
            quote = c;
            ++i;
          } else if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
            std::size_t j = i;
            while (j < expr.size() && (std::isalnum(static_cast<unsigned char>(expr[j])) || expr[j] == '_'))
              ++j;
            std::string word = upper(expr.substr(i, j - i));
            if (!functions.count(word)) {
              EXPECT_NE(t.field(word), nullptr) << word;
            }
            i = j;
          } else {
            ++i;
          }
        }
      }
    }
  }
}

TEST(Layouts, LookUp) {
  EXPECT_EQ(&layout_of("WEBLOG"), &layout_of("weblog"));
  EXPECT_EQ(layout_of("_mast").name, "_MAST");
  EXPECT_THROW(layout_of("_NOPE"), std::out_of_range);
  EXPECT_EQ(table_file_stem("_MAST", "ABC"), "ABC_MAST");
  EXPECT_EQ(table_file_stem("PAYARCUS", "ABC"), "PAYARCUS");
  ASSERT_NE(layout_of("_MAST").field("emp_no"), nullptr);
  EXPECT_EQ(layout_of("_MAST").field("emp_no")->len, 4);
  // The eleven-character local tax name is stored as its first ten characters.
  EXPECT_NE(layout_of("_CO").field("S_STAFFGAT"), nullptr);
  // Tag names are stored as a CDX keeps them.
  const auto& det = layout_of("_DET").tags;
  EXPECT_EQ(det[det.size() - 2].name, "EMP_NO_DAT");
  EXPECT_EQ(det.back().name, "SR_EMP_NO_");
  EXPECT_EQ(layout_of("_MAST").tags[3].name, "dept_maste");
}

}  // namespace
}  // namespace common
