/*
 * Names, finds, builds and reads the export tables of a payroll. A writer starts from the header
 * of a source table or of an existing export, collects record images in memory, and publish()
 * turns them into one file through a temporary name and a rename. The temporary file belongs to
 * the writer from the moment it is made, and an unpublished writer deletes it. Publishing works
 * once per writer, because the temporary file is gone afterwards, whether it was renamed or
 * removed.
 */
#include "payroll/exportfile.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <memory>

#include "engine/date.h"
#include "engine/error.h"
#include "engine/paths.h"
#include "framework/text.h"

namespace payroll {
namespace {

// The cast matters: the ctype functions are undefined for negative values, which a plain char
// above 127 can have.
bool alnum(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }
bool digit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }
char upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

bool iequal(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (upper(a[i]) != upper(b[i])) return false;
  return true;
}

[[noreturn]] void write_error(const std::string& file, const char* op, int os) {
  throw engine::RtError(engine::DRIVER_NAME, engine::EG_WRITE, engine::SUB_WRITE, "Write error", file, op,
                        os);
}

// Closes the descriptor on every way out of a scope, exceptions included. A negative number means
// there is nothing to close.
struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

void write_all(int fd, const std::string& bytes, const std::string& file) {
  size_t done = 0;
  while (done < bytes.size()) {
    // A write may take only part of the bytes, so the loop continues from where it stopped. A
    // signal just repeats the call, and a write of zero bytes is reported as a full disk instead
    // of looping forever.
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) write_error(file, "EXPORT", n < 0 ? errno : ENOSPC);
    done += static_cast<size_t>(n);
  }
}

// A name for the temporary file beside `final_path` that nobody else holds: created
// exclusively, so two requests never share one.
std::string make_temp(const std::string& final_path) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    // For ABC_0615.RDY and process 4711 the first try is ABC_0615.RDY.4711.tmp, the next
    // ABC_0615.RDY.4711-1.tmp. Being in the same folder keeps the later rename within one file
    // system.
    std::string t = final_path + "." + std::to_string(::getpid()) +
                    (attempt ? "-" + std::to_string(attempt) : "") + ".tmp";
    int fd = ::open(t.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    // The empty file stays behind to hold the name; publish() opens it again by path.
    if (fd >= 0) {
      ::close(fd);
      return t;
    }
    // Only a taken name is worth another try. Any other error, such as a missing folder, would
    // come back each time.
    if (errno != EEXIST)
      throw engine::RtError(engine::DRIVER_NAME, engine::EG_CREATE, engine::SUB_CREATE, "Create error", t,
                            "EXPORT", errno);
  }
  throw engine::RtError(engine::DRIVER_NAME, engine::EG_CREATE, engine::SUB_CREATE, "Create error",
                        final_path, "EXPORT", EEXIST);
}

std::string read_header(const std::string& path) {
  Fd f;
  f.fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (f.fd < 0)
    throw engine::RtError(engine::DRIVER_NAME, engine::EG_OPEN, engine::SUB_OPEN, "Open error", path,
                          "EXPORT", errno);
  // The first 32 bytes of a dBASE file tell how long the whole header is. The second read starts
  // at 0 again, so the result holds the prefix and the field descriptors together.
  char prefix[32];
  if (::pread(f.fd, prefix, sizeof prefix, 0) != static_cast<ssize_t>(sizeof prefix))
    throw engine::RtError(engine::DRIVER_NAME, engine::EG_READ, engine::SUB_READ, "Read error", path,
                          "EXPORT", errno);
  engine::DbfHeader h = engine::parse_prefix(std::string_view(prefix, sizeof prefix), path);
  std::string header(h.header_len, '\0');
  if (::pread(f.fd, header.data(), header.size(), 0) != static_cast<ssize_t>(header.size()))
    throw engine::RtError(engine::DRIVER_NAME, engine::EG_READ, engine::SUB_READ, "Read error", path,
                          "EXPORT", errno);
  return header;
}

void sync_folder(const std::string& path) {
  std::string dir = engine::dir_name(path);
  Fd f;
  f.fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (f.fd >= 0) ::fsync(f.fd);  // the rename is done; a folder that cannot sync changes nothing
}

// rename() that refuses to replace an existing name. false when the name is taken.
bool rename_no_replace(const std::string& from, const std::string& to) {
  // The check for an existing name and the rename are one step in the kernel, so no other process
  // can create the name in between.
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno == EEXIST) return false;
  if (errno != EINVAL && errno != ENOSYS) write_error(to, "RENAME", errno);
  // A file system without the no-replace rename: a hard link fails on an existing name.
  if (::link(from.c_str(), to.c_str()) == 0) {
    ::unlink(from.c_str());
    return true;
  }
  if (errno == EEXIST) return false;
  write_error(to, "RENAME", errno);
}

}  // namespace

// ---- names ------------------------------------------------------------------------------

std::string export_file_name(std::string_view code, std::string_view paydate, bool termination) {
  // A date that is too short gives blanks instead of reading past its end. Such a name keeps its
  // length but fails export_name_valid, which wants four digits.
  auto at = [&](size_t i) { return i < paydate.size() ? paydate[i] : ' '; };
  std::string name(code);
  name += '_';
  name += at(0);
  name += at(1);
  name += at(3);
  name += at(4);
  if (termination) name += 'M';
  name += ".RDY";
  for (char& c : name) c = upper(c);
  return name;
}

// The order is put back but the cursor is not, so a caller that was on a particular record has to
// find it again.
std::string first_paydate(engine::Table& text) {
  std::string order = text.order();
  text.set_order("filetext");
  text.go_top();
  std::string date = text.eof() ? std::string() : text.get_string("DATE");
  text.set_order(order);
  return date;
}

bool export_name_valid(std::string_view n) {
  // 12 is 3 + 1 + 4 + 4 characters, and 13 has the extra M. Checking the length first keeps the
  // fixed positions below within the text.
  if (n.size() != 12 && n.size() != 13) return false;
  for (size_t i = 0; i < 3; ++i)
    if (!alnum(n[i])) return false;
  if (n[3] != '_') return false;
  for (size_t i = 4; i < 8; ++i)
    if (!digit(n[i])) return false;
  std::string_view rest = n.substr(8);
  if (n.size() == 13) {
    if (upper(rest[0]) != 'M') return false;
    rest.remove_prefix(1);
  }
  return iequal(rest, ".RDY");
}

// With code "ABC", a posted " abc_0615m.rdy " becomes "ABC_0615M.RDY", while "ABD_0615.RDY" gives
// nothing.
std::optional<std::string> canonical_export_name(std::string_view posted, std::string_view code) {
  posted = framework::trim(posted);
  if (!export_name_valid(posted) || code.size() != 3 || !iequal(posted.substr(0, 3), code))
    return std::nullopt;
  std::string n(posted);
  for (char& c : n) c = upper(c);
  return n;
}

std::string export_folder(const engine::Settings& settings) {
  return settings.default_folder.empty() ? "." : settings.default_folder;
}

std::optional<std::string> find_export(const std::string& folder, std::string_view name) {
  const std::string dir = folder.empty() ? "." : folder;
  std::unique_ptr<DIR, int (*)(DIR*)> d(::opendir(dir.c_str()), ::closedir);
  if (!d) return std::nullopt;
  std::optional<std::string> hit;
  while (dirent* e = ::readdir(d.get())) {
    std::string_view entry = e->d_name;
    if (!iequal(entry, name)) continue;
    // An exact spelling wins over other cases of the name and ends the search. Otherwise the first
    // match in directory order is kept.
    if (entry == name || !hit) hit = dir + "/" + std::string(entry);
    if (entry == name) break;
  }
  struct stat st;
  // lstat looks at the entry itself, so a symbolic link is turned down instead of followed.
  if (!hit || ::lstat(hit->c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return hit;
}

// ---- merging rules ------------------------------------------------------------------------

const std::vector<std::string>& merged_identity_fields() {
  static const std::vector<std::string> f = {"NAME", "SSNO", "EMP_NO",     "DATE",   "PRD_END", "PRD_BGN",
                                             "DEPT", "WCID", "REGIONLEVY", "PERIOD", "PAYTYPE"};
  return f;
}

const std::vector<std::string>& merged_pay_fields() {
  // Built once, on first use: 18 deductions, MYFILTER, 18 numbered UNITS, RATE and PAY fields (3
  // to 8 of each) and 27 single names, 64 in all.
  static const std::vector<std::string> f = [] {
    std::vector<std::string> v;
    for (int n = 1; n <= 18; ++n) v.push_back("DED" + std::to_string(n));
    v.push_back("MYFILTER");
    for (const char* family : {"UNITS", "RATE", "PAY"})
      for (int n = 3; n <= 8; ++n) v.push_back(family + std::to_string(n));
    for (const char* name :
         {"UNITS_OTH", "RATE_OTH", "OTHER",     "MEALS",     "SICKHRS", "SICKRATE", "SICK",
          "VACHRS",    "VACRATE",  "VAC",       "HOLHRS",    "HOLRATE", "HOLPAY",   "NONCASH",
          "HRSDT",     "DTRATE",   "PAYRATE",   "DTPAY",     "HOURS",   "REGPAY",   "HRSOT",
          "OTRATE",    "OTPAY",    "CASH_TIPS", "CHRG_TIPS", "TIPS",    "GROSS"})
      v.push_back(name);
    return v;
  }();
  return f;
}

const std::vector<std::string>& manual_check_fields() {
  static const std::vector<std::string> f = {"FORCHECK", "SDI",  "US_WH",  "ST_WH",
                                             "MDCARE",   "FICA", "NETPAY", "MANUALPAY"};
  return f;
}

// ---- the writer -------------------------------------------------------------------------------

ExportWriter ExportWriter::create(const engine::Table& source, const std::string& final_path) {
  ExportWriter w;
  w.final_ = final_path;
  w.temp_ = make_temp(final_path);
  try {
    // The structure exactly as the source has it: its header bytes, no records, no index.
    source.copy_structure(w.temp_, engine::CreateMode::Replace);
    // Read back from the copy, so header_ has the exact bytes that publish() will write in front
    // of the records.
    w.header_ = read_header(w.temp_);
  } catch (...) {
    w.remove_temp();
    throw;
  }
  w.fields_ = source.fields();
  // Needs fields_ to be filled already, since the lookup table is built from it.
  w.number_fields();
  w.record_len_ = source.record_len();
  return w;
}

ExportWriter ExportWriter::load(engine::Table& existing, const std::string& final_path) {
  ExportWriter w;
  w.final_ = final_path;
  w.header_ = read_header(existing.path());
  w.fields_ = existing.fields();
  w.number_fields();
  w.record_len_ = existing.record_len();
  const uint32_t count = existing.reccount();
  w.records_.reserve(count);
  // Goes by record number, so deleted records come along with their mark: find() passes over them
  // and publish() writes them out again.
  for (uint32_t r = 1; r <= count; ++r) {
    existing.go_to(r);
    w.records_.emplace_back(existing.record());
  }
  // Made last, so a failure while reading the existing export leaves no temporary file to clean
  // up.
  w.temp_ = make_temp(final_path);
  return w;
}

ExportWriter::ExportWriter(ExportWriter&& o) noexcept
    : final_(std::move(o.final_)),
      temp_(std::move(o.temp_)),
      header_(std::move(o.header_)),
      fields_(std::move(o.fields_)),
      field_numbers_(std::move(o.field_numbers_)),
      record_len_(o.record_len_),
      records_(std::move(o.records_)),
      published_(o.published_) {
  // A moved-from string may still hold its text. Without this, the destructor of the old writer
  // would delete the file that the new one now owns.
  o.temp_.clear();
}

ExportWriter::~ExportWriter() {
  if (!published_) remove_temp();
}

void ExportWriter::remove_temp() {
  if (!temp_.empty()) ::unlink(temp_.c_str());
}

// The fields' numbers by name, looked up for every value a writer puts: the first of
// two fields whose names match wins, as a walk of the fields would find it.
void ExportWriter::number_fields() {
  field_numbers_.clear();
  for (size_t i = 0; i < fields_.size(); ++i)
    field_numbers_.emplace(engine::field_key(fields_[i].name), static_cast<int>(i));
}

int ExportWriter::field(std::string_view name) const {
  auto it = field_numbers_.find(engine::field_key(name));
  return it == field_numbers_.end() ? -1 : it->second;
}

// The image must have this export's record length, or all later records would be shifted in the
// file. Records are never taken out again, so the returned number stays valid.
size_t ExportWriter::append(std::string_view image) {
  if (image.size() != record_len_)
    throw engine::RtError(engine::DRIVER_NAME, engine::EG_WRITE, engine::SUB_WRITE,
                          "Write error: a record of another structure", final_, "EXPORT");
  records_.emplace_back(image);
  // Clears the deletion mark, so a record copied from a deleted one is live here.
  records_.back()[0] = ' ';
  return records_.size() - 1;
}

size_t ExportWriter::append_blank() {
  records_.emplace_back(record_len_, ' ');
  return records_.size() - 1;
}

// Both indexes are checked by at(), so a -1 from field() cast to size_t throws instead of reading
// elsewhere.
engine::Value ExportWriter::get(size_t rec, size_t f) const {
  return engine::decode_field(fields_.at(f), records_.at(rec).data());
}

void ExportWriter::put(size_t rec, size_t f, const engine::Value& v) {
  engine::encode_field(fields_.at(f), v, records_.at(rec).data(), final_);
}

std::optional<size_t> ExportWriter::find(size_t f, std::string_view value) const {
  const engine::DbfField& d = fields_.at(f);
  // The value is cut or blank-padded to the field's width, then compared byte for byte: in a field
  // of 9, "123" matches only "123" and six blanks. A number has to be given as it is stored.
  std::string want(value.substr(0, d.len));
  want.resize(d.len, ' ');
  for (size_t r = 0; r < records_.size(); ++r)
    if (records_[r][0] != '*' && records_[r].compare(d.offset, d.len, want) == 0) return r;
  return std::nullopt;
}

Published ExportWriter::publish(Publish how) {
  std::string bytes = header_;
  // Only a copy of the header is patched: the record count at byte 4, today's date in bytes 1 to 3
  // with the year counted from 1900 (2025 is 125), and the index flag in byte 28, as no index goes
  // with the file.
  engine::put_u32(bytes.data() + 4, static_cast<uint32_t>(records_.size()));
  engine::Date today = engine::Date::today();
  bytes[1] = static_cast<char>(today.year() - 1900);
  bytes[2] = static_cast<char>(today.month());
  bytes[3] = static_cast<char>(today.day());
  bytes[28] = static_cast<char>(bytes[28] & ~engine::kFlagStructuralIndex);
  // Header, records and one end byte: a header of 1025 bytes with 3 records of 500 makes 2526.
  bytes.reserve(bytes.size() + records_.size() * record_len_ + 1);
  for (const std::string& r : records_) bytes += r;
  bytes += engine::kEofByte;

  try {
    {
      Fd f;
      f.fd = ::open(temp_.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
      if (f.fd < 0) write_error(temp_, "EXPORT", errno);
      write_all(f.fd, bytes, temp_);
      // The data must reach the disk before the rename; otherwise a crash could leave the final
      // name on an incomplete file.
      if (::fsync(f.fd) != 0) write_error(temp_, "EXPORT", errno);
      int fd = f.fd;
      // Given up before the explicit close, so that Fd does not close the number twice. The close
      // is checked because some file systems report a failed write only then.
      f.fd = -1;
      if (::close(fd) != 0) write_error(temp_, "EXPORT", errno);
    }
    if (how == Publish::Replace) {
      if (::rename(temp_.c_str(), final_.c_str()) != 0) write_error(final_, "RENAME", errno);
    } else {
      // Another spelling of the name counts as taken: the desktop product reads the
      // folder without regard to case.
      if (find_export(engine::dir_name(final_), engine::base_name(final_)) ||
          !rename_no_replace(temp_, final_)) {
        remove_temp();
        return Published::Exists;
      }
    }
  } catch (...) {
    remove_temp();
    throw;
  }
  // Set only once the final name is in place; until then the destructor still removes the
  // temporary file.
  published_ = true;
  sync_folder(final_);
  return Published::Done;
}

void copy_field(ExportWriter& w, size_t rec, std::string_view name, const engine::DbfField& from,
                const char* source_record) {
  int f = w.field(name);
  if (f < 0) return;
  w.put(rec, static_cast<size_t>(f), engine::decode_field(from, source_record));
}

// ---- reading an export --------------------------------------------------------------------

std::optional<PeriodCounts> count_export_periods(const std::string& path, const engine::Settings& settings) {
  std::unique_ptr<engine::Table> t;
  try {
    t = engine::Table::open(path, engine::OpenMode::Shared, settings, nullptr);
  } catch (const engine::RtError&) {
    return std::nullopt;
  }
  if (!t) return std::nullopt;
  PeriodCounts c;
  int period = t->field_index("PERIOD");
  // An export without PERIOD gives four zeros, unlike one that cannot be opened, which gives
  // nothing.
  if (period < 0) return c;
  for (t->go_top(); !t->eof(); t->skip()) {
    if (t->deleted()) continue;
    std::string_view p = t->raw(static_cast<size_t>(period));
    // Only the first character counts, in upper case. Other codes are counted nowhere, so the four
    // numbers may add up to less than the live records.
    char k = p.empty() ? ' ' : p[0];
    if (k == 'W') ++c.weekly;
    if (k == 'B') ++c.biweekly;
    if (k == 'S') ++c.semimonthly;
    if (k == 'M') ++c.monthly;
  }
  return c;
}

}  // namespace payroll
