// The change log of employee records: one row in <code>_CHGS for every value a save of
// the record page changes, with the old and the new value as texts, who changed it, when
// and from which address. The reports of employee changes read these rows.
//
// What is compared is a fixed list of master fields and parts of fields (compared_fields),
// each with its label and whether a difference is computed. A save compares the record as
// it read it under its lock, just before writing, with the record as it writes it, so that
// each row says what this save changed, and nothing another user or the desktop product
// changed in the meantime is put down to it.
//
//   RecordValues before = record_values(mast);           // under the record's lock
//   RecordValues after = before;  set_value(after, mast, "ADDRESS", ...);
//   std::vector<Change> changes = compare_records(compared_fields(captions), before, after);
//   ... WRITE_CHG each, then write the record (both under the same lock) ...
//
// Value texts: a number 15 characters wide with 2 decimals (also the form numbers are
// compared in, so a change below a cent is not logged); a logical "YES" or "NO"; a date
// "mm/dd/yy"; a text, or a part of one, as stored (full width); a coded field by the text
// of its code; a field the table does not have as a blank.
#pragma once

#include <array>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/table.h"
#include "engine/value.h"
#include "engine/workspace.h"

namespace employees {

// Every field of one record by its name (upper case), character values at the field's
// full width.
using RecordValues = std::map<std::string, engine::Value>;

RecordValues record_values(const engine::Table& t);
// Sets a field's value as the table would store it (a text padded or cut to the field's
// width); a field the table does not have is left out.
void set_value(RecordValues& values, const engine::Table& t, std::string_view field, engine::Value v);
// A character field's value as stored (padded); "" when it is not one.
std::string text_value(const RecordValues& values, std::string_view field);

// The company's captions the labels are made of: the deduction captions DNAME1-18 and the
// extra pay types' DPAY3-8, as stored (padded).
struct Captions {
  std::array<std::string, 19> dname;  // 1..18
  std::array<std::string, 9> dpay;    // 3..8
};
Captions read_captions(const engine::Table& company);

enum class Coding { None, Accrual, Eic };

struct ComparePart {
  size_t from = 0, length = 0;  // 1-based; length 0: the whole field
  std::string label;
};

struct CompareEntry {
  std::string field;
  std::vector<ComparePart> parts;  // one part for a whole field
  bool numeric = false;            // a difference old − new is written
  Coding coding = Coding::None;
};

// The compared fields in their order, their labels made with the company's captions.
std::vector<CompareEntry> compared_fields(const Captions& captions);

// The text of a coded field's code ("(N)EVER", "None of The Above"); a blank for a code
// without one.
std::string code_text(Coding coding, std::string_view code);
// A value as the log writes it.
std::string value_text(const engine::Value& v);

struct Change {
  std::string label;
  std::string old_value, new_value;
  std::string differ;  // old − new, 15 wide with 2 decimals, or a blank
};

// The rows for every entry whose value differs between `before` and `after`.
std::vector<Change> compare_records(const std::vector<CompareEntry>& entries, const RecordValues& before,
                                    const RecordValues& after);

// Who and where a row says the change came from.
struct ChangeOrigin {
  std::string user;            // the signed-in user's name in plain text
  std::string remote_address;  // the request's remote address
};
// The user name of the change rows for the verified sign-in's subject (the stored,
// scrambled name of a web user or staff member): plain text, without the scramble's filler.
std::string change_user_name(std::string_view subject);

// WRITE_CHG: appends one row for `change` of the employee whose record, as saved, is
// `saved`. The append waits up to three seconds; false when it was refused. The row's
// record number goes to `appended` (to take it back when the save does not go through).
bool WRITE_CHG(engine::Workspace& ws, engine::Area changes, const RecordValues& saved, const Change& change,
               const ChangeOrigin& origin, uint32_t* appended = nullptr);

}  // namespace employees
