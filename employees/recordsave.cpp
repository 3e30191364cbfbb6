#include "employees/recordsave.h"

#include <algorithm>
#include <cstdlib>

#include "employees/fieldrules.h"
#include "framework/text.h"

namespace employees {

std::optional<std::string> posted_value(const framework::FieldList& posted, std::string_view name) {
  const std::string* v = posted.find(name);
  if (!v || *v == framework::kNil) return std::nullopt;
  return *v;
}

bool fits(const engine::DbfField& f, const engine::Value& v) {
  switch (f.type) {
    case 'N':
    case 'F':
      return v.is_number() && v.num().to_field(f.len, f.dec).has_value();
    case 'L':
      return v.is_logical();
    case 'D':
      return v.is_date();
    default:
      return v.is_char() && v.str().size() <= f.len;
  }
}

bool button_pressed(const framework::FieldList& posted, std::string_view name) {
  std::optional<std::string> v = posted_value(posted, std::string(name) + ".x");
  return v && std::atof(v->c_str()) > 0;
}

bool RecordPut::add(std::string_view field, engine::Value v, std::string_view label) {
  int i = t_.field_index(field);
  if (i < 0) return false;
  if (!fits(t_.fields()[static_cast<size_t>(i)], v)) {
    if (std::find(not_saved_.begin(), not_saved_.end(), label) == not_saved_.end())
      not_saved_.emplace_back(label);
    return false;
  }
  values_.emplace_back(static_cast<size_t>(i), std::move(v));
  return true;
}

void RecordPut::write(engine::Table& t, uint32_t recno) {
  // A record just appended in a batch is current and not yet written: it stays so, and is
  // written with these values.
  if (t.eof() || t.recno() != recno) t.go_to(recno);
  t.put_fields(values_);
  t.commit();
}

namespace {

class Writer {
 public:
  Writer(const framework::FieldList& posted, const RecordValues& stored, const engine::Table& master,
         RecordWrites& out)
      : posted_(posted), stored_(stored), master_(master), out_(out) {}

  std::optional<std::string> get(std::string_view name) const { return posted_value(posted_, name); }

  std::string stored_text(const std::string& field) const {
    auto it = stored_.find(field);
    return it != stored_.end() && it->second.is_char() ? it->second.str() : std::string();
  }

  const engine::DbfField* field(std::string_view name) const {
    int i = master_.field_index(name);
    return i < 0 ? nullptr : &master_.fields()[static_cast<size_t>(i)];
  }

  // Writes `v` to `name` when it fits; otherwise names `label` as not saved.
  bool put(std::string_view name, engine::Value v, std::string_view label) {
    const engine::DbfField* f = field(name);
    if (!f) return false;
    if (!fits(*f, v)) {
      refuse(label);
      return false;
    }
    for (auto& [n, value] : out_.fields)
      if (framework::iequals(n, f->name)) {
        value = std::move(v);
        return true;
      }
    out_.fields.emplace_back(std::string(f->name), std::move(v));
    return true;
  }

  void refuse(std::string_view label) {
    if (std::find(out_.not_saved.begin(), out_.not_saved.end(), label) == out_.not_saved.end())
      out_.not_saved.emplace_back(label);
  }

  // The value this save leaves in a text field: written, else stored.
  std::string text_after(std::string_view name) const {
    for (const auto& [n, v] : out_.fields)
      if (framework::iequals(n, name) && v.is_char()) return v.str();
    return stored_text(framework::ascii_upper(name));
  }

  void text(std::string_view posted, std::string_view field, std::string_view label,
            std::string (*rule)(std::string_view)) {
    if (auto v = get(posted)) put(field, engine::Value(rule(*v)), label);
  }
  void number(std::string_view posted, std::string_view field, std::string_view label) {
    auto v = get(posted);
    if (!v) return;
    if (std::optional<engine::Decimal> n = number_rule(*v))
      put(field, engine::Value(*n), label);
    else
      refuse(label);
  }
  void date(std::string_view posted, std::string_view field, std::string_view label, int epoch) {
    auto v = get(posted);
    if (!v) return;
    if (std::optional<std::string> d = date_rule(*v, stored_text(framework::ascii_upper(field)), epoch))
      put(field, engine::Value(*d), label);
    else
      refuse(label);
  }
  void choice(std::string_view posted, const ChoiceList& list, std::string_view field,
              std::string_view label) {
    auto v = get(posted);
    if (!v) return;
    if (std::optional<char> c = list.code(*v))
      put(field, engine::Value(std::string(1, *c)), label);
    else
      refuse(label);
  }
  void check(std::string_view posted, std::string_view field, std::string_view label) {
    std::optional<std::string> v = get(posted);
    put(field, engine::Value(v && *v == "on"), label);
  }
  // A choice among texts the page offered (the state lists).
  void listed(std::string_view posted, const std::vector<std::string>& offered, std::string_view field,
              std::string_view label) {
    auto v = get(posted);
    if (!v) return;
    for (const std::string& o : offered)
      if (*v == o) {
        put(field, engine::Value(std::string(framework::trim(o))), label);
        return;
      }
    refuse(label);
  }

 private:
  const framework::FieldList& posted_;
  const RecordValues& stored_;
  const engine::Table& master_;
  RecordWrites& out_;
};

}  // namespace

RecordWrites record_writes(const framework::FieldList& posted, const RecordValues& stored,
                           const engine::Table& master, const RecordLists& lists, int epoch) {
  RecordWrites out;
  Writer w(posted, stored, master, out);

  std::optional<std::string> first = w.get("First1"), last = w.get("Last1");
  if (first && last) w.put("NAME", engine::Value(name_rule(*last, *first)), "Name");
  w.choice("Gender", GENDERS, "GENDER", "Gender");
  w.text("Address", "ADDRESS", "Address", text_rule);
  w.text("City", "CITY", "City", text_rule);
  w.text("State", "STATE", "State", question_blank);
  w.text("SSN", "SSN", "SSN", ssn_rule);
  w.text("Zip", "ZIP", "ZIP", question_blank);
  w.text("Phone", "PHONE", "Phone", text_rule);
  w.date("BirthDate", "BIRTHDATE", "Birth Date", epoch);

  // The pay rate and the overtime rate go together.
  if (std::optional<std::string> rate = w.get("Payrate")) {
    std::optional<engine::Decimal> n = number_rule(*rate);
    const engine::DbfField *pr = w.field("PAYRATE"), *ot = w.field("OTRATE");
    engine::Value payrate = n ? engine::Value(*n) : engine::Value();
    engine::Value otrate = n ? engine::Value(*n * engine::Decimal::from_units(15, 1)) : engine::Value();
    if (n && pr && fits(*pr, payrate) && (!ot || fits(*ot, otrate))) {
      w.put("PAYRATE", payrate, "Pay Rate");
      w.put("OTRATE", otrate, "Pay Rate");
    } else {
      w.refuse("Pay Rate");
    }
  }

  // The pay period: "Terminated" whenever a valid termination date is posted; the
  // termination date is cleared whenever the period is another.
  std::optional<std::string> period = w.get("payperiod"), end = w.get("EndDate");
  w.date("EndDate", "ENDDATE", "Terminated", epoch);
  if (period) {
    if (std::optional<char> code = period_rule(*period, end.value_or("")))
      w.put("PERIOD", engine::Value(std::string(1, *code)), "Pay Period");
    else
      w.refuse("Pay Period");
  }
  std::string period_after = w.text_after("PERIOD");
  if (period_after.empty() || period_after[0] != 'T')
    w.put("ENDDATE", engine::Value(std::string(BLANK_DATE)), "Terminated");

  w.choice("PayType", PAY_TYPES, "PAYTYPE", "Pay Type");
  w.date("Hiredate", "STARTDATE", "Hire Date", epoch);
  w.date("lastRaise", "LASTRAISE", "Last Raise", epoch);

  std::optional<std::string> fed = w.get("Federalst"), st = w.get("statest");
  if (fed || st) {
    std::string status = w.stored_text("STATUS");
    status.resize(2, ' ');
    if (fed) {
      if (std::optional<char> c = FEDERAL_STATUS.code(*fed))
        status[0] = *c;
      else
        w.refuse("WH Status");
    }
    if (st) {
      if (std::optional<char> c = STATE_STATUS.code(*st))
        status[1] = *c;
      else
        w.refuse("WH Status");
    }
    w.put("STATUS", engine::Value(status), "WH Status");
  }

  std::optional<std::string> fex = w.get("fex"), sex = w.get("sex");
  if (fex || sex) {
    std::string stored = w.stored_text("EXEMPT");
    stored.resize(4, ' ');
    if (std::optional<std::string> e =
            exemption_rule(fex.value_or(stored.substr(0, 2)), sex.value_or(stored.substr(2, 2))))
      w.put("EXEMPT", engine::Value(*e), "Exemptions");
    else
      w.refuse("Exemptions");
  }
  w.number("Usadd", "USADD", "Additional Tax (federal)");
  w.number("Stadd", "STADD", "Additional Tax (state)");

  if (std::optional<std::string> d = w.get("Department")) {
    if (std::optional<long long> n = posted_choice(lists.depts, *d))
      w.put("DEPT", engine::Value(*n), "Department");
    else
      w.refuse("Department");
  }
  if (std::optional<std::string> c = w.get("WC")) {
    if (std::optional<long long> n = posted_choice(lists.classes, *c))
      w.put("WCID", engine::Value(*n), "WC Insurance");
    else
      w.refuse("WC Insurance");
  }
  w.listed("RegionLevy", lists.tax_states(), "REGIONLEVY", "Tax State");
  w.listed("SUIstate", lists.tax_states(), "SUISTATE", "SUI State");
  w.listed("RegionLevy2", lists.additional_states(), "TAXSTAT2", "Additional Withholding State");
  if (framework::trim(w.text_after("SUISTATE")).empty())
    w.put("SUISTATE", engine::Value(std::string(framework::trim(w.text_after("REGIONLEVY")))), "SUI State");

  w.number("WithPerc", "PCTSTWH", "State Withhold Percent of Gross");
  w.number("WithDollar", "PCTUSWH", "Federal Withhold percent of Gross");

  // The vacation and the sick accrual: posted names, master fields, the group's caption.
  struct Accrual {
    const char *method, *max, *prior, *accrued, *start, *rate, *over, *reset, *used;
    const char *f_method, *f_max, *f_prior, *f_accrued, *f_start, *f_rate, *f_over, *f_reset, *f_used;
    std::string group;
  };
  const Accrual accruals[2] = {
      {"vacmethod", "Vac_Acr_Rt", "VacPrior", "Acc_VacHrs", "Vac_Start", "Vac_Hr_Rt", "Vac_over", "Vac_reset",
       "AddVacHrsUsedMax", "PRT_VAC_T", "VAC_ACR_RT", "VACPRIOR", "ACC_VACHRS", "VAC_START", "VAC_HR_RT",
       "VAC_OVER", "VAC_RESET", "VAC_DUSED", "Vacation "},
      {"sicmethod", "Sic_Acr_Rt", "SickPrior", "Acc_SicHrs", "Sic_Start", "Sic_Hr_Rt", "Sic_over",
       "Sic_reset", "AddSickHrsUsedMax", "PRT_SIC_T", "SIC_ACR_RT", "SICKPRIOR", "ACC_SICHRS", "SIC_START",
       "SIC_HR_RT", "SIC_OVER", "SIC_RESET", "SIC_DUSED", "Sick "},
  };
  for (const Accrual& a : accruals) {
    w.choice(a.method, ACCRUAL_METHODS, a.f_method, a.group + "Method");
    w.number(a.max, a.f_max, a.group + "Max Hrs per Year");
    w.number(a.prior, a.f_prior, a.group + "Prev. Yr Hrs Accrued");
    w.number(a.accrued, a.f_accrued, a.group + "Curr. Yr Hrs Accrued");
    w.date(a.start, a.f_start, a.group + "Accruing Starts", epoch);
    w.number(a.rate, a.f_rate, a.group + "Hours to Accrue");
    w.check(a.over, a.f_over, a.group + "Allow Over Max.");
    w.check(a.reset, a.f_reset, a.group + "Reset Hours");
    w.check(a.used, a.f_used, a.group + "Add Hrs Used");
  }
  w.check("Prtvsstub", "PRTVSSTUB", "Print Accruals on Pay Stub");
  w.text("Title", "TITLE", "Job Title", text_rule);
  if (std::optional<std::string> e = w.get("Email")) {
    const engine::DbfField* f = w.field("EMAIL");
    if (std::optional<std::string> v = email_rule(*e, f ? f->len : 0))
      w.put("EMAIL", engine::Value(*v), "e-mail");
    else
      w.refuse("e-mail");
  }
  w.check("Tipped", "TIPPED", "Tipped Employee");
  w.check("Def_Comp", "DEF_COMP", "W-2 Retirement Plan");
  w.check("Pension", "PENSION", "W-2 3rd Party Sick Pay");
  if (framework::trim(w.text_after("EICTABLE")).empty()) w.put("EICTABLE", engine::Value("N"), "EIC");
  return out;
}

}  // namespace employees
