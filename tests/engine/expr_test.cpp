/*
 * Checks the compiling and evaluating of xBase expressions against one small record built in
 * memory. The record is encoded field by field, an expression is compiled against its field list,
 * and the value is turned into text, so that one table of string pairs can cover all four value
 * types. Further tests look at what is known before evaluation (type, width, fields used), at
 * expressions prepared for a record whose number is still open, and at the errors for text that
 * must be refused. The tests build their own record, so they share no state and can run in any
 * order.
 */
#include "engine/expr.h"

#include <gtest/gtest.h>

#include "engine/error.h"

using engine::Expr;
using engine::Value;

namespace {

// A record image and the fields that describe it, kept in step by add(). The first byte is the
// deletion flag: blank for a live record, '*' for a deleted one.
struct Record {
  std::vector<engine::DbfField> fields;
  std::string bytes;

  void add(const char* name, char type, int len, int dec, const Value& v) {
    engine::DbfField f;
    f.name = name;
    f.type = type;
    f.len = static_cast<uint16_t>(len);
    f.dec = static_cast<uint8_t>(dec);
    // For the first field the flag byte is not there yet, so its offset is given as 1 outright.
    // After that the current size is the next free offset: NAME at 1, PERIOD at 11, DEPT at 12.
    f.offset = static_cast<uint32_t>(bytes.empty() ? 1 : bytes.size());
    if (bytes.empty()) bytes = " ";
    bytes.append(len, ' ');
    // The pointer is taken after the append, which may have moved the storage. It points to the
    // start of the record, and the offset in f locates the field.
    engine::encode_field(f, v, bytes.data(), "test");
    fields.push_back(f);
  }
};

// The order matters to the tests that ask for fields by position: NAME is 0 and DEPT is 2.
Record sample() {
  Record r;
  r.add("NAME", 'C', 10, 0, Value("Smith"));
  r.add("PERIOD", 'C', 1, 0, Value("T"));
  r.add("DEPT", 'N', 4, 0, Value(12));
  r.add("AMT", 'N', 8, 2, Value(*engine::Decimal::parse("123.45")));
  r.add("DATE", 'C', 8, 0, Value("01/15/24"));
  r.add("ACTIVE", 'L', 1, 0, Value(true));
  r.add("HIRED", 'D', 8, 0, Value(engine::Date::from_ymd(2024, 1, 15)));
  r.add("EMP_NO", 'C', 4, 0, Value("0042"));
  // Stored as " 7   ", with blanks on both sides, so that trimming and padding it again has to
  // give "7    ".
  r.add("ADJ_RECNO", 'C', 5, 0, Value(" 7"));
  r.add("BLANKDATE", 'C', 8, 0, Value(""));
  // Exactly ten characters, so the longer S_STAFFGATE in the cases can match it only if names are
  // cut to ten.
  r.add("S_STAFFGAT", 'C', 2, 0, Value("ok"));
  return r;
}

// Quotes make trailing blanks visible, and the prefix D: tells a date from a string of the same
// digits. Numbers keep their decimals, so a case also pins the scale: 10 / 4 has to be
// 2.5000000000, not 2.5.
std::string render(const Value& v) {
  switch (v.type()) {
    case engine::Type::Char:
      return "\"" + v.str() + "\"";
    case engine::Type::Number:
      return v.num().to_string();
    case engine::Type::Logical:
      return v.logical() ? ".T." : ".F.";
    case engine::Type::Date:
      return "D:" + v.date().dtos();
  }
  return "?";
}

// The default number 7 is what the RECNO() cases expect. Errors are not caught here, so an
// expression that fails ends the test.
std::string run(const std::string& text, uint32_t recno = 7, bool deleted = false) {
  Record r = sample();
  if (deleted) r.bytes[0] = '*';
  Expr e = Expr::compile(text, r.fields);
  // With 1990 the cases expect two-digit years to fall from there on: '12/31/89' is read as 2089
  // and '01/15/24' as 2024.
  return render(e.eval(engine::RecordRef{r.bytes.data(), recno}, engine::EvalEnv{1990}));
}

// The = cases show that comparison stops at the length of the right side: NAME = 'Smi' is true,
// 'Smi' = NAME is false, and 'ABC' <= 'AB' is true because the first two characters are equal. The
// == operator compares in full. Date arithmetic counts days, so January 15 plus 17 is February 1.
// Dividing by zero gives zero, and STR fills with stars a width too small for the number.
TEST(Expr, EvaluatesTheTableOfCases) {
  struct Case {
    const char* expr;
    const char* result;
  } cases[] = {
      // fields, case ignored, long names matched on ten characters
      {"name", "\"Smith     \""},
      {"S_STAFFGATE", "\"ok\""},
      {"DEPT", "12"},
      {"AMT", "123.45"},
      {"ACTIVE", ".T."},
      {"HIRED", "D:20240115"},
      // literals
      {"'a'+\"b\"+[c]", "\"abc\""},
      {".5 + 1", "1.5"},
      {".T. .AND. .F.", ".F."},
      {".y.", ".T."},
      // arithmetic and precedence
      {"1 + 2 * 3", "7"},
      {"(1 + 2) * 3", "9"},
      {"-DEPT + 2", "-10"},
      {"10 / 4", "2.5000000000"},
      {"10 / 0", "0.0000000000"},
      {"7 % 3", "1"},
      {"-7 % 2", "-1"},
      {"AMT * 2", "246.90"},
      {"'ab  ' - 'cd'", "\"abcd  \""},
      {"HIRED + 17", "D:20240201"},
      {"HIRED - CTOD('01/01/24')", "14"},
      // exact and non-exact comparison
      {"NAME = 'Smi'", ".T."},
      {"NAME == 'Smi'", ".F."},
      {"NAME == 'Smith     '", ".T."},
      {"'Smi' = NAME", ".F."},
      {"NAME = ''", ".T."},
      {"NAME <> 'Smi'", ".F."},
      {"NAME != 'Jones'", ".T."},
      {"NAME # 'Smith'", ".F."},
      {"'ABC' < 'ABD'", ".T."},
      {"'AB' < 'ABC'", ".T."},
      {"'ABC' <= 'AB'", ".T."},
      {"'b' > 'a'", ".T."},
      {"DEPT >= 12 .AND. DEPT <= 12", ".T."},
      {"HIRED > CTOD('01/14/24')", ".T."},
      // $, negation and its precedence
      {"PERIOD $ 'TI'", ".T."},
      {"!PERIOD $ 'TI'", ".F."},
      {".NOT. PERIOD $ 'XY'", ".T."},
      {"PERIOD <> 'T' .AND. PERIOD <> 'I'", ".F."},
      {"!DELETED() .AND. ACTIVE", ".T."},
      {".F. .OR. .T. .AND. .F.", ".F."},
      {"(.F. .OR. .T.) .AND. .T.", ".T."},
      // functions
      {"UPPER(name)", "\"SMITH     \""},
      {"STR(DEPT,4)", "\"  12\""},
      {"STR(DEPT,4,0)+UPPER(NAME)", "\"  12SMITH     \""},
      {"STR(AMT,8,1)", "\"   123.5\""},
      {"STR(AMT)", "\"       123\""},
      {"STR(12345,4)", "\"****\""},
      {"STRZERO(DEPT,4)", "\"0012\""},
      {"STRZERO(-5,4)", "\"-005\""},
      {"DTOS(HIRED)", "\"20240115\""},
      {"DTOS(CTOD(DATE))", "\"20240115\""},
      {"DTOS(CTOD(BLANKDATE))", "\"        \""},
      {"DTOC(HIRED)", "\"01/15/24\""},
      {"CTOD('12/31/89')", "D:20891231"},
      {"RECNO()", "7"},
      {"STR(RECNO(),4)", "\"   7\""},
      {"DELETED()", ".F."},
      {"IF(ACTIVE,'Y','N')", "\"Y\""},
      {"IIF(DEPT > 20, 1, 2)", "2"},
      {"PADR(ALLTRIM(ADJ_RECNO),5)", "\"7    \""},
      {"PADR('abc',2)", "\"ab\""},
      {"ALLTRIM('  a b  ')", "\"a b\""},
      {"TRIM(NAME) + '!'", "\"Smith!\""},
      {"RTRIM(NAME)", "\"Smith\""},
      {"VAL(EMP_NO)", "42"},
      {"VAL('12abc')", "12"},
      {"VAL('x')", "0"},
      {"LEFT(NAME,3)", "\"Smi\""},
      {"LEFT(NAME,0)", "\"\""},
      {"SUBSTR(NAME,2,3)", "\"mit\""},
      {"SUBSTR(NAME,4)", "\"th     \""},
      {"SUBSTR(NAME,20)", "\"\""},
      {"LEN(NAME)", "10"},
      {"LEN(TRIM(NAME))", "5"},
      {"EMPTY(BLANKDATE)", ".T."},
      {"EMPTY(NAME)", ".F."},
      {"EMPTY(0)", ".T."},
      {"EMPTY(CTOD(''))", ".T."},
      {"SUBS(NAME,1,2)", "\"Sm\""},
      {"LEFT(EMP_NO,2)==\"00\" .OR. EMP_NO==\"   -\"", ".T."},
  };
  for (const auto& c : cases) {
    // An empty character value is rendered as a pair of quotes, so a result with no text at all
    // cannot be an expected value and the entry is passed over.
    if (!*c.result) continue;
    EXPECT_EQ(run(c.expr), c.result) << c.expr;
  }
  // The loop runs on a live record, so the deleted one needs calls of its own.
  EXPECT_EQ(run("DELETED()", 1, true), ".T.");
  EXPECT_EQ(run("!DELETED()", 1, true), ".F.");
}

TEST(Expr, ReportsStaticTypeAndWidth) {
  Record r = sample();
  struct Case {
    const char* expr;
    engine::Type type;
    // The length of a character result when it can be told without data, else -1, as for TRIM or
    // any other type. The long key is 8 + 4 + 10 + 4 = 26.
    int width;
  } cases[] = {
      {"UPPER(NAME)", engine::Type::Char, 10},
      {"DTOS(CTOD(DATE))+STR(DEPT,4)+UPPER(NAME)+STR(RECNO(),4)", engine::Type::Char, 26},
      {"IF(ACTIVE,'Y','N')+STR(DEPT,2,0)+EMP_NO", engine::Type::Char, 7},
      {"PADR(ALLTRIM(ADJ_RECNO),5)", engine::Type::Char, 5},
      {"TRIM(NAME)", engine::Type::Char, -1},
      {"AMT", engine::Type::Number, -1},
      {"HIRED", engine::Type::Date, -1},
      {"PERIOD <> 'T' .AND. !DELETED()", engine::Type::Logical, -1},
  };
  for (const auto& c : cases) {
    Expr e = Expr::compile(c.expr, r.fields);
    EXPECT_EQ(e.type(), c.type) << c.expr;
    EXPECT_EQ(e.width(), c.width) << c.expr;
  }
  Expr e = Expr::compile("UPPER(NAME)+STR(RECNO(),4)", r.fields);
  EXPECT_TRUE(e.uses_field(0));
  EXPECT_FALSE(e.uses_field(2));
  EXPECT_TRUE(e.uses_recno());
  EXPECT_FALSE(e.uses_deleted());
}

// The expression for a record whose number comes later (a blank record being appended)
// gives what the expression gives, at any number; what fails fails at the same numbers only.
TEST(Expr, ForARecordGivesWhatTheExpressionGivesAtEveryNumber) {
  Record r = sample();
  const engine::EvalEnv env{1990};
  const char* cases[] = {
      "DTOS(CTOD(DATE))+STR(DEPT,4)+UPPER(NAME)+STR(RECNO(),4)",
      "IIF(RECNO() > 8, NAME, UPPER(NAME))",
      "STR(RECNO() * AMT, 12, 2) + EMP_NO",
      "IIF(ACTIVE, STR(RECNO(), 5), PADR(NAME, 70000))",  // the branch that fails is never taken
      "RECNO() = 9 .OR. PADR(NAME, 70000) = 'x'",         // fails unless the number is 9
      "RECNO() > 5 .AND. !DELETED()",
      "UPPER(NAME) + 'x'",
  };
  // Turns an error into text, so that two expressions failing alike compare equal and one failing
  // alone shows up as a difference.
  auto value = [&](const Expr& e, uint32_t recno) {
    try {
      return render(e.eval(engine::RecordRef{r.bytes.data(), recno}, env));
    } catch (const engine::RtError& x) {
      return "error: " + x.description;
    }
  };
  for (const char* text : cases) {
    Expr e = Expr::compile(text, r.fields);
    // Record number 0 only stands in until the real one is known. If it were worked into the
    // result, RECNO() = 9 would give the same answer at every number.
    Expr fixed = e.for_record(engine::RecordRef{r.bytes.data(), 0}, env);
    // 9 meets the conditions on the record number that 1 does not, and 12345 is too wide for
    // STR(RECNO(),4).
    for (uint32_t recno : {1u, 9u, 12345u}) EXPECT_EQ(value(fixed, recno), value(e, recno)) << text << " at " << recno;
  }
  // Pins the failure itself, since the loop above would also pass if neither side failed. At 1 the
  // left side is false, so the right side has to be evaluated.
  EXPECT_EQ(value(Expr::compile("RECNO() = 9 .OR. PADR(NAME, 70000) = 'x'", r.fields), 1),
            "error: Argument error: PADR length too large");
}

TEST(Expr, RefusesWhatItCannotEvaluateNamingIt) {
  Record r = sample();
  struct Case {
    const char* expr;
    const char* mention;  // part of the description
  } cases[] = {
      {"NOSUCH(NAME)", "NOSUCH"},
      {"NOFIELD + 1", "NOFIELD"},
      {"NAME + 1", "character + numeric"},
      {"DEPT $ 'abc'", "numeric $ character"},
      {"UPPER(DEPT)", "UPPER"},
      {"IIF(ACTIVE, 1, 'x')", "IF branches"},
      {"STR()", "STR"},
      {"NAME =", "ends too early"},
      {"(NAME", "')' expected"},
      {"'unterminated", "unterminated"},
      {"NAME NAME", "unexpected"},
      {"A->NAME", "aliases"},
      {"NAME ~ 'x'", "unexpected character"},
      {"!DEPT", "!"},
      {"DEPT .AND. .T.", ".AND."},
  };
  for (const auto& c : cases) {
    try {
      Expr::compile(c.expr, r.fields);
      // Reached only when compiling did not throw; it records the failure and lets the other cases
      // run.
      ADD_FAILURE() << "compiled: " << c.expr;
    } catch (const engine::RtError& e) {
      EXPECT_NE(e.description.find(c.mention), std::string::npos) << c.expr << " -> " << e.description;
      // The error carries the whole expression as its operation, while the description names the
      // part at fault.
      EXPECT_EQ(e.operation, c.expr);
    }
  }
  // The parentheses balance, so the nesting depth is the only reason to refuse this; a parser that
  // recurses without a limit could run out of stack.
  std::string deep(500, '(');
  EXPECT_THROW(Expr::compile(deep + "1" + std::string(500, ')'), r.fields), engine::RtError);
}

}  // namespace
