/*
 * Builds the payroll grid's GridState from one of two sources. A non-empty query string wins: it
 * is split by position and the posted fields are not looked at. Otherwise the posted fields are
 * read, with the dates, the filter and the method each going through a chain of fallbacks. Dates
 * from both sources pass through normalize_date, so they end in one form. apply_frequency_buttons
 * is a separate step on the finished state, because it needs the filter already read as the one to
 * return to.
 */
#include "payroll/grid_state.h"

#include "engine/date.h"
#include "engine/decimal.h"
#include "framework/text.h"

namespace payroll {

// read_grid_state uses the size of this list and picks parts 5 to 9 by index, so a reordering must
// be made in both places.
const std::vector<std::string_view> GRID_QUERY = {"xxUname",     "xxUpass", "hregister", "haddendum",
                                                  "hcompany",    "newmark", "paydate",   "periodend",
                                                  "periodstart", "rest"};

namespace {

// A posted value; absent and "NIL" read as "".
std::string field(const framework::FieldList& f, std::string_view name) {
  const std::string* v = f.find(name);
  return !v || *v == framework::kNil ? std::string() : *v;
}

long number(std::string_view text) { return static_cast<long>(engine::Decimal::val(text).to_int()); }

// A key field: blank when absent or when it reads as the number 0.
std::string key_field(const framework::FieldList& f, std::string_view name) {
  std::string v = field(f, name);
  return engine::Decimal::val(v).is_zero() ? std::string() : v;
}

std::string date_or_empty(std::string_view text, int epoch) {
  std::optional<std::string> d = normalize_date(text, epoch);
  return d ? *d : std::string();
}

// "W" gives filter W with adding off and records left at 0. "W|12|T" gives filter W, records from
// the text "12|T", and adding on; "W|12|F" and "W|12|" leave adding off.
void read_rest(GridState& s, std::string_view rest) {
  size_t bar = rest.find('|');
  if (bar == std::string_view::npos) {
    s.filter = std::string(rest);
    s.noadd = true;
    return;
  }
  s.filter = std::string(rest.substr(0, bar));
  std::string_view after = rest.substr(bar + 1);
  s.records = number(after);
  size_t bar2 = after.find('|');
  if (bar2 == std::string_view::npos) {
    s.noadd = true;
    return;
  }
  std::string_view last = after.substr(bar2 + 1);
  s.noadd = last.empty() || last[0] == 'F';
}

}  // namespace

// Two-digit years are read in the hundred years that start at epoch. With epoch 1950, 1/22/2026
// becomes 01/22/26 and reads back the same; 1/22/2060 becomes 01/22/60, reads back as 1960 and is
// turned down.
std::optional<std::string> normalize_date(std::string_view text, int epoch) {
  engine::Date d = engine::Date::ctod(framework::trim(text), epoch);
  if (d.blank()) return std::nullopt;
  std::string s = d.dtoc();
  if (engine::Date::ctod(s, epoch) != d) return std::nullopt;  // a year the two digits cannot hold
  return s;
}

GridState read_grid_state(const framework::FieldList& posted, std::string_view queryString, int epoch) {
  GridState s;
  std::string_view query = framework::trim(queryString);
  if (query == framework::kNil) query = {};

  if (!query.empty()) {
    s.from_query = true;
    s.method = std::string(1, query.back());
    std::vector<std::string> v = proof::read_query(query, GRID_QUERY.size());
    s.newmark = v[5];
    s.deleted = v[5] == "X";
    s.given_workdate = v[6];
    s.workdate = date_or_empty(v[6], epoch);
    s.enddate = date_or_empty(v[7], epoch);
    s.startdate = date_or_empty(v[8], epoch);
    read_rest(s, v[9]);
    s.fsel = false;
    return s;
  }

  // Dates, each with its fallback.
  s.given_workdate = field(posted, "hWorkDate");
  std::optional<std::string> work = normalize_date(s.given_workdate, epoch);
  if (!work) {
    // given_workdate is replaced only when cPayDate has text, so a refusal can still show the
    // hWorkDate that was not a date.
    std::string payDate = field(posted, "cPayDate");
    if (!payDate.empty()) s.given_workdate = payDate;
    work = normalize_date(payDate, epoch);
  }
  s.workdate = work ? *work : std::string();
  std::optional<std::string> end = normalize_date(field(posted, "henddate"), epoch);
  s.enddate = end ? *end : date_or_empty(field(posted, "cEndDate"), epoch);
  std::optional<std::string> start = normalize_date(field(posted, "hStartDate"), epoch);
  s.startdate = start ? *start : date_or_empty(field(posted, "cStartDate"), epoch);

  for (const char* name : {"hfilter", "holdfilter", "payperiod"}) {
    // The first field with text wins; when none has text, the filter ends empty.
    s.filter = field(posted, name);
    if (!s.filter.empty()) break;
  }
  s.newmark = field(posted, "hnewdel");
  s.deleted = s.newmark == "X";
  s.fsel = field(posted, "hwchar") == "w";
  s.noadd = !s.fsel;
  s.records = number(field(posted, "hrecords"));
  std::string from = field(posted, "fromwhere");
  s.fromwhere = from == "sidewage" || from == "deductions" ? from : "nothing";
  s.reperempl = key_field(posted, "hreperempl");
  s.prevempl = key_field(posted, "prevempl");
  s.pagex = number(field(posted, "PageX"));
  s.pagey = number(field(posted, "PageY"));

  // eic outranks cMethod. A posted cMethod is kept as it came, so a method other than A, B or C
  // can leave here, and layout_known tells it apart.
  std::string eic = field(posted, "eic");
  if (eic == "notrec" || eic == "isrec")
    s.method = "A";
  else if (eic == "termrec")
    s.method = "C";
  else if (std::string m = field(posted, "cMethod"); !m.empty())
    s.method = m;
  else
    s.method = "A";
  return s;
}

void apply_frequency_buttons(GridState& s, const framework::FieldList& posted) {
  // Copied before the buttons overwrite s.filter: with weekly and previous both pressed, W is set
  // first and then the filter as read comes back.
  const std::string readFilter = s.filter;
  auto pressed = [&](const char* name) {
    return !engine::Decimal::val(field(posted, std::string(name) + ".x")).is_zero();
  };
  if (pressed("all")) s.filter = "A";
  if (pressed("weekly")) s.filter = "W";
  if (pressed("biweekly")) s.filter = "B";
  if (pressed("semimon")) s.filter = "S";
  if (pressed("monthly")) s.filter = "M";
  if (pressed("previous")) s.filter = readFilter;
}

}  // namespace payroll
