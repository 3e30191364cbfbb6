#include "reports/catalogdesk.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <set>

#include "common/locking.h"
#include "common/opener.h"
#include "common/pages.h"
#include "common/pagestate.h"
#include "common/webusers.h"
#include "engine/table.h"
#include "framework/escape.h"
#include "framework/files.h"
#include "framework/process.h"
#include "framework/text.h"
#include "reports/frame.h"

namespace reports {

using framework::html_attr;
using framework::html_text;
using framework::js_string;

namespace {

constexpr int kLeft = 80, kMiddle = 380, kRight = 686;

struct Place {
  const char* id;
  const char* picture;
  int left, top;
};

// The web users' board; the employee's board takes some of these buttons to other rows.
const Place kBoard[] = {
    {"01", "RepCurrent.jpg", kLeft, 268},
    {"05", "RepCheck.jpg", kLeft, 287},
    {"22", "detrep2.jpg", kLeft, 306},
    {"23", "detrepTax.jpg", kLeft, 325},
    {"20", "LaborsplitingSummary.jpg", kLeft, 344},
    {"21", "LaborsplitingDetail.jpg", kLeft, 363},
    {"02", "RepMonthlyPayrollSumm.jpg", kLeft, 439},
    {"03", "RepQuartSummary.jpg", kLeft, 458},
    {"04", "RepYTDSummary.jpg", kLeft, 477},
    {"06", "RepDetailYTDQTD.jpg", kLeft, 496},
    {"07", "RepDetailEarnings.jpg", kLeft, 515},
    {"08", "RepSummaryEarnings.jpg", kLeft, 534},
    {"15", "RepHoursSumm.jpg", kMiddle, 268},
    {"16", "RepHoursDet.jpg", kMiddle, 287},
    {"29", "RepEmployeeProfile.jpg", kMiddle, 349},
    {"18", "RepMaster.jpg", kMiddle, 368},
    {"24", "RepEmplChg.jpg", kMiddle, 387},
    {"25", "RepTermEmpl.jpg", kMiddle, 406},
    {"26", "RepInactEmpl.jpg", kMiddle, 425},
    {"27", "RepActiveEmpl.jpg", kMiddle, 444},
    {"28", "RepHireintake.jpg", kMiddle, 463},
    {"13", "RepWCSummary.jpg", kMiddle, 555},
    {"14", "RepWCDetail.jpg", kMiddle, 574},
    {"17", "RepWCInsurance.jpg", kMiddle, 593},
    {"11", "RepLeavebookSumm.jpg", kRight, 268},
    {"12", "RepLeavebookDetail.jpg", kRight, 287},
    {"19", "RepOtherDed.jpg", kRight, 350},
    {"10", "RepTaxSummary.jpg", kRight, 440},
    {"09", "RepTaxDetail.jpg", kRight, 459},
};

// The employee's board: id and row (each button keeps its column).
const std::pair<const char*, int> kEmployeeBoard[] = {
    {"05", 268}, {"15", 268}, {"11", 268}, {"16", 287}, {"12", 287}, {"29", 349}, {"19", 350},
    {"18", 368}, {"24", 387}, {"06", 439}, {"10", 440}, {"07", 458}, {"09", 459}, {"08", 477},
};

const Place& place_of(std::string_view id) {
  for (const Place& p : kBoard)
    if (id == p.id) return p;
  return kBoard[0];
}

bool has_marks(std::string_view name) { return name.find_first_of("' ,#@") != std::string_view::npos; }

bool ends_with_nocase(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() && framework::iequals(s.substr(s.size() - tail.size()), tail);
}
bool starts_with_nocase(std::string_view s, std::string_view head) {
  return s.size() >= head.size() && framework::iequals(s.substr(0, head.size()), head);
}

// The regular files of a folder whose names begin with `code` and end in ".pdf".
std::vector<std::string> pdfs_of(const std::string& folder, std::string_view code) {
  std::vector<std::string> v;
  if (!proof::valid_company_code(code)) return v;
  DIR* d = opendir(folder.c_str());
  if (!d) return v;
  while (dirent* e = readdir(d)) {
    std::string_view name = e->d_name;
    if (name.size() <= code.size() + 4 || !starts_with_nocase(name, code) || !ends_with_nocase(name, ".pdf"))
      continue;
    struct stat st {};
    if (stat((folder + "/" + std::string(name)).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    v.emplace_back(name);
  }
  closedir(d);
  std::sort(v.begin(), v.end());
  return v;
}

// Copies `from` to `to`, replacing it only once the copy is complete.
bool copy_into_place(const std::string& from, const std::string& to) {
  std::string temp = std::filesystem::path(to).parent_path().string();
  temp = (temp.empty() ? std::string(".") : temp) + "/." + std::filesystem::path(to).filename().string() +
         "." + std::to_string(::getpid()) + ".tmp";
  std::error_code ec;
  std::filesystem::copy_file(from, temp, std::filesystem::copy_options::overwrite_existing, ec);
  if (ec || std::rename(temp.c_str(), to.c_str()) != 0) {
    unlink(temp.c_str());
    return false;
  }
  return true;
}

std::string data_subfolder(std::string_view name) {
  const std::string& data = framework::P().NETDIR;
  std::optional<std::string> found = framework::find_file_nocase(data, std::string(name));
  return found ? *found : data + "/" + std::string(name);
}

}  // namespace

std::vector<BoardButton> board(const BoardInput& in) {
  std::vector<BoardButton> v;
  if (in.employee) {
    for (const auto& [id, top] : kEmployeeBoard) {
      const Place& p = place_of(id);
      v.push_back({p.id, p.picture, p.left, top});
    }
    return v;
  }
  for (const Place& p : kBoard) {
    std::string_view id = p.id;
    if (id == "23" && !in.usedepts) continue;
    if ((id == "20" || id == "21") && !in.usejob) continue;
    v.push_back({p.id, p.picture, p.left, p.top});
  }
  return v;
}

std::string board_action(std::string_view id, std::string_view year) {
  if (year.size() != 2 || !std::isdigit(static_cast<unsigned char>(year[0])) ||
      !std::isdigit(static_cast<unsigned char>(year[1])))
    return "";
  int y = (year[0] - '0') * 10 + (year[1] - '0');
  if (y < 11 || y > 30) return "";
  return "/exes/dlls" + std::string(year) + "/tallybook" + std::string(id) + ".dll";
}

std::string clean_document_name(std::string_view name) {
  std::string s(name);
  for (char& c : s)
    if (c == '\'' || c == ' ' || c == ',' || c == '#' || c == '@') c = '_';
  return s;
}

std::vector<std::string> company_documents(const std::string& folder, std::string_view code,
                                           std::string_view yy) {
  std::vector<std::string> offered;
  for (std::string name : pdfs_of(folder, code)) {
    if (has_marks(name)) {
      // A name the pages cannot carry as it is gets the bureau's usual form. A file of
      // that name already there is the bureau's too and is never replaced.
      std::string clean = clean_document_name(name);
      std::string from = folder + "/" + name, to = folder + "/" + clean;
      struct stat st {};
      if (lstat(to.c_str(), &st) == 0 || !copy_into_place(from, to)) continue;
      unlink(from.c_str());
      name = clean;
    }
    std::string_view stem = std::string_view(name).substr(0, name.size() - 4);
    if (stem.size() >= 2 && stem.substr(stem.size() - 2) == yy) offered.push_back(name);
  }
  std::sort(offered.begin(), offered.end());
  offered.erase(std::unique(offered.begin(), offered.end()), offered.end());
  return offered;
}

std::vector<std::string> employee_documents(const std::string& folder, std::string_view code,
                                            std::string_view employee) {
  std::vector<std::string> v;
  for (const std::string& name : pdfs_of(folder, code)) {
    if (!employee.empty()) {
      std::string head = std::string(code) + "_" + std::string(employee) + "_";
      if (!starts_with_nocase(name, head)) continue;
      std::string rest = framework::ascii_upper(std::string_view(name).substr(head.size()));
      if (rest.find("W2") == std::string::npos) continue;
    }
    v.push_back(name);
  }
  return v;
}

bool covers_all_departments(const std::vector<std::string>& allowed,
                            const std::vector<std::string>& company) {
  if (allowed.empty()) return true;  // no list: the user is not limited
  std::set<std::string> mine(allowed.begin(), allowed.end());
  for (const std::string& d : company)
    if (!mine.count(d)) return false;
  return true;
}

namespace {

struct Documents {
  std::vector<std::string> company, employee;  // real names
  std::string company_folder, employee_folder;
};

// The documents offered to this sign-in.
Documents offered_documents(const Frame& f, bool usedepts) {
  Documents d;
  d.company_folder = data_subfolder("WEB_CO");
  d.employee_folder = data_subfolder("WEB_EMP");
  if (f.employee) {
    d.employee = employee_documents(d.employee_folder, f.company, f.WHICHEMP);
    return d;
  }
  bool covered = f.LLOCAL;
  if (!covered) {
    std::vector<std::string> company_depts;
    if (engine::Table* dept = common::workspace().find(common::work_areas().NDEPARTMENT))
      company_depts = common::cut_dept_list(common::all_departments_text(*dept));
    covered = !usedepts || company_depts.empty() ||
              covers_all_departments(common::session().ADEPTSOK, company_depts);
  }
  if (!covered) return d;
  d.company = company_documents(d.company_folder, f.company, framework::P().WYEAR);
  d.employee = employee_documents(d.employee_folder, f.company, "");
  return d;
}

bool pressed(const Frame& f, std::string_view button) {
  std::string x = f.posted(std::string(button) + ".x");
  return !x.empty() && std::atof(x.c_str()) > 0;
}

// The real name among `offered` that a posted value names (ignoring case), or "".
std::string chosen(const std::vector<std::string>& offered, std::string_view posted, bool clean_text) {
  for (const std::string& name : offered)
    if (framework::iequals(posted, name) ||
        (clean_text && framework::iequals(posted, clean_document_name(name))))
      return name;
  return {};
}

// The document a request asks for, copied into the working folder: its link, or "".
std::string serve_document(const Frame& f, const Documents& d) {
  std::string from;
  std::string name;
  if (pressed(f, "printemp2")) {
    name = chosen(d.company, f.posted("getCOPDF"), false);
    if (!name.empty()) {
      from = d.company_folder + "/" + name;
      if (access(from.c_str(), R_OK) != 0) from = d.employee_folder + "/" + name;
    }
  } else if (pressed(f, "printemp1")) {
    name = chosen(d.employee, f.posted("getEMPPDF"), true);
    if (!name.empty()) from = d.employee_folder + "/" + name;
  }
  if (name.empty()) return {};
  std::string copy = clean_document_name(name);
  if (!copy_into_place(from, copy)) return {};
  return document_href(copy);
}

std::string select(std::string_view name, const std::vector<std::string>& docs, bool upper_value) {
  std::string s = "<SELECT NAME=\"" + std::string(name) + "\" STYLE=\"width:300px\">\r\n";
  for (const std::string& doc : docs) {
    std::string value = upper_value ? framework::ascii_upper(doc) : doc;
    std::string text = upper_value ? value : clean_document_name(doc);
    s += "<OPTION VALUE=\"" + html_attr(value) + "\">" + html_text(text) + "</OPTION>\r\n";
  }
  return s + "</SELECT>";
}

std::string image_button(std::string_view name, std::string_view pic, std::string_view alt,
                         std::string_view onclick = {}) {
  std::string s = "<INPUT TYPE=\"image\" NAME=\"" + std::string(name) + "\" SRC=\"" +
                  html_attr(picture_url(pic)) + "\" ALT=\"" + html_attr(alt) + "\"";
  if (!onclick.empty()) s += " onClick=\"" + html_attr(onclick) + "\"";
  return s + ">";
}

}  // namespace

void CATALOGDESK() {
  framework::Process& p = framework::P();
  Frame& f = frame();
  engine::Workspace& ws = common::workspace();
  bool usedepts = false, usejob = false;
  if (engine::Table* co = ws.find(common::work_areas().NCOMPANY)) {
    co->go_top();
    if (!co->eof()) {
      usedepts = co->has_field("USEDEPTS") && co->get_logical("USEDEPTS");
      usejob = co->has_field("USEJOB") && co->get_logical("USEJOB");
    }
  }
  Documents docs = offered_documents(f, usedepts);
  ws.close_all();
  std::string show = serve_document(f, docs);

  std::string year = common::page_year();
  std::string wyear = p.WYEAR;
  bool ta = framework::iequals(wyear, "ta");

  std::string s = common::help_script(year, "catalogdesk.htm", "qanswer.htm") + common::special_alert_text() +
                  "<SCRIPT LANGUAGE=\"JavaScript\">\r\n";
  if (ta) {
    std::string now = std::to_string(engine::Date::today().year() % 100);
    if (now.size() < 2) now = "0" + now;
    s += "var ta = '" + now + "';\r\n";
  }
  s += "function GoThere(id, year) {\r\n"
       "  var y = parseInt(year, 10);\r\n"
       "  if (/^\\d\\d$/.test(year) && y >= 11 && y <= 30)\r\n"
       "    document.forms['testform'].action = '/exes/dlls' + year + '/tallybook' + id + '.dll';\r\n"
       "}\r\n";
  if (!show.empty()) s += "function ShowNow() { window.location.href = '" + js_string(show) + "'; }\r\n";
  if (f.employee)
    s +=
        "function PartialAccess() {\r\n"
        "  Sexy.info('<h1>Reports</h1><em>Partial Access</em><br/><br/><p>These reports are personal and "
        "confidential: they show only your own payroll data. Never reveal your password to anybody. If you think "
        "someone else knows it, ask your employer to reset it.</p>');\r\n"
        "}\r\n";
  s += "</SCRIPT>\r\n";
  write_inner_head("Wagora Web - Payroll Reports", s,
                   ".doclabel {font-family:Arial; font-size:12px; font-weight:bold}\r\n",
                   show.empty() ? "" : "onLoad=\"ShowNow()\"");

  s.clear();
  s += common::layer("label", 290, 200, picture("CatalogdeskLabel.gif", "Payroll reports"), 3);
  s += common::layer("frame", 40, 245, picture(f.employee ? "RepMainTable1.jpg" : "RepMainTable.jpg"), 1);
  if (f.employee)
    s += common::layer(
        "partial", 560, 200,
        "<A HREF=\"javascript:PartialAccess()\">" + picture("Question.jpg", "Partial access") + "</A>", 4);

  s += "<FORM Name=\"testform\" Method=\"POST\">\r\n";
  std::string year_arg = ta ? "ta" : "'" + js_string(wyear) + "'";
  for (const BoardButton& b : board({f.employee, usedepts, usejob}))
    s += common::layer("rep" + b.id, b.left, b.top,
                       image_button("rep" + b.id, b.picture, "", "GoThere('" + b.id + "', " + year_arg + ")"),
                       3);
  if (!docs.company.empty())
    s += common::layer("codocs", 380, 630,
                       "<SPAN class=\"doclabel\">Company documents</SPAN><BR>" +
                           select("getCOPDF", docs.company, true) + " " +
                           image_button("printemp2", "printer1.jpg", "Print"),
                       3);
  if (!docs.employee.empty())
    s += common::layer("empdocs", 380, 672,
                       "<SPAN class=\"doclabel\">" +
                           std::string(f.employee ? "My documents" : "Employee documents") + "</SPAN><BR>" +
                           select("getEMPPDF", docs.employee, false) + " " +
                           image_button("printemp1", "printer1.jpg", "Print"),
                       3);
  s += state_fields() + "\r\n</FORM>\r\n";
  s += "<FORM Name=\"mainmenu\" Method=\"POST\" Action=\"gatehouse.dll\">\r\n" +
       common::layer("mainmenu", 860, 200, image_button("mainmenu", "MainMenu.gif", "Main menu"), 4) +
       state_fields() + common::hidden_field("fromwhere", "catalogdesk") + "\r\n</FORM>\r\n";
  s += common::layer("lastline", 0, 720, picture("lastline.gif"), 2);
  s += common::kContainerClose;
  p.NHOUT.write(s);
}

int catalogdesk_main(int argc, char** argv) {
  static const ReportSpec kMenu = {"", "catalogdesk", "Payroll Reports", "", true};
  return run_report(argc, argv, kMenu, [](Frame&) { CATALOGDESK(); });
}

}  // namespace reports
