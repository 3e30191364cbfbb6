#include "common/opener.h"

#include <fcntl.h>
#include <unistd.h>
#include <cctype>
#include <cerrno>

#include <memory>

#include "common/layouts.h"
#include "engine/cdx_index.h"
#include "engine/error.h"
#include "engine/paths.h"
#include "engine/table.h"
#include "framework/process.h"
#include "framework/text.h"

namespace common {
namespace {

using engine::OpenMode;
using engine::Workspace;

std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

bool valid_code(std::string_view code) {
  if (code.size() != 3) return false;
  for (char c : code)
    if (!std::isalnum(static_cast<unsigned char>(c))) return false;
  return true;
}

std::string stem_of(const SetEntry& e, std::string_view code) { return table_file_stem(e.table, code); }

// How long the job-cost lines' pack waits for the table: five tries 20 ms apart.
constexpr int kHousekeepingTries = 5;
constexpr useconds_t kHousekeepingPauseUs = 20000;
// How long the shared open of the job-cost lines waits for another request's pack: up to
// a second.
constexpr int kSharedTries = 50;

bool has_index(const std::string& dbfPath) { return !engine::find_structural_index(dbfPath).empty(); }

// Creates a table (and the index of its tags) so that no other process ever sees it
// half made and no existing table is ever replaced: both files are built under a name
// of this process and then linked into place, each only when its name is still free.
// Losing that race to another request is fine: its table is the same.
void create_once(const engine::Settings& settings, engine::IndexDriver* driver, const std::string& path,
                 const engine::Layout& layout, const std::vector<engine::TagSpec>& tags) {
  std::string dir = engine::dir_name(path);
  std::string base = engine::base_name(path);
  base.resize(base.size() - 4);  // ".dbf"
  std::string tmp =
      (dir.empty() ? std::string() : dir + "/") + "~" + base + "-" + std::to_string(::getpid()) + ".dbf";
  std::string tmpIndex = engine::new_structural_index(tmp);
  ::unlink(tmp.c_str());
  ::unlink(tmpIndex.c_str());
  struct Cleanup {
    std::string a, b;
    ~Cleanup() {
      ::unlink(a.c_str());
      ::unlink(b.c_str());
    }
  } cleanup{tmp, tmpIndex};
  engine::Table::create(tmp, layout, engine::CreateMode::New);
  if (!tags.empty() && driver) {
    auto t = engine::Table::open(tmp, OpenMode::Exclusive, settings, driver);
    if (!t) throw engine::RtError(engine::DRIVER_NAME, engine::EG_OPEN, 0, "Open error", tmp, "CREATE");
    for (const auto& tag : tags) t->create_tag(tag);
    t->commit();
  }
  auto place = [](const std::string& from, const std::string& to) {
    if (::link(from.c_str(), to.c_str()) != 0 && errno != EEXIST)
      throw engine::RtError(engine::DRIVER_NAME, engine::EG_CREATE, 0, "Create error", to, "CREATE", errno);
  };
  if (::access(tmpIndex.c_str(), F_OK) == 0) place(tmpIndex, engine::new_structural_index(path));
  place(tmp, path);
}

// Whether the file can be opened for reading and writing.
bool writable(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

// The tables of an employee's own sign-in (mode 2).
bool employee_table(const SetEntry& e) {
  std::string_view t = e.table;
  return t == "_CO" || t == "_MAST";
}

class Opener {
 public:
  Opener(Workspace& ws, std::string_view code, WorkAreas& areas) : ws_(ws), code_(code), areas_(areas) {}

  std::string run(int mode) {
    ws_.settings.deleted_hidden = true;
    ws_.close_all();
    areas_ = WorkAreas{};
    for (const SetEntry& e : table_set()) {
      bool company = e.table[0] == '_';
      if (company && mode == 1) break;
      if (mode == 2 && !employee_table(e)) continue;
      if (company && !valid_code(code_))
        return fail(" Does not exist", code_ + std::string(e.table) + ".dbf");
      std::string problem = open_one(e, mode);
      if (!problem.empty()) return problem;
    }
    return " ";
  }

 private:
  // "PROBLEM WITH DATABASE:   " + the table's name + the failure.
  std::string fail(const std::string& what, const std::string& name) {
    ws_.close_all();
    areas_ = WorkAreas{};
    return PROBLEM_PREFIX + name + what;
  }
  std::string desktop_holds() { return fail(DESKTOP_HOLDS, ""); }

  std::string open_one(const SetEntry& e, int mode) {
    const std::string stem = stem_of(e, code_);
    const std::string file = stem + ".dbf";
    std::string path = ws_.find_table(file);
    // Where a missing table would be made (looked up only then).
    const std::string newPath = path.empty() ? engine::path_for_new(ws_.settings, file) : std::string();
    // How failures name the table.
    const std::string fileName = e.full_path ? (path.empty() ? newPath : path) : file;
    const std::string usedName = e.portal_name ? stem : fileName;

    // a. Missing: create the portal's own tables, otherwise fail.
    bool fresh = false;
    if (path.empty()) {
      if (!e.created || mode == 2) {
        if (std::string(e.table) == "webusers") return fail(" - No file WEBUSERS.DBF ", fileName);
        return fail(" Does not exist", fileName);
      }
      const TableLayout& layout = layout_of(e.table);
      create_once(ws_.settings, ws_.index_driver(), newPath, layout.fields,
                  e.rebuilt ? layout.tags : std::vector<engine::TagSpec>{});
      path = ws_.find_table(file);
      if (path.empty()) return fail(" Does not exist", fileName);
      fresh = true;
    }

    // The company's settings: refused while the desktop product works on the company (a
    // file that cannot be opened for writing, or a shared open refused below).
    const bool settings_table = std::string(e.table) == "_CO";
    if (settings_table && !writable(path)) return desktop_holds();

    // b. A table with tags whose index file is missing gets every tag rebuilt, then c. the
    // shared open. The index driver's look for the index file at the shared open tells
    // whether it is there (the look the rebuild is decided by): the shared open comes
    // first, and a table opened without its index is closed again for the rebuild. Where
    // that look cannot be had (no driver, or the shared open refused), the index file is
    // looked for first, as the rebuild's exclusive open must come before the shared one.
    const bool jobcost = std::string(e.table) == "_JTMP";
    const bool rebuildable = mode != 2 && e.rebuilt;
    const bool look_first = rebuildable && !ws_.index_driver();
    engine::Area a;
    if (!look_first) a = open_shared(e, path, stem, jobcost);
    const bool missing = rebuildable && (a ? !ws_[a].index_file() : !has_index(path));
    if (missing && !layout_of(e.table).tags.empty()) {
      if (a) ws_.close(a);
      if (std::string problem = rebuild(e, layout_of(e.table), path, stem, usedName); !problem.empty())
        return problem;
      a = open_shared(e, path, stem, jobcost);
    } else if (look_first) {
      a = open_shared(e, path, stem, jobcost);
    }

    // The job-cost lines: a new table starts empty; every full run packs out the deleted
    // lines (a table without any is left as it is). The pack is housekeeping and needs the
    // table alone: while another request of the company has it open, this one waits a
    // little and then goes on without it (a later request packs), instead of refusing the
    // user.
    if (a && jobcost && mode != 1) {
      engine::Table& lines = ws_[a];
      if (fresh || lines.count() < lines.reccount()) {
        ws_.close(a);
        housekeep(path, stem, fresh);
        a = open_shared(e, path, stem, jobcost);
      } else {
        lines.go_top();
      }
    }
    if (!a) return settings_table ? desktop_holds() : fail(e.refused, usedName);
    areas_.*(e.area) = a;
    return {};
  }

  // Every tag of the table's row built into a new index file, under an exclusive open.
  // "" or the problem text.
  std::string rebuild(const SetEntry& e, const TableLayout& layout, const std::string& path,
                      const std::string& stem, const std::string& usedName) {
    engine::Area a = ws_.open_found(path, "~" + upper(stem), OpenMode::Exclusive);
    if (!a)
      return fail(std::string(" Cannot open EXCLUSIVELY for indexing") + (e.lenient_index ? ".." : ""),
                  usedName);
    try {
      for (const auto& tag : layout.tags) ws_[a].create_tag(tag);
      ws_[a].commit();
    } catch (...) {
      ws_.close(a);
      throw;
    }
    ws_.close(a);
    if (!e.lenient_index && !has_index(path)) return fail(" INDEX file missing.", usedName);
    return {};
  }

  // The shared open. Another request's housekeeping holds the job-cost lines alone for a
  // moment (or tries to): that is waited for.
  engine::Area open_shared(const SetEntry& e, const std::string& path, const std::string& stem,
                           bool housekept) {
    engine::Area a;
    for (int attempt = 0; attempt < (housekept ? kSharedTries : 1); ++attempt) {
      if (attempt) ::usleep(kHousekeepingPauseUs);
      // The path just found is the one a lookup of the name gives.
      a = ws_.open_found(path, upper(stem), OpenMode::Shared, e.active);
      if (a) break;
    }
    return a;
  }

  void housekeep(const std::string& path, const std::string& stem, bool fresh) {
    engine::Area a;
    for (int attempt = 0; attempt < kHousekeepingTries; ++attempt) {
      if (attempt) ::usleep(kHousekeepingPauseUs);
      a = ws_.open_found(path, "~" + upper(stem), OpenMode::Exclusive);
      if (a) break;
    }
    ws_.set_neterr(false);
    if (!a) return;
    try {
      if (fresh) ws_[a].zap();
      ws_[a].pack();
    } catch (...) {
      ws_.close(a);
      throw;
    }
    ws_.close(a);
  }

  Workspace& ws_;
  std::string code_;
  WorkAreas& areas_;
};

}  // namespace

const std::vector<SetEntry>& table_set() {
  // table, variable, active tag, then the flags that differ from the defaults.
  static const std::vector<SetEntry> set = [] {
    std::vector<SetEntry> v;
    auto add = [&](const char* table, engine::Area WorkAreas::*area, const char* var,
                   const char* active) -> SetEntry& {
      SetEntry e;
      e.table = table;
      e.area = area;
      e.variable = var;
      e.active = active;
      v.push_back(e);
      return v.back();
    };
    SetEntry* e = &add("webusers", &WorkAreas::NUSERS, "NUSERS", "webuser1");
    e->portal_name = true;
    e->refused = " Cannot open with INDEX";
    e = &add("weblog", &WorkAreas::NWEBLOG, "NWEBLOG", "weblog1");
    e->created = e->portal_name = true;
    e->refused = " Cannot open database";
    e = &add("webloclg", &WorkAreas::NLOCALLOG, "NLOCALLOG", "log1");
    e->created = e->portal_name = true;
    e->refused = " Cannot open database";
    add("PAYARCUS", &WorkAreas::NPAYARCUST, "NPAYARCUST", "payid");
    add("_CO", &WorkAreas::NCOMPANY, "NCOMPANY", "");
    add("_TEXT", &WorkAreas::N_TEXT, "N_TEXT", "filetext").created = true;
    add("_MAST", &WorkAreas::NMASTER, "NMASTER", "names");
    add("_DET", &WorkAreas::NDETAILS, "NDETAILS", "dates").full_path = true;
    add("_TAX", &WorkAreas::NTAXES, "NTAXES", "taxfile");
    add("_DEPT", &WorkAreas::NDEPARTMENT, "NDEPARTMENT", "deptname");
    add("_DED", &WorkAreas::NDEDUCTIONS, "NDEDUCTIONS", "dates");
    add("_JOBM", &WorkAreas::NJOBM, "NJOBM", "jobmfile");
    add("_JTMP", &WorkAreas::NJOBDTEMP, "NJOBDTEMP", "").created = true;
    add("_JOBD", &WorkAreas::NJOBD, "NJOBD", "dates");
    add("_MDED", &WorkAreas::NJMDED, "NJMDED", "name");
    add("PRTAX", &WorkAreas::NPROGRAM, "NPROGRAM", "");
    add("PRSTATES", &WorkAreas::NSTATES, "NSTATES", "prstates");
    add("_WCID", &WorkAreas::NWCID, "NWCID", "idcodes").lenient_index = true;
    add("_WCCO", &WorkAreas::NWCCO, "NWCCO", "ID").lenient_index = true;
    add("_WCPD", &WorkAreas::NWCPD, "NWCPD", "bydate").lenient_index = true;
    add("_DRFT", &WorkAreas::NDRFT, "NDRFT", "draftfile").lenient_index = true;
    e = &add("_CHGS", &WorkAreas::NFILECHGS, "NFILECHGS", "emp_no");
    e->rebuilt = false;
    e->refused = ", Cannot open..";
    return v;
  }();
  return set;
}

bool held_elsewhere(const std::string& path, const engine::Settings& settings) {
  return !writable(path) || engine::Table::open(path, OpenMode::Shared, settings) == nullptr;
}

std::string open_files(Workspace& ws, std::string_view companyCode, int mode, WorkAreas& areas) {
  return Opener(ws, companyCode, areas).run(mode);
}

std::string get_name(Workspace& ws, const WorkAreas& areas, std::string_view empNo) {
  engine::Table* t = ws.find(areas.NMASTER);
  if (!t) return "???";
  engine::Area previous = ws.selected();
  std::string order = t->order();
  std::string name = "???";
  t->set_order("emp_no");
  if (t->seek(engine::Value(std::string(empNo)), true)) name = framework::trim(t->get_string("NAME"));
  t->set_order(order);
  ws.select(previous);
  return name;
}

int open_forpdf(Workspace& ws, std::string_view companyCode, std::string_view suffix) {
  if (!valid_code(companyCode) || suffix.empty() || suffix.size() > 5) return -1;
  for (char c : suffix)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return -1;
  std::string stem = std::string(companyCode) + std::string(suffix);
  std::string file = stem + ".DBF";
  if (ws.find_table(file).empty())
    create_once(ws.settings, ws.index_driver(), engine::path_for_new(ws.settings, file), report_work_layout(),
                {});
  std::string path = ws.find_table(file);
  if (path.empty()) return -1;
  engine::Area a = ws.area_of(upper(stem));
  if (a) ws.close(a);
  a = ws.open(path, upper(stem), OpenMode::Exclusive);
  if (!a) return -1;
  ws[a].zap();
  return a.number();
}

WorkAreas& work_areas() { return framework::P().part<WorkAreas>(); }

std::string OPEN_FILES(int mode) {
  return open_files(workspace(), framework::P().CUSERID, mode, work_areas());
}

std::string GETNAME(std::string_view empNo) { return get_name(workspace(), work_areas(), empNo); }

int OPEN_FORPDF(std::string_view suffix) { return open_forpdf(workspace(), framework::P().CUSERID, suffix); }

}  // namespace common
