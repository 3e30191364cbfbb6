/*
 * Works out the figures in three passes over the same list of checks. checks_of first copies the
 * range's checks out of the history table, wc_liability then fixes each class's rate and place in
 * the result, and last it adds every check to its class and to the totals. Working on the copy
 * matters because the rate of a class must be known before its first check is added. CALC_WC_LIAB
 * wraps this for the process's own open tables.
 */
#include "common/workerscomp.h"

#include <algorithm>
#include <map>

#include "common/locking.h"
#include "common/opener.h"
#include "common/tables.h"
#include "framework/text.h"

namespace common {

namespace {

using engine::Decimal;

struct Check {
  long long wcid = 0;
  std::string key;  // date and employee, for the order in which a class's rate is taken
  Decimal rate, fwsal, tips, otpay, dtpay, gross;
};

// A field the table lacks has index -1 and reads as zero, so an older table layout still gives
// figures.
Decimal number(const engine::Table& t, int field) {
  return field < 0 ? Decimal() : t.get_number(static_cast<size_t>(field));
}

// The checks of the range: by the tag on the employee and the date for one employee, by
// the tag that begins with the date for all, each scoped to the range.
std::vector<Check> checks_of(engine::Table& det, engine::Date from, engine::Date to,
                             std::string_view employee) {
  std::vector<Check> out;
  KeepPlace keep(det);
  int date = det.field_index("DATE"), no = det.field_index("EMP_NO"), wcid = det.field_index("WCID"),
      rate = det.field_index("WCRATE"), fwsal = det.field_index("FWSAL"), tips = det.field_index("TIPS"),
      otpay = det.field_index("OTPAY"), dtpay = det.field_index("DTPAY"), gross = det.field_index("GROSS");
  if (date < 0) return out;
  std::string emp(employee);
  bool scoped = emp.empty() ? det.set_order("dates") : det.set_order("EMP_NO_DAT");
  // The scope only narrows the walk. If the tag can't be set, the whole table is read, so the loop
  // tests date and employee again for itself.
  if (scoped) det.set_scope(engine::Value(emp + from.dtos()), engine::Value(emp + to.dtos()));
  for (det.go_top(); !det.eof(); det.skip()) {
    // Two-digit years count from 1990: "90" is 1990 and "89" is 2089.
    engine::Date d = engine::Date::ctod(det.raw(static_cast<size_t>(date)), 1990);
    if (d.blank() || d < from || d > to) continue;
    std::string e =
        no < 0 ? std::string() : std::string(framework::trim_right(det.raw(static_cast<size_t>(no))));
    if (!emp.empty() && e != emp) continue;
    out.push_back({number(det, wcid).to_int(), d.dtos() + e, number(det, rate), number(det, fwsal),
                   number(det, tips), number(det, otpay), number(det, dtpay), number(det, gross)});
  }
  // Must run while the tag is still the active order; `keep` puts the old order and record back on
  // return.
  if (scoped) det.clear_scope();
  return out;
}

std::string class_description(engine::Table* classes, long long wcid) {
  if (!classes) return "Invalid WC Code found";
  KeepPlace keep(*classes);
  for (classes->go_top(); !classes->eof(); classes->skip())
    if (classes->get_number("WCID").to_int() == wcid) {
      std::string d = field_text(*classes, "WCDESC");
      return d.substr(0, 20);
    }
  return "Invalid WC Code found";
}

}  // namespace

WcLiability wc_liability(const WcTables& t, engine::Date from, engine::Date to, std::string_view employee) {
  WcLiability r;
  if (!t.history) return r;
  std::vector<Check> checks = checks_of(*t.history, from, to, employee);
  // The classes, each with the rate of its first check in class, date and employee order.
  std::map<long long, std::pair<std::string, Decimal>> first;
  for (const Check& c : checks) {
    auto it = first.find(c.wcid);
    // The strict comparison keeps the rate met first when two checks share date and employee.
    if (it == first.end() || c.key < it->second.first) first[c.wcid] = {c.key, c.rate};
  }
  std::map<long long, size_t> index;
  // The map runs in ascending class number, which gives the result its order; `index` remembers
  // each class's position for the next loop.
  for (const auto& [wcid, f] : first) {
    index[wcid] = r.classes.size();
    r.classes.push_back({Decimal(wcid).str(4, 0), class_description(t.classes, wcid), f.second, {}, {}});
  }
  for (const Check& c : checks) {
    r.gross += c.gross;
    if (c.rate > Decimal()) {
      // Takes the premium part out of overtime pay: of 150.00 at time and a half 50.00, of 80.00
      // at double time 40.00. With FWSAL 1000.00 and TIPS 100.00 the subject wages are 810.00, and
      // at WCRATE 2.5 the premium is 20.25.
      Decimal ot = Decimal::divide(c.otpay, Decimal(3), 2), dt = Decimal::divide(c.dtpay, Decimal(2), 2);
      Decimal subject = c.fwsal - c.tips - ot - dt;
      WcClass& k = r.classes[index[c.wcid]];
      k.subject += subject;
      k.premium += subject * c.rate * Decimal::from_units(1, 2);
      r.overtime_premium += ot + dt;
      r.tips += c.tips;
    } else {
      r.exempt += c.gross;
    }
  }
  for (const WcClass& k : r.classes) {
    r.subject += k.subject;
    r.premium += k.premium;
  }
  // Stays zero without a company record or the field, and the net premium is then zero too.
  Decimal modifier;
  if (t.company) {
    KeepPlace keep(*t.company);
    t.company->go_top();
    if (!t.company->eof() && t.company->has_field("WCMODRATE")) modifier = t.company->get_number("WCMODRATE");
  }
  r.net_premium = (r.premium * modifier * Decimal::from_units(1, 2)).rounded(2);
  if (t.payments) {
    KeepPlace keep(*t.payments);
    int date = t.payments->field_index("CKDATE"), amt = t.payments->field_index("AMT");
    if (date >= 0 && amt >= 0)
      for (t.payments->go_top(); !t.payments->eof(); t.payments->skip()) {
        engine::Date d = engine::Date::ctod(t.payments->raw(static_cast<size_t>(date)), 1990);
        // Payments are picked by date alone; `employee` plays no part in them.
        if (!d.blank() && d >= from && d <= to) r.paid += t.payments->get_number(static_cast<size_t>(amt));
      }
  }
  return r;
}

WcLiability CALC_WC_LIAB(std::string_view start_date, std::string_view end_date, std::string_view employee) {
  engine::Workspace& ws = workspace();
  const WorkAreas& a = work_areas();
  engine::Area selected = ws.selected();
  WcLiability r = wc_liability({ws.find(a.NDETAILS), ws.find(a.NWCID), ws.find(a.NWCCO), ws.find(a.NWCPD)},
                               engine::Date::ctod(start_date, ws.settings.epoch),
                               engine::Date::ctod(end_date, ws.settings.epoch), framework::trim(employee));
  // Callers go on working in the area they had selected.
  ws.select(selected);
  return r;
}

}  // namespace common
