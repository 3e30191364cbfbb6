// The records a pay stub is computed from, as values a test changes field by field:
// one paycheck of employee 0102 on 01/09/26 (regular pay only, paid by check), the
// employee's master record, the company, the bureau's settings, and the employee's two
// earlier paychecks of the year.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "common/layouts.h"
#include "engine/decimal.h"
#include "engine/value.h"
#include "statements/row.h"
#include "statements/stub_values.h"

namespace statements::test {

inline engine::Decimal D(const char* text) { return *engine::Decimal::parse(text); }

using Fields = std::map<std::string, engine::Value>;

struct StubFixture {
  Fields paycheck{
      {"NAME", "SMITH, JOHN"}, {"EMP_NO", "0102"},     {"DATE", "01/09/26"},  {"PRD_BGN", "01/01/26"},
      {"PRD_END", "01/07/26"}, {"DEPT", D("1")},       {"CHECK", "1234"},     {"SERIAL", "00007"},
      {"HOURS", D("40")},      {"PAYRATE", D("15.5")}, {"REGPAY", D("620")},  {"GROSS", D("620")},
      {"FWSAL", D("620")},     {"FICA", D("38.44")},   {"US_WH", D("74.40")}, {"MDCARE", D("8.99")},
      {"NETPAY", D("498.17")},
  };
  Fields employee{
      {"EMP_NO", "0102"},       {"NAME", "SMITH, JOHN"},    {"SSN", "123-45-6789"},  {"STATUS", "SS"},
      {"EXEMPT", "0101"},       {"ADDRESS", "12 Elm Road"}, {"CITY", "Davis"},       {"STATE", "CA"},
      {"ZIP", "95616"},         {"REGIONLEVY", "CA"},       {"YTDGROSS", D("1860")}, {"YFWSAL", D("1860")},
      {"YTDFICA", D("115.32")}, {"YTDUSWH", D("223.20")},
  };
  Fields company{
      {"NAME", "ABC Restaurants Incorporated"},
      {"TITLE", "ABC Restaurants"},
      {"ADDR", "100 Main Street"},
      {"CITY", "Sacramento"},
      {"STATE", "CA"},
      {"ZIP", "95814-1234"},
      {"PRTHEAD", true},
      {"S_STATE", "CA"},
  };
  Fields program{
      {"PGMNAME", "O'Neil Payroll Services"},
      {"MISC1", "Questions about your pay? Call us."},
      {"MISC2", "Direct deposit is available."},
  };
  std::vector<Fields> states;  // <code>_STCO rows
  // The employee's earlier paychecks of the year; the paycheck itself is added to the
  // history, and `same_day` paychecks with it.
  std::vector<Fields> earlier{
      {{"EMP_NO", "0102"},
       {"DATE", "01/02/26"},
       {"GROSS", D("620")},
       {"FWSAL", D("620")},
       {"FICA", D("38.44")},
       {"US_WH", D("74.40")},
       {"MDCARE", D("8.99")}},
      {{"EMP_NO", "0102"},
       {"DATE", "01/05/26"},
       {"GROSS", D("620")},
       {"FWSAL", D("620")},
       {"FICA", D("38.44")},
       {"US_WH", D("74.40")},
       {"MDCARE", D("8.99")}},
  };
  std::vector<Fields> same_day;
  std::vector<Fields> later;  // paychecks after the pay date: never in the year to date

  static Row row(const char* table, const Fields& f) {
    static std::map<std::string, std::shared_ptr<const RowShape>> shapes;
    auto& shape = shapes[table];
    if (!shape) shape = RowShape::of(common::layout_of(table).fields);
    std::vector<std::pair<std::string_view, engine::Value>> values(f.begin(), f.end());
    return Row::of(shape, values);
  }

  // The inputs; the rows live in the fixture until the next call.
  StubInputs inputs() {
    state_rows_.clear();
    history_rows_.clear();
    for (const Fields& s : states) state_rows_.push_back(row("_STCO", s));
    for (const auto* list : {&earlier, &same_day, &later})
      for (const Fields& h : *list) history_rows_.push_back(row("_DET", h));
    history_rows_.push_back(row("_DET", paycheck));
    StubInputs in;
    in.paycheck = row("_DET", paycheck);
    in.employee = row("_MAST", employee);
    in.company = row("_CO", company);
    in.program = row("PRTAX", program);
    in.states = state_rows_;
    in.history = history_rows_;
    return in;
  }

  StubValues values() { return stub_values(inputs()); }

 private:
  std::vector<Row> state_rows_, history_rows_;
};

// The texts of a stub by field name.
inline std::string at(const StubValues& v, std::string_view name) { return std::string(stub_value(v, name)); }

// Row `row` of the earnings (4 texts) or taxes (3 texts) block.
inline std::vector<std::string> earnings_row(const StubValues& v, int row) {
  std::vector<std::string> r;
  for (int c = 1; c <= 4; ++c) r.push_back(at(v, "L" + std::to_string(row) + std::to_string(c)));
  return r;
}
inline std::vector<std::string> tax_row(const StubValues& v, int row) {
  std::vector<std::string> r;
  for (int c = 1; c <= 3; ++c) r.push_back(at(v, "R" + std::to_string(row) + std::to_string(c)));
  return r;
}

}  // namespace statements::test
