/*
 * Moves paychecks, employees and company settings between engine tables and plain structs.
 * Paychecks are driven by two static lists that pair a column name with a struct member; reading,
 * comparing, width checking and writing walk these lists and find the table's field numbers by
 * position in a per-thread cache. To store a change, a caller keeps the paycheck as read, alters a
 * copy, asks misfit() about the pair and then hands both to write_changes(). Employees are read by
 * position from a list of names, and looked up through a finder that holds the master table in
 * employee-number order while it lives.
 */
#include "payroll/paycheck.h"

#include <functional>

#include "common/tables.h"
#include "framework/text.h"

namespace payroll {
namespace {

// A numeric field of the current payroll and where it lives in a Paycheck.
struct NumberField {
  std::string name;
  // number_fields() sets either this or family, never both. A null here sends of() to the family
  // array, so an entry with neither set must not exist.
  Decimal Paycheck::*scalar = nullptr;
  Numbers Paycheck::*family = nullptr;
  // Index into the family array, equal to the number in the column name: RATE3 has n = 3. A scalar
  // entry carries 0 and does not use it.
  int n = 0;

  // Gives a reference into the paycheck itself, which lets read_paycheck() assign through it. The
  // const overload serves comparing and writing.
  Decimal& of(Paycheck& p) const { return scalar ? p.*scalar : (p.*family)[n]; }
  const Decimal& of(const Paycheck& p) const { return scalar ? p.*scalar : (p.*family)[n]; }
};

struct TextField {
  const char* name;
  std::string Paycheck::*member;
};

// Built on the first call and then shared; C++ guarantees that this initialisation runs once even
// with several threads. The order counts: binding() stores its field numbers in the same order,
// and misfit() reports the first field in this order that does not fit.
const std::vector<NumberField>& number_fields() {
  static const std::vector<NumberField> fields = [] {
    std::vector<NumberField> v;
    auto one = [&](const char* name, Decimal Paycheck::*m) { v.push_back({name, m, nullptr, 0}); };
    // Both bounds are included, so a call with "PAY", 3 and 8 adds PAY3 to PAY8, each tied to the
    // array element of the same number.
    auto family = [&](const char* prefix, Numbers Paycheck::*m, int from, int to) {
      for (int n = from; n <= to; ++n) v.push_back({prefix + std::to_string(n), nullptr, m, n});
    };
    one("DEPT", &Paycheck::dept);
    one("WCID", &Paycheck::wcid);
    one("HOURS", &Paycheck::hours);
    one("PAYRATE", &Paycheck::payrate);
    one("REGPAY", &Paycheck::regpay);
    one("SALARY", &Paycheck::salary);
    one("OTRATE", &Paycheck::otrate);
    one("HRSOT", &Paycheck::hrsot);
    one("OTPAY", &Paycheck::otpay);
    one("DTRATE", &Paycheck::dtrate);
    one("HRSDT", &Paycheck::hrsdt);
    one("DTPAY", &Paycheck::dtpay);
    // The extra pay arrays hold 19 entries, but only 3 to 8 are listed. A value put into another
    // entry is neither compared, checked nor written.
    family("RATE", &Paycheck::rate, kFirstExtra, kLastExtra);
    family("UNITS", &Paycheck::units, kFirstExtra, kLastExtra);
    family("PAY", &Paycheck::pay, kFirstExtra, kLastExtra);
    one("UNITS_OTH", &Paycheck::units_oth);
    one("RATE_OTH", &Paycheck::rate_oth);
    one("OTHER", &Paycheck::other);
    one("SICKHRS", &Paycheck::sickhrs);
    one("SICKRATE", &Paycheck::sickrate);
    one("SICK", &Paycheck::sick);
    one("VACHRS", &Paycheck::vachrs);
    one("VACRATE", &Paycheck::vacrate);
    one("VAC", &Paycheck::vac);
    one("HOLHRS", &Paycheck::holhrs);
    one("HOLRATE", &Paycheck::holrate);
    one("HOLPAY", &Paycheck::holpay);
    one("CASH_TIPS", &Paycheck::cash_tips);
    one("CHRG_TIPS", &Paycheck::chrg_tips);
    one("TIPS", &Paycheck::tips);
    one("MEALS", &Paycheck::meals);
    one("NONCASH", &Paycheck::noncash);
    family("DED", &Paycheck::ded, 1, kSlots);
    one("GROSS", &Paycheck::gross);
    one("MANUALPAY", &Paycheck::manualpay);
    one("NETPAY", &Paycheck::netpay);
    one("FICA", &Paycheck::fica);
    one("MDCARE", &Paycheck::mdcare);
    one("ST_WH", &Paycheck::st_wh);
    one("US_WH", &Paycheck::us_wh);
    one("SDI", &Paycheck::sdi);
    return v;
  }();
  return fields;
}

// Texts are compared byte for byte by the functions that use this list, so "A" and "A " count as
// different values.
const std::vector<TextField>& text_fields() {
  static const std::vector<TextField> fields = {
      {"NAME", &Paycheck::name},
      {"EMP_NO", &Paycheck::emp_no},
      {"SSNO", &Paycheck::ssno},
      {"DATE", &Paycheck::date},
      {"PRD_END", &Paycheck::prd_end},
      {"PRD_BGN", &Paycheck::prd_bgn},
      {"PERIOD", &Paycheck::period},
      {"PAYTYPE", &Paycheck::paytype},
      {"REGIONLEVY", &Paycheck::regionlevy},
      {"COMMENT", &Paycheck::comment},
      {"MYFILTER", &Paycheck::myfilter},
      {"MYSERIAL", &Paycheck::myserial},
      {"FORCHECK", &Paycheck::forcheck},
  };
  return fields;
}

// The field numbers of one table, looked up once per table file: a grid page reads
// every row, and a name look-up per field and row would cost more than the reading.
struct Binding {
  std::string path;
  size_t field_count = 0;
  // Parallel to number_fields() and text_fields(): entry i is the table's field number for list
  // entry i, negative when the table has no such field.
  std::vector<int> numbers, texts;
};

// Each thread keeps one binding, and the returned reference points at it. Calling this for a
// second table on the same thread overwrites what the first caller still refers to, so finish with
// one table before binding the next.
const Binding& binding(const engine::Table& t) {
  static thread_local Binding b;
  if (b.path != t.path() || b.field_count != t.fields().size()) {
    b.path = t.path();
    b.field_count = t.fields().size();
    b.numbers.clear();
    b.texts.clear();
    for (const NumberField& f : number_fields()) b.numbers.push_back(t.field_index(f.name));
    for (const TextField& f : text_fields()) b.texts.push_back(t.field_index(f.name));
  }
  return b;
}

// The master's fields that read_employee() takes, in the order it takes them.
const std::vector<std::string>& employee_fields() {
  // read_employee() takes these by position, not by name. A name inserted here without a read at
  // the same place there would shift the later values into the wrong members.
  static const std::vector<std::string> names = [] {
    std::vector<std::string> v = {"EMP_NO",    "NAME",       "SSN",     "PERIOD",     "PAYTYPE",
                                  "EOPTIONS",  "TAXOPTIONS", "PCNTOF",  "REGIONLEVY", "DEPT",
                                  "PAYRATE",   "OTRATE",     "OTHRATE", "HRS_OTH",    "TIPS",
                                  "CASH_TIPS", "CHRG_TIPS",  "MEALS",   "FRINGE"};
    auto family = [&](const char* prefix, int from, int to) {
      for (int n = from; n <= to; ++n) v.push_back(prefix + std::to_string(n));
    };
    family("PAYRATE", kFirstExtra, kLastExtra);
    family("HOURS", 1, kLastExtra);
    // Whole families follow one another, DED1 to DED18 before PCNT1, not slot by slot. With the 19
    // single names, 6 pay rates and 8 hours, the 5 families of 18 make 123 names.
    for (const char* prefix : {"DED", "PCNT", "HRATE", "LMT", "TDATE"}) family(prefix, 1, kSlots);
    return v;
  }();
  return names;
}

// Their field numbers in one master file, looked up once (the payroll's row creation
// reads every employee).
struct EmployeeBinding {
  std::string path;
  size_t field_count = 0;
  std::vector<int> fields;
};

const EmployeeBinding& employee_binding(const engine::Table& t) {
  static thread_local EmployeeBinding b;
  if (b.path != t.path() || b.field_count != t.fields().size() || b.fields.empty()) {
    b.path = t.path();
    b.field_count = t.fields().size();
    b.fields.clear();
    for (const std::string& name : employee_fields()) b.fields.push_back(t.field_index(name));
  }
  return b;
}

// Looks the name up on each call, which is cheap enough for the one company record. A field the
// table lacks reads as empty text.
std::string text_of(const engine::Table& t, const char* name) {
  int i = t.field_index(name);
  return i < 0 ? std::string() : std::string(t.raw(static_cast<size_t>(i)));
}

// Only the first character counts. A blank, an empty text or a missing field gives false, so an
// option the table does not have is off.
bool logical_of(const engine::Table& t, const char* name) {
  int i = t.field_index(name);
  if (i < 0) return false;
  std::string_view raw = t.raw(static_cast<size_t>(i));
  return !raw.empty() && (raw[0] == 'T' || raw[0] == 't' || raw[0] == 'Y' || raw[0] == 'y');
}

}  // namespace

// Blanks between the number and the serial stay, because only the end is trimmed: "12  " with
// serial "7" gives "12  7".
std::string Paycheck::trimmed_key() const { return std::string(framework::trim_right(key())); }

// Slot numbers start at 1 and the text at 0, so with "ABC" method(3) gives 'C' and method(4) a
// blank. The n >= 1 test keeps 0 from reading before the text.
char Employee::method(int n) const {
  return n >= 1 && static_cast<size_t>(n) <= pcntof.size() ? pcntof[n - 1] : ' ';
}

bool Employee::confidential(bool registered) const {
  return registered && !eoptions.empty() && eoptions[0] == 'Y';
}

// A tax number beyond the end of the text, or below 1, counts as not exempt.
bool Employee::exempt(int tax) const {
  return tax >= 1 && static_cast<size_t>(tax) <= taxoptions.size() && taxoptions[tax - 1] == 'Y';
}

bool Employee::inactive() const { return !period.empty() && (period[0] == 'T' || period[0] == 'I'); }

std::string Company::extra_caption(int n) const {
  static const char* const builtin[] = {"RETRO", "BONUS", "COMMISSION", "OFC-MAINT", "BKKG", "RENEVALS"};
  if (n < kFirstExtra || n > kLastExtra) return {};
  // The built-in captions start with type 3, so type 3 uses index 0 and type 8 index 5. The range
  // test above guards both arrays; widening the range of extra types needs more captions here.
  return dpay[n].empty() ? builtin[n - kFirstExtra] : dpay[n];
}

std::vector<std::pair<std::string, engine::Value>> paycheck_values(const Paycheck& p) {
  std::vector<std::pair<std::string, engine::Value>> out;
  for (const NumberField& f : number_fields()) out.emplace_back(f.name, engine::Value(f.of(p)));
  for (const TextField& f : text_fields()) out.emplace_back(f.name, engine::Value(p.*(f.member)));
  return out;
}

// A field the table lacks keeps its default, 0 or empty text. Texts are taken as stored, without
// trimming, so an untouched copy compares equal and causes no write.
Paycheck read_paycheck(const engine::Table& t) {
  const Binding& b = binding(t);
  Paycheck p;
  p.recno = t.recno();
  const auto& nf = number_fields();
  for (size_t i = 0; i < nf.size(); ++i)
    if (b.numbers[i] >= 0) nf[i].of(p) = t.get_number(static_cast<size_t>(b.numbers[i]));
  const auto& tf = text_fields();
  for (size_t i = 0; i < tf.size(); ++i)
    if (b.texts[i] >= 0) p.*(tf[i].member) = std::string(t.raw(static_cast<size_t>(b.texts[i])));
  return p;
}

Employee read_employee(const engine::Table& t) {
  const EmployeeBinding& b = employee_binding(t);
  // Position in employee_fields(). Each text() or number() call moves it on by one, also when the
  // master lacks the field, so the reads below stay aligned.
  size_t at = 0;
  auto text = [&] {
    const int i = b.fields[at++];
    return i < 0 ? std::string() : std::string(t.raw(static_cast<size_t>(i)));
  };
  auto number = [&] {
    const int i = b.fields[at++];
    return i < 0 ? Decimal() : t.get_number(static_cast<size_t>(i));
  };
  auto numbers = [&](int from, int to, Numbers& into) {
    for (int n = from; n <= to; ++n) into[n] = number();
  };
  // In the order of employee_fields().
  Employee e;
  // Past the last record found is false, though the remaining members are still filled by the
  // reads that follow.
  e.found = !t.eof();
  e.recno = t.recno();
  e.emp_no = text();
  e.name = text();
  e.ssn = text();
  e.period = text();
  e.paytype = text();
  e.eoptions = text();
  e.taxoptions = text();
  e.pcntof = text();
  e.regionlevy = text();
  e.dept = number();
  e.payrate = number();
  e.otrate = number();
  e.othrate = number();
  e.hrs_oth = number();
  e.tips = number();
  e.cash_tips = number();
  e.chrg_tips = number();
  e.meals = number();
  e.fringe = number();
  // The 19 single reads end here. Counting from 0, PAYRATE3 is at position 19, HOURS1 at 25, DED1
  // at 33 and PCNT1 at 51.
  numbers(kFirstExtra, kLastExtra, e.payrate_n);
  numbers(1, kLastExtra, e.hours_n);
  numbers(1, kSlots, e.ded);
  numbers(1, kSlots, e.pcnt);
  numbers(1, kSlots, e.hrate);
  numbers(1, kSlots, e.lmt);
  numbers(1, kSlots, e.tdate);
  return e;
}

Company read_company(const engine::Table& t) {
  Company c;
  // With no record the result is a default Company: every option off, no slot in use and no
  // captions.
  if (t.eof()) return c;
  c.name = framework::trim(text_of(t, "NAME"));
  c.title = framework::trim(text_of(t, "TITLE"));
  c.state = framework::trim(text_of(t, "STATE"));
  c.pgmoptions = text_of(t, "PGMOPTIONS");
  c.usedepts = logical_of(t, "USEDEPTS");
  c.usejob = logical_of(t, "USEJOB");
  c.usemeals = logical_of(t, "USEMEALS");
  c.usetips = logical_of(t, "USETIPS");
  for (int n = 1; n <= kSlots; ++n) {
    std::string k = std::to_string(n);
    std::string type = text_of(t, ("TYPE" + k).c_str());
    c.type[n] = type.empty() ? ' ' : type[0];
    c.xded[n] = logical_of(t, ("XDED" + k).c_str());
    // Trimming turns an all-blank caption into an empty text; extra_caption() relies on the same
    // for DPAY to choose the built-in caption.
    c.dname[n] = framework::trim(text_of(t, ("DNAME" + k).c_str()));
  }
  for (int n = kFirstExtra; n <= kLastExtra; ++n)
    c.dpay[n] = framework::trim(text_of(t, ("DPAY" + std::to_string(n)).c_str()));
  return c;
}

std::string row_name(const Paycheck& p) {
  return std::string(framework::trim(p.name)) + " (" + p.trimmed_key() + ")";
}

// The temporary finder lives until the return expression is finished, so the employee is read
// before the master's place is given back.
Employee find_employee(engine::Table& mast, std::string_view empNo) {
  return EmployeeFinder(mast).find(empNo);
}

// KeepPlace has to be created before set_order(), or it would record the emp_no order instead of
// the one the caller had.
EmployeeFinder::EmployeeFinder(engine::Table& mast)
    : mast_(mast), keep_(std::make_unique<common::KeepPlace>(mast)) {
  mast.set_order("emp_no");
}

// Defined here because the header only declares KeepPlace, and the unique_ptr needs the full type
// to delete it.
EmployeeFinder::~EmployeeFinder() = default;

// Searches in the order the constructor set, so nothing else may change the master's order while
// the finder is in use. Without a match the default Employee, with found false, is returned.
Employee EmployeeFinder::find(std::string_view empNo) {
  Employee e;
  if (mast_.seek(engine::Value(std::string(empNo)), true)) e = read_employee(mast_);
  return e;
}

// Looks at changed numbers only: an unchanged value passes even if it would not fit. Texts are not
// checked, and a number the table lacks is passed over, leaving it to write_changes() to raise the
// error.
std::optional<std::string> misfit(const engine::Table& t, const Paycheck& before, const Paycheck& after) {
  const Binding& b = binding(t);
  const auto& nf = number_fields();
  for (size_t i = 0; i < nf.size(); ++i) {
    if (nf[i].of(before) == nf[i].of(after) || b.numbers[i] < 0) continue;
    const engine::DbfField& f = t.fields()[static_cast<size_t>(b.numbers[i])];
    // The width includes the decimal point and a minus sign: with width 7 and 2 decimals, 1234.56
    // fits and 12345.67 does not.
    if (!nf[i].of(after).to_field(f.len, f.dec)) return nf[i].name;
  }
  return std::nullopt;
}

// The record number is in neither list, so paychecks from two different rows can compare equal.
bool same_fields(const Paycheck& a, const Paycheck& b) {
  for (const auto& f : number_fields())
    if (f.of(a) != f.of(b)) return false;
  for (const auto& f : text_fields())
    if (a.*(f.member) != b.*(f.member)) return false;
  return true;
}

int write_changes(engine::Table& t, const Paycheck& before, const Paycheck& after) {
  const Binding& b = binding(t);
  std::vector<std::pair<size_t, engine::Value>> changes;
  // The fields that change, as one write: a field the table lacks raises the
  // missing-field error (the read of it) before anything is written.
  const auto& nf = number_fields();
  for (size_t i = 0; i < nf.size(); ++i) {
    if (nf[i].of(before) == nf[i].of(after)) continue;
    if (b.numbers[i] < 0) t.get(nf[i].name);  // raises the missing-field error
    changes.emplace_back(static_cast<size_t>(b.numbers[i]), engine::Value(nf[i].of(after)));
  }
  const auto& tf = text_fields();
  for (size_t i = 0; i < tf.size(); ++i) {
    const std::string& v = after.*(tf[i].member);
    if (before.*(tf[i].member) == v) continue;
    if (b.texts[i] < 0) t.get(tf[i].name);  // raises the missing-field error
    changes.emplace_back(static_cast<size_t>(b.texts[i]), engine::Value(v));
  }
  // Without a difference the table is not written at all and the result is 0. If just HOURS and
  // GROSS differ, one call carries both and the result is 2.
  if (!changes.empty()) t.put_fields(changes);
  return static_cast<int>(changes.size());
}

// The table supplies only the field layout and its path; its current record is not changed. The
// image must already be a full record, as encode_field() receives a bare pointer to its start.
// Fields are encoded one at a time, so an error on a later field leaves the earlier ones already
// changed in the image.
void encode_changes(const engine::Table& t, std::string& image, const Paycheck& before,
                    const Paycheck& after) {
  const Binding& b = binding(t);
  auto encode = [&](int field, const engine::Value& v) {
    engine::encode_field(t.fields()[static_cast<size_t>(field)], v, image.data(), t.path());
  };
  const auto& nf = number_fields();
  for (size_t i = 0; i < nf.size(); ++i)
    if (nf[i].of(before) != nf[i].of(after) && b.numbers[i] >= 0)
      encode(b.numbers[i], engine::Value(nf[i].of(after)));
  const auto& tf = text_fields();
  for (size_t i = 0; i < tf.size(); ++i) {
    const std::string& v = after.*(tf[i].member);
    if (before.*(tf[i].member) != v && b.texts[i] >= 0) encode(b.texts[i], engine::Value(v));
  }
}

}  // namespace payroll
