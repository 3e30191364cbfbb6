/*
 * Turns a request into the JobState the job-cost pages work from, and writes the payroll part of
 * that state back out as hidden fields. Dates and frequency come from the payroll query or from
 * the posted fields, never a mixture. The hidden field names written here are the ones read on the
 * next post, which keeps the payroll the same from page to page.
 */
#include "jobs/context.h"

#include "framework/text.h"
#include "payroll/grid_state.h"

namespace jobs {

// Moves the company table to its first record. An empty table, or one without the USE_WC field,
// counts as no.
bool JobTables::uses_wc() const {
  engine::Table& c = C();
  c.go_top();
  return !c.eof() && c.has_field("USE_WC") && c.get_logical("USE_WC");
}

namespace {

// A field that is missing and one posted as kNil both read as "".
std::string field(const framework::FieldList& posted, std::string_view name) {
  const std::string* v = posted.find(name);
  return !v || *v == framework::kNil ? std::string() : std::string(framework::trim(*v));
}

std::string date_of(std::string_view text, int epoch) {
  std::optional<std::string> d = payroll::normalize_date(text, epoch);
  return d ? *d : std::string();
}

}  // namespace

JobState read_job_state(const framework::FieldList& posted, const common::PageState& ps, int epoch) {
  JobState s;
  s.from_query = ps.from_query;
  if (s.from_query) {
    s.given_paydate = std::string(framework::trim(ps.query_value("paydate")));
    s.enddate = date_of(ps.query_value("periodend"), epoch);
    s.startdate = date_of(ps.query_value("periodstart"), epoch);
    s.period = std::string(framework::trim(ps.query_value("frequency")));
  } else {
    s.given_paydate = field(posted, "cPayDate");
    s.enddate = date_of(field(posted, "cEndDate"), epoch);
    s.startdate = date_of(field(posted, "cStartDate"), epoch);
    s.period = field(posted, "payperiod");
  }
  s.paydate = date_of(s.given_paydate, epoch);
  // Works on an empty text too, which stays empty.
  s.period = s.period.substr(0, 1);
  s.getssn = field(posted, "getSSN");
  s.oneempl = field(posted, "oneempl");
  s.ecurrent = field(posted, "ecurrent");
  long long lines = Decimal::val(field(posted, "lines")).to_int();
  // Held within 0 to 999: "-3" gives 0 and "1200" gives 999.
  s.lines = lines < 0 ? 0 : lines > 999 ? 999 : static_cast<int>(lines);
  std::string esort = field(posted, "getEsort"), sort = field(posted, "getSort");
  // Other values leave the default '1' standing.
  if (!esort.empty() && esort[0] == '2') s.esort = '2';
  if (!sort.empty() && (sort[0] == '2' || sort[0] == '3')) s.sort = sort[0];
  return s;
}

std::string payroll_hidden_fields(const JobState& s) {
  return common::hidden_field("cPayDate", s.paydate) + common::hidden_field("cEndDate", s.enddate) +
         common::hidden_field("cStartDate", s.startdate) + common::hidden_field("payperiod", s.period);
}

}  // namespace jobs
