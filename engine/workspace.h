// The work areas of one process: numbered slots holding open tables under their
// aliases, the process defaults, and the network-error flag.
//
//   engine::Workspace ws;                      // defaults: deleted hidden, epoch 1990
//   ws.settings.default_folder = netdir;       // NETDIR
//   engine::Area a = ws.open("abc_mast", "MAST", engine::OpenMode::Shared);
//   if (!a) { /* ws.neterr(): another process holds it exclusively */ }
//   engine::Table& t = ws[a];
//   for (t.go_top(); !t.eof(); t.skip()) ... t.get("NAME") ...
//
// A refused open or append sets neterr() and reports failure at once; it never
// waits (the retrying callers are the locking helpers). Every other failure is an
// RtError.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/index.h"
#include "engine/settings.h"
#include "engine/table.h"

namespace engine {

// A work-area number (1-based); the default value is "no area" (0), which tests
// false. Programs keep these in their process-wide table variables.
class Area {
 public:
  constexpr Area() = default;
  constexpr explicit Area(int number) : n_(number > 0 ? number : 0) {}
  constexpr int number() const { return n_; }
  constexpr explicit operator bool() const { return n_ > 0; }
  friend constexpr bool operator==(Area, Area) = default;

 private:
  int n_ = 0;
};

class Workspace {
 public:
  Workspace() = default;
  explicit Workspace(Settings s) : settings(std::move(s)) {}
  ~Workspace() { close_all(); }
  Workspace(const Workspace&) = delete;
  Workspace& operator=(const Workspace&) = delete;

  Settings settings;

  // The index driver every later open uses: default_index_driver() (the CDX driver)
  // unless set otherwise; null opens tables in record order only.
  void set_index_driver(IndexDriver* driver) { driver_ = driver; }
  IndexDriver* index_driver() const { return driver_; }

  // Opens the table `name` (".dbf" added when it has no extension; relative names
  // found through the default folder and search path, case ignored) in the lowest
  // free work area under `alias` (empty: the file's base name in upper case), and
  // selects it. A refused share lock gives Area() with neterr() set; success clears
  // neterr(). A missing file, an alias in use or a damaged header is an RtError.
  // `order` (a tag name) is selected before the table is first positioned: the open then
  // goes to the top of that order only (a tag the index lacks leaves record order).
  Area open(const std::string& name, const std::string& alias = {}, OpenMode mode = OpenMode::Shared,
            const std::string& order = {});
  // open() of a path that find_table() just gave (it is not looked up again; a file gone
  // meanwhile is the same RtError as open()'s).
  Area open_found(const std::string& path, const std::string& alias, OpenMode mode = OpenMode::Shared,
                  const std::string& order = {});
  // Creates a table in the default folder (relative names), keeping the name's case.
  // Returns the path written.
  std::string create(const std::string& name, const Layout& layout, CreateMode mode = CreateMode::Replace,
                     uint8_t codepage = 0x03);
  // The path of an existing table `name`, resolved as open() does; "" when none.
  std::string find_table(const std::string& name) const;

  bool is_open(Area a) const { return find(a) != nullptr; }
  Table* find(Area a) const;
  // The table in `a`; an RtError when the area is not in use.
  Table& operator[](Area a) const;
  Area area_of(const std::string& alias) const;  // Area() when no such alias
  const std::string& alias(Area a) const;

  void select(Area a) { current_ = a; }
  Area selected() const { return current_; }

  void close(Area a);
  void close_all();

  // Appends a blank record to the table in `a`; a refused append lock sets neterr()
  // and gives false.
  bool append_blank(Area a);

  bool neterr() const { return neterr_; }
  void set_neterr(bool v) { neterr_ = v; }

 private:
  struct Slot {
    std::unique_ptr<Table> table;
    std::string alias;
  };
  std::vector<Slot> slots_;
  IndexDriver* driver_ = default_index_driver();
  Area current_;
  bool neterr_ = false;
};

}  // namespace engine
