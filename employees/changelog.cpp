/*
 * Finds what changed between two snapshots of an employee record and logs each difference as a row
 * of a change table. A snapshot maps upper-case field names to values; record_values takes one
 * from a table and set_value edits it. compared_fields lists what to compare and how to label it,
 * partly with the company's own captions from read_captions. compare_records walks that list in
 * order and returns the differences as text, and WRITE_CHG appends one of them with the employee,
 * user, time and address.
 */
#include "employees/changelog.h"

#include <ctime>
#include <optional>

#include "common/locking.h"
#include "common/scramble.h"
#include "common/signin.h"
#include "employees/fieldrules.h"
#include "framework/text.h"

namespace employees {

namespace {

std::string upper(std::string_view s) { return framework::ascii_upper(s); }

// A whole field: one part of the given label.
CompareEntry whole(std::string field, std::string label, bool numeric = false) {
  // Position and length 0 mark the whole value; part_text tests for that length before it uses the
  // position.
  return {std::move(field), {{0, 0, std::move(label)}}, numeric, Coding::None};
}

std::string trimmed(std::string_view s) { return std::string(framework::trim(s)); }

// The text of one part of a value: the characters of a text field, or the whole value.
std::string part_text(const engine::Value& v, const ComparePart& p) {
  // Positions count from 1. A part is always returned at its full length, padded with blanks, so a
  // short value equals one with trailing blanks: for the one-character value "M", the part at
  // position 2 is a single blank.
  std::string whole_text = value_text(v);
  if (p.length == 0) return whole_text;
  if (p.from - 1 >= whole_text.size()) return std::string(p.length, ' ');
  std::string s = whole_text.substr(p.from - 1, p.length);
  s.resize(p.length, ' ');
  return s;
}

// The pointer refers into the map, so it is usable only as long as that entry exists.
const engine::Value* find(const RecordValues& values, const std::string& field) {
  auto it = values.find(field);
  return it == values.end() ? nullptr : &it->second;
}

// Local time of the server as HH:MM:SS, eight characters plus the terminator.
std::string now_text() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", tm.tm_hour, tm.tm_min, tm.tm_sec);
  return buf;
}

}  // namespace

// An absent field and one that is not text both give an empty string. The name may be in any case,
// as the keys are upper case.
std::string text_value(const RecordValues& values, std::string_view field) {
  const engine::Value* v = find(values, upper(field));
  return v && v->is_char() ? v->str() : std::string();
}

// Upper-case keys are what lets the fixed names of compared_fields find their values whatever case
// the table uses.
RecordValues record_values(const engine::Table& t) {
  RecordValues values;
  const std::vector<engine::DbfField>& fields = t.fields();
  for (size_t i = 0; i < fields.size(); ++i) values.emplace(upper(fields[i].name), t.get(i));
  return values;
}

// A field the table does not have is ignored. Text is padded or cut to the field's width because
// whole fields are compared character by character: in a field five wide, "ANN" is stored with two
// trailing blanks, and without them it could count as a change.
void set_value(RecordValues& values, const engine::Table& t, std::string_view field, engine::Value v) {
  int i = t.field_index(field);
  if (i < 0) return;
  const engine::DbfField& f = t.fields()[static_cast<size_t>(i)];
  if (v.is_char() && f.type == 'C') v.str().resize(f.len, ' ');
  values[upper(f.name)] = std::move(v);
}

// A caption field the company table lacks becomes an empty caption. Slots are indexed by the
// field's own number, so DPAY3 is dpay[3], and slots 1 and 2 of dpay are not filled here.
Captions read_captions(const engine::Table& company) {
  Captions c;
  auto text = [&](const std::string& name) {
    return company.has_field(name) ? company.get_string(name) : std::string();
  };
  for (int n = 1; n <= 18; ++n) c.dname[n] = text("DNAME" + std::to_string(n));
  for (int n = 3; n <= 8; ++n) c.dpay[n] = text("DPAY" + std::to_string(n));
  return c;
}

// The order of this list is the order in which changes are reported. The numeric flag does not
// affect whether a field differs; it only asks compare_records to work out the amount of the
// difference.
std::vector<CompareEntry> compared_fields(const Captions& captions) {
  std::vector<CompareEntry> v;
  auto wholes = [&](std::initializer_list<std::pair<const char*, const char*>> list, bool numeric) {
    for (const auto& [field, label] : list) v.push_back(whole(field, label, numeric));
  };
  auto chars = [&](std::string field, std::vector<ComparePart> parts, bool numeric = false) {
    v.push_back({std::move(field), std::move(parts), numeric, Coding::None});
  };
  auto caption = [&](int n) { return trimmed(captions.dname[static_cast<size_t>(n)]); };
  // Eighteen numbered fields share one prefix, each labelled with the caption of the same number:
  // DED3 gets the third caption followed by " Standard Amount Deduction".
  auto family = [&](const char* prefix, const char* suffix) {
    for (int n = 1; n <= 18; ++n) v.push_back(whole(prefix + std::to_string(n), caption(n) + suffix, true));
  };

  wholes({{"NAME", "Employee Name"}, {"DEPT", "Employee Department"}}, false);
  wholes({{"WCID", "Worker's Comp Insurance"}}, true);
  wholes({{"SSN", "Employee SSN"}}, false);
  // Packed fields are split so that each position is reported under its own label. In EXEMPT,
  // characters 1 and 2 are the federal part and 3 and 4 the state part.
  chars("STATUS", {{1, 1, "Federal WH Status"}, {2, 1, "State WH Status"}});
  chars("EXEMPT", {{1, 2, "Federal WH Exemption"}, {3, 2, "State WH Exemption"}});
  wholes({{"GENDER", "Employee Gender"}}, false);
  wholes({{"USADD", "Federal WH Addl. Tax"},
          {"PCTUSWH", "Federal WH % of Gross"},
          {"PCTSTWH", "State WH % of Gross"},
          {"STADD", "State WH Addl. Tax"}},
         true);
  wholes({{"REGIONLEVY", "Tax State"}, {"SUISTATE", "SUI State"}, {"TAXSTAT2", "Additional WH State"}},
         false);
  wholes({{"PCTSTWH2", "Withhold this % of Gross"}, {"AMTSTWH2", "Plus Withhold this Fixed $ Amount"}}, true);
  wholes({{"S_NRSDNT", "Employee is Non-resident of the State"},
          {"L1NRSDNT", "Employee is Non-resident of Locality1"},
          {"L2NRSDNT", "Employee is Non-resident of Locality2"},
          {"PERIOD", "Employee Pay Period"},
          {"PAYTYPE", "Employee Pay Type"}},
         false);
  wholes({{"PAYRATE", "Employee Pay Rate"}, {"OTRATE", "Employee OT Rate"}}, true);
  // The caption is the whole label here and stays untrimmed; WRITE_CHG trims it. The hours labels
  // below trim it first because more text follows.
  for (int n = 3; n <= 8; ++n)
    v.push_back(whole("PAYRATE" + std::to_string(n), captions.dpay[static_cast<size_t>(n)], true));
  wholes({{"OTHRATE", "EMployee OTH Rate"},
          {"HOURS1", "Fixed Payrate Hrs/Units"},
          {"HOURS2", "Fixed OT Rate Hrs/Units"}},
         true);
  for (int n = 3; n <= 8; ++n)
    v.push_back(whole("HOURS" + std::to_string(n),
                      trimmed(captions.dpay[static_cast<size_t>(n)]) + " Fixed Hrs/Units", true));
  wholes(
      {{"HRS_OTH", "Fixed OTH Rate Hrs/Units"}, {"TIPS", "Tips"}, {"MEALS", "Meals"}, {"FRINGE", "Fringe"}},
      true);
  family("DED", " Standard Amount Deduction");
  family("PCNT", " Percent Deduction");
  family("HRATE", " Hourly Rate Deduction");
  {
    // PCNTOF holds one character per deduction, so character n belongs to caption n.
    std::vector<ComparePart> parts;
    for (int n = 1; n <= 18; ++n)
      parts.push_back({static_cast<size_t>(n), 1, "Deduction type for: " + caption(n)});
    chars("PCNTOF", parts);
  }
  family("LMT", " Deduction Limited Amount");
  family("TDATE", " Deduction To Date Amount");
  {
    // PAYEES holds four characters per deduction, starting at 4n - 3: the first is at 1 to 4, the
    // second at 5 to 8 and the eighteenth at 69 to 72.
    std::vector<ComparePart> parts;
    for (int n = 1; n <= 18; ++n)
      parts.push_back(
          {static_cast<size_t>(4 * n - 3), 4, captions.dname[static_cast<size_t>(n)] + " Pay to Agency"});
    chars("PAYEES", parts);
  }
  {
    // The order is that of the characters in TAXOPTIONS: entry 0 labels character 1. Reordering
    // the list would put changes under the wrong tax.
    static const char* const taxes[8] = {"Exempt from FED Withholding Tax",
                                         "Exempt from FICA Tax",
                                         "Exempt from SUI Tax",
                                         "Exempt from FUTA Tax",
                                         "Exempt from STATE Withholding Tax",
                                         "Exempt from STAFFGATE Tax",
                                         "Exempt from LOCAL2 Tax",
                                         "Exempt from SDI Tax"};
    std::vector<ComparePart> parts;
    for (size_t n = 1; n <= 8; ++n) parts.push_back({n, 1, taxes[n - 1]});
    chars("TAXOPTIONS", parts);
  }
  wholes({{"SICKPRIOR", "Prior Year Accrued SICK Hours"},
          {"ACC_SICHRS", "Current Year Accrued SICK Hours"},
          {"SIC_ACR_RT", "Maximum SICK Hours per Year"},
          {"VACPRIOR", "Prior Year Accrued VACATION Hours"},
          {"SIC_START", "Start Accruing SICK Hours after This Date"},
          {"ACC_VACHRS", "Current Year Accrued VACATION Hours"},
          {"VAC_ACR_RT", "Maximum VACATION Hours per Year"},
          {"VAC_START", "Start Accruing VACATION Hours after This Date"}},
         false);
  // Coded fields are logged as descriptions instead of the stored letter. They need exactly one
  // part, since compare_records takes only the label of the first.
  v.push_back({"PRT_VAC_T", {{0, 0, "VACATION Accrual Method"}}, false, Coding::Accrual});
  v.push_back({"PRT_SIC_T", {{0, 0, "SICK Accrual Method"}}, false, Coding::Accrual});
  wholes({{"VAC_HR_RT", "VACATION Hours Accrued Per Hours Paid"},
          {"SIC_HR_RT", "SICK Hours Accrued Per Hours Paid"},
          {"VAC_OVER", "Allow to Accrue VACATION over Maximum Hours per Year"},
          {"SIC_OVER", "Allow to Accrue SICK over Maximum Hours per Year"},
          {"VAC_RESET", "Reset VACATION Hours each Year"},
          {"SIC_RESET", "Reset SICK Hours each Year"},
          {"PRTVSSTUB", "Print VAC/SICK Accruals on Pay Stub"}},
         false);
  v.push_back({"EICTABLE", {{0, 0, "Earned Income Credit Qualification"}}, false, Coding::Eic});
  wholes({{"ADDRESS", "Employee Address"},
          {"CITY", "Employee CITY"},
          {"STATE", "Employee Address STATE"},
          {"ZIP", "Employee Address ZIP"},
          {"PHONE", "Employee PHONE"},
          {"STARTDATE", "Employee HIRE DATE"},
          {"ENDDATE", "Employee TERMINATION DATE"},
          {"TIPPED", "TIPPED Employee"}},
         false);
  chars("EOPTIONS", {{1, 1, "Employee Rate is CONFIDENTAL"}});
  wholes({{"PENSION", "W-2 3rd Party SICK Pay"}, {"DEF_COMP", "W-2 Retirement Plan"}}, false);
  static const char* const order[4] = {"1st", "2nd", "3rd", "4th"};
  for (int n = 1; n <= 4; ++n) {
    std::string d = std::string("Dir. Dep ") + order[n - 1] + " ";
    // The parts leave one character between them: the bank name ends at 20 and the next part
    // starts at 22. A change in positions 21, 31, 49, 51 or 55 alone is not reported.
    chars("DP" + std::to_string(n), {{1, 20, d + "Bank Name"},
                                     {22, 9, d + "9-digit R/T No."},
                                     {32, 17, d + "Employee Account No."},
                                     {50, 1, d + "C/S Info"},
                                     {52, 3, d + "% of Deposit"},
                                     {56, 8, d + "Amount of Deposit"}});
  }
  wholes({{"STATUTORY", "Statutory Employee"},
          {"BIRTHDATE", "Employee Birthdate"},
          {"LASTRAISE", "Employee LAst Raise"},
          {"TITLE", "Employee Job Title"},
          {"EMAIL", "Employee Enail"}},
         false);
  return v;
}

// Only the first non-blank character counts, and it must be upper case. A blank or unknown code
// gives a single blank.
std::string code_text(Coding coding, std::string_view code) {
  std::string_view c = framework::trim(code);
  // The test for empty comes first because front() on an empty view is undefined.
  char k = c.empty() ? ' ' : c.front();
  if (coding == Coding::Accrual) {
    switch (k) {
      case 'N':
        return "(N)EVER";
      case 'E':
        return "(E)ARNED HOURS";
      case 'A':
        return "(A)NNUAL AVAILABLE";
      case 'H':
        return "(H)OURS WORKED";
      case 'P':
        return "(P)ER PAYCHECK";
    }
  } else if (coding == Coding::Eic) {
    switch (k) {
      case 'A':
        return "Single or Head of Household";
      case 'B':
        return "Maried Without Spouse Filling Certificate";
      case 'C':
        return "Maried With Spouse Filling Certificate";
      case 'N':
        return "None of The Above";
    }
  }
  return " ";
}

// This text is both what is compared and what is logged. Numbers are formatted 15 wide with two
// decimals, so two numbers that give the same text are not a change.
std::string value_text(const engine::Value& v) {
  switch (v.type()) {
    case engine::Type::Number:
      return v.num().str(15, 2);
    case engine::Type::Logical:
      return v.logical() ? "YES" : "NO";
    case engine::Type::Date:
      return v.date().dtoc();
    case engine::Type::Char:
      return v.str();
  }
  return " ";
}

// Entries whose field is in neither snapshot are skipped. A field in only one is compared with a
// single blank, so a logical field that appears with the value false is reported as a change from
// blank to "NO".
std::vector<Change> compare_records(const std::vector<CompareEntry>& entries, const RecordValues& before,
                                    const RecordValues& after) {
  std::vector<Change> out;
  static const engine::Value missing{std::string(" ")};
  for (const CompareEntry& e : entries) {
    const engine::Value* b = find(before, e.field);
    const engine::Value* a = find(after, e.field);
    if (!b && !a) continue;
    const engine::Value& old_value = b ? *b : missing;
    const engine::Value& new_value = a ? *a : missing;
    // The trimmed codes are compared, not their descriptions, so a change between two unknown
    // codes is still reported, with blank descriptions on both sides.
    if (e.coding != Coding::None) {
      std::string oc = trimmed(value_text(old_value)), nc = trimmed(value_text(new_value));
      if (oc != nc)
        out.push_back({e.parts.front().label, code_text(e.coding, oc), code_text(e.coding, nc), " "});
      continue;
    }
    for (const ComparePart& p : e.parts) {
      std::string o = part_text(old_value, p), n = part_text(new_value, p);
      bool differs = old_value.is_logical() && new_value.is_logical() && p.length == 0
                         ? old_value.logical() != new_value.logical()
                         : o != n;
      if (!differs) continue;
      std::string differ = " ";
      // The difference is old minus new, so an increase is negative: a rate going from 10.00 to
      // 12.50 gives -2.50. It stays a blank unless both sides are numbers.
      if (e.numeric && old_value.is_number() && new_value.is_number())
        differ = (old_value.num() - new_value.num()).str(15, 2);
      out.push_back({p.label, o, n, differ});
    }
  }
  return out;
}

// The staff subject is tested first because it is logged as it stands; any other subject is
// decrypted before the name is taken from it.
std::string change_user_name(std::string_view subject) {
  if (subject == common::STAFF_ACCESS_SUBJECT) return std::string(subject);
  return common::plain_credential(common::WEBDECRYPT(subject));
}

// Returns false when no row could be added; `appended` is then left untouched. On success it
// receives the new record number, if the caller asked for it. The employee's details come from
// `saved`, not from the change itself.
bool WRITE_CHG(engine::Workspace& ws, engine::Area changes, const RecordValues& saved, const Change& change,
               const ChangeOrigin& origin, uint32_t* appended) {
  engine::Table& t = ws[changes];
  // The row arrives with its contents: as one change, or in the caller's.
  std::optional<engine::Table::Batch> batch;
  // A batch is opened only if the caller has none, and only that one is committed below; a
  // caller's batch remains for the caller to finish.
  if (!t.in_batch()) batch.emplace(t);
  if (!common::record_add(ws, 3, changes)) return false;
  uint32_t recno = t.recno();
  if (appended) *appended = recno;
  std::vector<std::pair<size_t, engine::Value>> row;
  // Texts are cut to the widths of the desktop product's table, never refused.
  auto put = [&](const char* field, engine::Value v) {
    // A column the table lacks is skipped, so the row can be written to a table with fewer fields.
    int i = t.field_index(field);
    if (i < 0) return;
    const engine::DbfField& f = t.fields()[static_cast<size_t>(i)];
    // The value is converted to suit the column's type: dates and numbers become text for a
    // character column, and text is read as a number for a numeric one. Cutting comes last so that
    // it also covers converted text.
    if (f.type == 'C' && v.is_date()) v = engine::Value(v.date().dtoc());
    if (f.type == 'N' && v.is_char()) v = engine::Value(engine::Decimal::val(framework::trim(v.str())));
    if (f.type == 'C' && v.is_number()) v = engine::Value(v.num().str(f.len, 2));
    if (v.is_char() && v.str().size() > f.len) v.str().resize(f.len);
    row.emplace_back(static_cast<size_t>(i), std::move(v));
  };
  auto dept = saved.find("DEPT");
  std::string ssn = text_value(saved, "SSN");
  put("EMP_NO", engine::Value(text_value(saved, "EMP_NO")));
  put("NAME", engine::Value(text_value(saved, "NAME")));
  // Copied only when it is a number; otherwise the column is not set.
  if (dept != saved.end() && dept->second.is_number()) put("DEPT", dept->second);
  // A placeholder is logged as eleven blanks instead of being copied as a number.
  put("SSN", engine::Value(ssn_placeholder(ssn) ? std::string(11, ' ') : ssn));
  put("USRNAME", engine::Value(origin.user));
  put("WAGO_WEB", engine::Value("W"));
  put("DATECHG", engine::Value(engine::Date::today()));
  put("TIMECHG", engine::Value(now_text()));
  put("OLDVALUE", engine::Value(change.old_value));
  put("NEWVALUE", engine::Value(change.new_value));
  put("DIFFER", engine::Value(change.differ));
  // The address comes last, so in a narrow column it is cut before the label is.
  put("DESCRIPT", engine::Value(trimmed(change.label) + " (" + origin.remote_address + ")"));
  // The values collected by put are written in one call. The record lock is released only after
  // the commits, so the row is complete before others can lock it.
  t.put_fields(row);
  if (batch) batch->commit();
  t.commit();
  t.unlock_record(recno);
  return true;
}

}  // namespace employees
