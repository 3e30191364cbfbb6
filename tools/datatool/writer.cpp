/*
 * Writes one table at a time through begin, add for each record, and end. Records are encoded into
 * a buffer that goes to the file in large pieces; end completes the file, closes it and only then
 * has the index built. The open descriptor, the buffer and the record count belong to the current
 * table, while the statistics add up over the folder. A separate function opens a company's table
 * exclusively to hold it.
 */
#include "tools/datatool/writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "engine/dbf.h"
#include "engine/error.h"
#include "engine/paths.h"

namespace datatool {
namespace {

[[noreturn]] void io_error(const std::string& what, const std::string& path) {
  throw std::runtime_error(what + " " + path + ": " + std::strerror(errno));
}

// write may take only part of the data or be interrupted by a signal, so it is repeated until
// nothing is left.
void write_all(int fd, const char* p, size_t n, const std::string& path) {
  while (n > 0) {
    ssize_t w = ::write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      io_error("cannot write", path);
    }
    p += w;
    n -= static_cast<size_t>(w);
  }
}

uint64_t file_size(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
}

// Cuts off the last four characters, so the path must end in a four-character extension such as
// ".dbf".
std::string cdx_path(const std::string& dbf) { return dbf.substr(0, dbf.size() - 4) + ".cdx"; }

}  // namespace

FolderWriter::FolderWriter(std::string folder, engine::IndexDriver* driver, bool desktopTags)
    : folder_(std::move(folder)), driver_(driver), desktop_tags_(desktopTags) {
  settings_.default_folder = folder_;
}

FolderWriter::~FolderWriter() {
  // Closes a table left open when an exception came between begin and end.
  if (fd_ >= 0) ::close(fd_);
}

void FolderWriter::begin(const common::TableLayout& layout, const std::string& stem) {
  layout_ = &layout;
  // The old index is removed along with the old content, since its keys would refer to records
  // that are gone.
  path_ = folder_ + "/" + stem + ".dbf";
  ::unlink(cdx_path(path_).c_str());
  fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd_ < 0) io_error("cannot create", path_);
  std::string header = engine::build_header(layout.fields, 0x03, 0x03);
  // The header just built is parsed back to get the record length and the field descriptions that
  // encode_field works with.
  engine::DbfHeader h = engine::parse_prefix(std::string_view(header).substr(0, 32), path_);
  engine::parse_fields(h, header, path_);
  fields_ = h.fields;
  blank_.assign(h.record_len, ' ');
  buffer_ = header;
  count_ = 0;
}

void FolderWriter::add(const Record& record) {
  size_t at = buffer_.size();
  buffer_ += blank_;
  char* rec = buffer_.data() + at;
  // The first byte of a dBASE record is its deletion mark: a blank for a live record, '*' for a
  // deleted one.
  if (record.deleted()) rec[0] = '*';
  for (const auto& [pos, value] : record.values())
    engine::encode_field(fields_[static_cast<size_t>(pos)], value, rec, path_);
  ++count_;
  // Written out once 1 MiB (1,048,576 bytes) has gathered, so memory use does not grow with the
  // table.
  if (buffer_.size() >= (1u << 20)) flush();
}

void FolderWriter::flush() {
  write_all(fd_, buffer_.data(), buffer_.size(), path_);
  buffer_.clear();
}

void FolderWriter::end() {
  buffer_ += engine::kEofByte;
  flush();
  // The number of records is known only now, so it is written over bytes 4 to 7 of the header,
  // which went out earlier.
  char count[4];
  engine::put_u32(count, count_);
  if (::pwrite(fd_, count, 4, 4) != 4) io_error("cannot write", path_);
  if (::close(fd_) != 0) io_error("cannot close", path_);
  fd_ = -1;
  build_index(path_, *layout_, desktop_tags_, settings_, driver_);
  ++stats_.tables;
  stats_.records += count_;
  stats_.bytes += file_size(path_);
  uint64_t cdx = file_size(cdx_path(path_));
  if (cdx) {
    ++stats_.indexes;
    stats_.bytes += cdx;
  }
}

void build_index(const std::string& dbfPath, const common::TableLayout& layout, bool desktopTags,
                 const engine::Settings& settings, engine::IndexDriver* driver) {
  // A copy, so that adding the desktop tags leaves the shared layout unchanged.
  std::vector<engine::TagSpec> tags = layout.tags;
  if (desktopTags) tags.insert(tags.end(), layout.desktop_tags.begin(), layout.desktop_tags.end());
  if (!driver || tags.empty()) return;
  auto t = engine::Table::open(dbfPath, engine::OpenMode::Exclusive, settings, driver);
  if (!t) throw std::runtime_error("cannot open " + dbfPath + " exclusively to index it");
  for (const auto& tag : tags) t->create_tag(tag);
  t->commit();
}

std::unique_ptr<engine::Table> hold_company(const std::string& folder, const std::string& code) {
  static const engine::Settings settings;
  auto path = engine::find_existing(settings, folder + "/" + code + "_CO.dbf");
  if (!path) throw std::runtime_error("no table " + code + "_CO in " + folder);
  return engine::Table::open(*path, engine::OpenMode::Exclusive, settings);
}

}  // namespace datatool
