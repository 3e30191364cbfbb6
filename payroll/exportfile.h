// The export files the portal hands to the bureau's desktop product, which picks them up
// from the company's data folder.
//
// Name. <code>_<MMDD>.RDY, or <code>_<MMDD>M.RDY for a payroll of termination checks:
// the company code, "_", the month and day of the pay date ("mm/dd/yy", characters 1-2
// and 4-5) and the extension, upper case. The name carries no year: each payroll year has
// a data folder of its own. A name is only ever built here, from the verified company
// code and a pay date of the tables; a posted name is checked against this pattern and
// rebuilt, never used as a path.
//
// Format. A dBASE table without an index file whose structure is exactly the structure
// of the company's current-payroll table <code>_TEXT when the file was first written:
// its header with the field descriptors copied byte for byte, the structural-index flag
// cleared, one record per paycheck, the end-of-file byte after the last record.
//
// Writing. A file is never written in place. ExportWriter holds the records in memory
// and publish() writes them into a private temporary file beside the final name (created
// exclusively), puts it on disk and then gives it its name in one rename, so the desktop
// product sees the old file or the new one, never half of one. A writer that is not
// published removes its temporary file, whatever ends the request.
//
//   ExportWriter w = ExportWriter::create(text, folder + "/" + name);   // new export
//   size_t r = w.append(text.record());                                  // a paycheck
//   w.put(r, w.field("GROSS"), engine::Value(gross));
//   if (w.publish(Publish::NoReplace) == Published::Done) ...
//
// A merge into an existing export starts from that file's own header and records
// (ExportWriter::load), which the caller holds under the file lock while it works.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/dbf.h"
#include "engine/table.h"
#include "engine/value.h"

namespace payroll {

// ---- names --------------------------------------------------------------------------

// The name as the older programs built it, blanks and all: "ABC_0615.RDY" for 06/15/25,
// "ABC_    .RDY" for a payroll without a pay date.
std::string export_file_name(std::string_view code, std::string_view paydate, bool termination);

// The pay date a payroll's export is named by: DATE of its first paycheck in social-
// security-number order (tag filetext); "" for an empty payroll. The table's order is
// kept.
std::string first_paydate(engine::Table& text);

// A well-formed name: three letters or digits, "_", four digits, an optional "M",
// ".RDY"; the case of the letters is not looked at.
bool export_name_valid(std::string_view name);

// The canonical (upper-case) form of a posted export name that belongs to `code`,
// nothing when the text is not a well-formed name of that company.
std::optional<std::string> canonical_export_name(std::string_view posted, std::string_view code);

// The folder exports lie in: the data folder the tables are opened from ("." when it is
// the working folder).
std::string export_folder(const engine::Settings& settings);

// The existing regular file of that name in `folder`, its case ignored (the desktop
// product may write another case); nothing when there is none. A link or a folder of
// that name is not an export.
std::optional<std::string> find_export(const std::string& folder, std::string_view name);

// ---- merging rules --------------------------------------------------------------------

// What a second submission of the same pay date copies onto the export record of the
// same employee, and what a new record of the merge gets besides.
const std::vector<std::string>& merged_identity_fields();  // NAME, SSNO, EMP_NO, DATE, ...
const std::vector<std::string>& merged_pay_fields();       // DED1..18, the pay items, GROSS
const std::vector<std::string>& manual_check_fields();     // FORCHECK, the taxes, NETPAY

// ---- the writer ------------------------------------------------------------------------

enum class Publish {
  NoReplace,  // a new export: refused when a file of the name has appeared meanwhile
  Replace,    // a merged export replaces the file it was read from
};

enum class Published {
  Done,
  Exists,  // NoReplace, and the name is taken
};

class ExportWriter {
 public:
  // A new export with the structure of `source`, to become `final_path`. Its temporary
  // file is made at once (exclusively); throws RtError when it cannot be.
  static ExportWriter create(const engine::Table& source, const std::string& final_path);
  // The content of the export `existing` (open, and locked by the caller) to merge into,
  // to replace `final_path`.
  static ExportWriter load(engine::Table& existing, const std::string& final_path);

  ExportWriter(ExportWriter&& other) noexcept;
  ExportWriter& operator=(ExportWriter&&) = delete;
  ExportWriter(const ExportWriter&) = delete;
  ExportWriter& operator=(const ExportWriter&) = delete;
  ~ExportWriter();

  const std::vector<engine::DbfField>& fields() const { return fields_; }
  // The field's number, -1 when the export has no such field.
  int field(std::string_view name) const;
  size_t size() const { return records_.size(); }

  // A record image of this structure (deletion flag first); its number (0-based).
  size_t append(std::string_view image);
  size_t append_blank();
  bool deleted(size_t rec) const { return records_.at(rec)[0] == '*'; }
  engine::Value get(size_t rec, size_t field) const;
  // Throws RtError for a value of the wrong type or one too wide for the field; the
  // record is then unchanged.
  void put(size_t rec, size_t field, const engine::Value& v);
  // The first live record whose field holds exactly these bytes (blank-padded), from the
  // top; nothing when none.
  std::optional<size_t> find(size_t field, std::string_view value) const;

  // Writes, syncs and renames into place. Throws RtError when the file cannot be written
  // whole (the temporary file is then removed and the final name left as it was).
  Published publish(Publish how);
  const std::string& final_path() const { return final_; }
  const std::string& temp_path() const { return temp_; }

 private:
  ExportWriter() = default;
  void remove_temp();
  void number_fields();

  std::string final_, temp_;
  std::string header_;  // every header byte up to the first record
  std::vector<engine::DbfField> fields_;
  std::unordered_map<std::string, int> field_numbers_;  // by engine::field_key of the name
  size_t record_len_ = 0;
  std::vector<std::string> records_;
  bool published_ = false;
};

// Copies a value by field name from one structure to another (the export of an earlier
// submission may have been written before the current payroll table changed): the value
// is decoded with the source's descriptor and encoded with the export's, so a field
// whose widths differ keeps its value or is refused. A field the export lacks is skipped.
void copy_field(ExportWriter& w, size_t rec, std::string_view name, const engine::DbfField& from,
                const char* source_record);

// ---- reading an export --------------------------------------------------------------------

// How many live paychecks of each frequency an export holds.
struct PeriodCounts {
  int weekly = 0, biweekly = 0, semimonthly = 0, monthly = 0;
};

// Opens the export shared (without an index), counts by PERIOD and closes it; nothing
// when it cannot be opened (another program holds it).
std::optional<PeriodCounts> count_export_periods(const std::string& path, const engine::Settings& settings);

}  // namespace payroll
