/*
 * Keeps open tables in numbered slots, where area n is slots_[n - 1] and a null table pointer
 * marks a free slot. Opening by name resolves the path first, then hands it to the step that
 * checks the alias, opens the table and fills a slot. Lookups by number or alias skip free slots,
 * so closing one area leaves the numbers of the others unchanged.
 */
#include "engine/workspace.h"

#include <cerrno>

#include "engine/error.h"
#include "engine/paths.h"

namespace engine {

namespace {

std::string upper(std::string s) {
  // Only ASCII letters change; other bytes stay as they are, so aliases differing in the case of
  // an accented letter remain distinct.
  for (auto& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return s;
}

std::string alias_for(const std::string& path) {
  std::string b = base_name(path);
  size_t dot = b.rfind('.');
  // A dot in first position is kept as part of the name, so the alias cannot become empty that
  // way: "abc.dbf" gives ABC, ".dbf" gives .DBF.
  if (dot != std::string::npos && dot > 0) b.resize(dot);
  return upper(b);
}

}  // namespace

std::string Workspace::find_table(const std::string& name) const {
  auto p = find_existing(settings, with_default_extension(name));
  return p ? *p : std::string();
}

Area Workspace::open(const std::string& name, const std::string& alias, OpenMode mode,
                     const std::string& order) {
  std::string file = with_default_extension(name);
  auto path = find_existing(settings, file);
  if (!path) throw RtError(DRIVER_NAME, EG_OPEN, SUB_OPEN, "Open error", file, "OPEN", ENOENT);
  return open_found(*path, alias, mode, order);
}

Area Workspace::open_found(const std::string& path, const std::string& alias, OpenMode mode,
                           const std::string& order) {
  std::string a = upper(alias.empty() ? alias_for(path) : alias);
  // Checked before the table is opened, so a duplicate alias leaves neterr_, the slots and the
  // selected area untouched.
  if (area_of(a)) throw RtError("BASE", EG_ARG, SUB_OPEN, "Alias already in use: " + a, path, "OPEN");
  // Table::open reports a missing file as open() does: "Open error", the path, ENOENT.
  auto table = Table::open(path, mode, settings, driver_);
  // A null table means the open was refused; no slot has been taken yet and the previous selection
  // stands.
  if (!table) {
    neterr_ = true;
    return Area();
  }
  neterr_ = false;
  // The lowest free slot is reused: with areas 1 and 3 open, i stops at 1 and the new table
  // becomes area 2.
  size_t i = 0;
  while (i < slots_.size() && slots_[i].table) ++i;
  if (i == slots_.size()) slots_.emplace_back();
  slots_[i].table = std::move(table);
  slots_[i].alias = a;
  current_ = Area(static_cast<int>(i + 1));
  if (!order.empty()) slots_[i].table->set_order(order);
  slots_[i].table->go_top_opened();
  return current_;
}

std::string Workspace::create(const std::string& name, const Layout& layout, CreateMode mode,
                              uint8_t codepage) {
  std::string path = path_for_new(settings, with_default_extension(name));
  Table::create(path, layout, mode, codepage, settings.locks);
  return path;
}

Table* Workspace::find(Area a) const {
  size_t i = static_cast<size_t>(a.number());
  // Area() has number 0 and is turned away here, before i - 1 could wrap around.
  if (i < 1 || i > slots_.size()) return nullptr;
  return slots_[i - 1].table.get();
}

Table& Workspace::operator[](Area a) const {
  Table* t = find(a);
  if (!t)
    throw RtError("BASE", EG_NOTABLE, 1002, "Work area not in use: " + std::to_string(a.number()), {},
                  "SELECT");
  return *t;
}

Area Workspace::area_of(const std::string& alias) const {
  std::string a = upper(alias);
  for (size_t i = 0; i < slots_.size(); ++i)
    if (slots_[i].table && slots_[i].alias == a) return Area(static_cast<int>(i + 1));
  return Area();
}

const std::string& Workspace::alias(Area a) const {
  // Gives the returned reference something lasting to point at when the area is not in use.
  static const std::string none;
  size_t i = static_cast<size_t>(a.number());
  if (i < 1 || i > slots_.size() || !slots_[i - 1].table) return none;
  return slots_[i - 1].alias;
}

void Workspace::close(Area a) {
  size_t i = static_cast<size_t>(a.number());
  if (i < 1 || i > slots_.size()) return;
  // The slot stays in the vector, empty, and current_ is not changed even if it names this area.
  slots_[i - 1].table.reset();
  slots_[i - 1].alias.clear();
}

void Workspace::close_all() {
  for (auto& s : slots_) {
    s.table.reset();
    s.alias.clear();
  }
  slots_.clear();
  current_ = Area();
}

bool Workspace::append_blank(Area a) {
  // An unused area throws here, before neterr_ is touched.
  bool ok = (*this)[a].append_blank();
  neterr_ = !ok;
  return ok;
}

}  // namespace engine
