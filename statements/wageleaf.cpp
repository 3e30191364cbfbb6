/*
 * Turns an employee number and pay date into pay stubs: it collects the paycheck, history, master,
 * company, state and program rows, computes one set of texts for each paycheck, writes the sets to
 * a temporary table and hands its records one by one to the caller's exporter. The texts are
 * complete before the temporary table is made, so a request without paychecks leaves no file
 * behind. From then on a scope object owns the table and its index file, and an exception from the
 * exporter removes both on its way out.
 */
#include "statements/wageleaf.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <stdexcept>
#include <thread>

#include "common/tables.h"
#include "engine/error.h"
#include "engine/paths.h"
#include "framework/text.h"
#include "statements/stub_template.h"

namespace statements {

namespace {

constexpr const char* STUB_ALIAS = "stub";
// How long a call waits for a free work-table name: the name changes once a second,
// so this is several seconds of requests of the same employee.
constexpr int NAME_TRIES = 40;
// The last try throws instead of waiting, so 40 tries sleep at most 39 times 200 ms, 7.8 seconds.
constexpr auto NAME_WAIT = std::chrono::milliseconds(200);

// Both sides are trimmed because the field may carry padding blanks that the caller's number
// lacks.
bool same_employee(const engine::Table& det, std::string_view empNo) {
  return framework::trim(det.get_string("EMP_NO")) == framework::trim(empNo);
}

// The date field is read as text, so the epoch settles a two-digit year: with 1990, 90 means 1990
// and 89 means 2089.
engine::Date row_date(const engine::Table& det, int epoch) {
  return engine::Date::ctod(det.get_string("DATE"), epoch);
}

// The history rows of the employee, walking the tag from the employee's first row,
// while `keep` says the row belongs; in record order when the tag is missing.
template <class Keep>
std::vector<Row> employee_rows(engine::Table& det, const char* tag, std::string_view empNo,
                               std::string seekKey, Keep keep) {
  common::KeepPlace back(det);
  auto shape = RowShape::of(det);
  std::vector<Row> rows;
  if (det.set_order(tag)) {
    for (det.seek(engine::Value(seekKey)); !det.eof() && same_employee(det, empNo); det.skip()) {
      // A positive answer takes the row, zero passes over it, and a negative one ends the walk
      // because later rows in tag order can't belong either.
      int k = keep(det);
      if (k < 0) break;
      if (k > 0) rows.push_back(Row::of(det, shape));
    }
  } else {
    // Record order says nothing about what follows, so this walk reads the whole table and treats
    // a negative answer like zero.
    det.set_order("");
    for (det.go_top(); !det.eof(); det.skip())
      if (same_employee(det, empNo) && keep(det) > 0) rows.push_back(Row::of(det, shape));
  }
  return rows;
}

// The number becomes part of a file name, so separators, dots and blanks are refused, as are an
// empty number and one over 10 characters.
bool plain_employee_number(std::string_view empNo) {
  if (empNo.empty() || empNo.size() > 10) return false;
  for (char c : empNo)
    if (!std::isalnum(static_cast<unsigned char>(c))) return false;
  return true;
}

Row first_record(engine::Table& t) {
  common::KeepPlace back(t, common::KeepPlace::kRecordOrder);
  t.go_top();
  if (t.eof()) return Row();
  return Row::of(t, RowShape::of(t));
}

Row employee_record(engine::Table& mast, std::string_view empNo) {
  common::KeepPlace back(mast);
  auto shape = RowShape::of(mast);
  if (mast.set_order("emp_no")) {
    // The key is padded with blanks to the field's width, so that 010 is not taken for the
    // beginning of 0102; a longer number is kept whole rather than cut to fit.
    size_t width = std::max<size_t>(common::field_width(mast, "EMP_NO"), empNo.size());
    if (mast.seek(engine::Value(framework::padr(empNo, width)), true)) return Row::of(mast, shape);
    return Row();
  }
  mast.set_order("");
  for (mast.go_top(); !mast.eof(); mast.skip())
    if (framework::trim(mast.get_string("EMP_NO")) == framework::trim(empNo)) return Row::of(mast, shape);
  return Row();
}

std::vector<Row> all_rows(engine::Table& t) {
  auto shape = RowShape::of(t);
  std::vector<Row> rows;
  common::KeepPlace back(t, common::KeepPlace::kRecordOrder);
  for (t.go_top(); !t.eof(); t.skip()) rows.push_back(Row::of(t, shape));
  return rows;
}

// The work table of one call: made exclusively, opened shared as "stub", and closed and
// removed with its index file however the call ends.
class WorkTable {
 public:
  WorkTable(engine::Workspace& ws, const std::string& folder, std::string_view empNo,
            const std::function<std::time_t()>& clock)
      : ws_(ws) {
    for (int attempt = 1;; ++attempt) {
      std::time_t now = clock ? clock() : std::time(nullptr);
      std::string name = wageleaf_table_name(empNo, now);
      std::string wanted = folder.empty() ? name : folder + "/" + name;
      try {
        path_ = ws.create(wanted, stub_fields(), engine::CreateMode::New);
        break;
      } catch (const engine::RtError& e) {
        // Only a name already taken leads to another try; other errors, and a taken name on the
        // last try, pass to the caller.
        if (e.osCode != EEXIST || attempt == NAME_TRIES) throw;
      }
      std::this_thread::sleep_for(NAME_WAIT);
    }
    // A destructor does not run for an object whose constructor throws, so a failure after the
    // file exists has to clean up here.
    try {
      // The name is this call's now; an index file of that name is a leftover of a call
      // that never finished and would be taken for the new table's index.
      remove_index();
      area_ = ws.open(path_, STUB_ALIAS, engine::OpenMode::Shared);
      if (!area_) throw engine::RtError("DBFCDX", engine::EG_OPEN, 0, "Open error", path_, "OPEN");
    } catch (...) {
      discard();
      throw;
    }
  }
  ~WorkTable() { discard(); }
  WorkTable(const WorkTable&) = delete;
  WorkTable& operator=(const WorkTable&) = delete;

  engine::Table& table() { return ws_[area_]; }

 private:
  // Runs from the destructor and the constructor's error path, so errors in closing are swallowed:
  // one escaping would end the program or hide the first failure. The table is closed before its
  // file is unlinked.
  void discard() {
    try {
      if (area_ && ws_.is_open(area_)) {
        ws_[area_].unlock_all();
        ws_.close(area_);
      }
    } catch (...) {
      // Closing is all that is left to do; the files go below in any case.
    }
    area_ = engine::Area();
    ::unlink(path_.c_str());
    remove_index();
  }

  void remove_index() {
    // Drops the four characters of .DBF to get the name the index file shares.
    std::string stem = path_.substr(0, path_.size() - 4);
    ::unlink((stem + ".CDX").c_str());
    try {
      engine::Settings here;
      if (auto other = engine::find_existing(here, stem + ".cdx")) ::unlink(other->c_str());
    } catch (...) {
    }
  }

  engine::Workspace& ws_;
  std::string path_;
  engine::Area area_;
};

}  // namespace

std::vector<Row> paychecks_of(engine::Table& det, std::string_view empNo, engine::Date payDate, int epoch) {
  return employee_rows(det, "SR_EMP_NO_", empNo, std::string(empNo) + payDate.dtos(),
                       [&](const engine::Table& t) {
                         engine::Date d = row_date(t, epoch);
                         // With the tag, rows of one employee rise by date, so the first later
                         // date ends the walk. In record order a later date only skips the row,
                         // since a matching one may still follow.
                         return d == payDate ? 1 : (d > payDate && t.order() != "" ? -1 : 0);
                       });
}

std::vector<Row> history_of(engine::Table& det, std::string_view empNo, engine::Date payDate, int epoch) {
  return employee_rows(det, "EMP_NO_DAT", empNo, std::string(empNo), [&](const engine::Table& t) {
    engine::Date d = row_date(t, epoch);
    return d <= payDate ? 1 : (t.order() != "" ? -1 : 0);
  });
}

std::vector<StubValues> EMP1_LONG_STUB(StubTables& tables, std::string_view empNo, engine::Date payDate,
                                       int epoch) {
  std::vector<Row> paychecks = paychecks_of(tables.det, empNo, payDate, epoch);
  std::vector<StubValues> out;
  if (paychecks.empty()) return out;
  std::vector<Row> history = history_of(tables.det, empNo, payDate, epoch);
  std::vector<Row> states = all_rows(tables.stco);
  StubInputs in;
  in.employee = employee_record(tables.mast, empNo);
  in.company = first_record(tables.co);
  in.program = first_record(tables.program);
  // The inputs hold spans, not copies, of the states and history, so both local vectors must stay
  // alive and unchanged until the loop ends.
  in.states = states;
  in.history = history;
  in.epoch = epoch;
  for (Row& pc : paychecks) {
    // Each paycheck row is used once and may be moved out; the other inputs stay the same for all
    // stubs of the call.
    in.paycheck = std::move(pc);
    out.push_back(stub_values(in));
  }
  return out;
}

// For 01:12:01 local time the seconds are 3600 + 720 + 1 = 4321, written as 04321. Names repeat
// from day to day and within one second, which is why creation must be exclusive.
std::string wageleaf_table_name(std::string_view empNo, std::time_t when) {
  std::tm tm{};
  localtime_r(&when, &tm);
  char seconds[8];
  std::snprintf(seconds, sizeof seconds, "%05d", tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec);
  return "WAGELEAF_" + std::string(empNo) + "_" + seconds + ".DBF";
}

WageleafResult MAKE_WAGELEAF(engine::Workspace& ws, StubTables& tables, std::string_view empNo,
                             engine::Date payDate, const StubExporter& exportStub,
                             const WageleafOptions& options) {
  if (!plain_employee_number(empNo))
    throw std::invalid_argument("an employee number is letters and digits: " + std::string(empNo));
  WageleafResult result;
  std::vector<StubValues> stubs = EMP1_LONG_STUB(tables, empNo, payDate, ws.settings.epoch);
  result.paychecks = static_cast<int>(stubs.size());
  if (stubs.empty()) {
    result.messages.push_back("No data for selected Employee" + std::string(empNo) + payDate.dtos());
    if (!options.batch) result.messages.push_back("No data found for the selected Pay Period!");
    return result;
  }

  WorkTable work(ws, options.data_folder, empNo, options.clock);
  engine::Table& stub = work.table();
  std::vector<std::pair<size_t, engine::Value>> fields(kStubFields);
  for (const StubValues& values : stubs) {
    if (!stub.append_blank())
      throw engine::RtError("DBFCDX", engine::EG_APPENDLOCK, 0, "Append lock failed", stub.path(), "APPEND");
    // Position i in the texts is field i of the table, so the two must keep the same order. The
    // vector is reused, and each pass overwrites its entries.
    for (size_t i = 0; i < values.size(); ++i) fields[i] = {i, engine::Value(values[i])};
    stub.put_fields(fields);
  }
  // The table began empty, so record numbers from 1 follow paycheck order and serve as the stub
  // number given to the exporter.
  uint32_t count = stub.reccount();
  for (uint32_t recno = 1; recno <= count; ++recno) {
    stub.go_to(recno);
    std::string link = exportStub(stub, static_cast<int>(recno));
    if (!link.empty()) result.links.push_back(std::move(link));
    stub.delete_record();
  }
  return result;
}

void export_stub_pdf(Report& report, const engine::Table& stub, const std::string& path,
                     docout::PdfDocument::Options options) {
  // A stub of the same name from an earlier request goes first; the export then writes
  // a new file rather than rewriting that one in place.
  ::unlink(path.c_str());
  // The report keeps a pointer to this local data set, so the binding is cleared on both the
  // normal and the error path before the object goes away.
  TableDataSet data(stub);
  report.bind(kStubDataSet, &data);
  try {
    report.export_pdf(path, std::move(options));
  } catch (...) {
    report.clear_datasets();
    throw;
  }
  report.clear_datasets();
}

}  // namespace statements
