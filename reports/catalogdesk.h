// The reports menu (catalogdesk): the board of report buttons of the signed-in payroll
// year, and the PDF documents the bureau produced for the company and its employees.
//
// Each button posts the menu's form to /exes/dlls<yy>/tallybook<id>.dll. Employees who
// signed in themselves get a reduced board and only their own W-2 documents.
//
// Bureau documents lie in two folders of the data folder: WEB_CO (company documents,
// <code>...<yy>.pdf) and WEB_EMP (employee documents, <code>...pdf; an employee's W-2
// forms <code>_<employee>_...W2....pdf). A chosen document is handed out only when its
// name is one of those offered to this sign-in: it is copied into the working folder
// (under a name without blanks and marks) and the page moves the browser on to it through
// the server's checked document route.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace reports {

struct BoardButton {
  std::string id;       // two-digit menu id
  std::string picture;  // picture of the year folder
  int left = 0, top = 0;
};

struct BoardInput {
  bool employee = false;  // an employee's own sign-in
  bool usedepts = false;  // the company works with departments
  bool usejob = false;    // the company uses job cost
};

// The board's buttons in page order.
std::vector<BoardButton> board(const BoardInput& in);

// The action GoThere sets for a button: "/exes/dlls<yy>/tallybook<id>.dll" for the years
// 11 to 30, "" otherwise (the form then reloads the menu).
std::string board_action(std::string_view id, std::string_view year);

// A bureau file name as the menu offers it: apostrophe, blank, comma, "#" and "@" as "_".
std::string clean_document_name(std::string_view name);

// The company documents of `folder` (WEB_CO) for company `code` and payroll year `yy`:
// files named with marks are renamed first (never over an existing file); returned are the
// real names that begin with the code and end, before ".pdf", in the year's two digits.
std::vector<std::string> company_documents(const std::string& folder, std::string_view code,
                                           std::string_view yy);
// The employee documents of `folder` (WEB_EMP): every <code>*.pdf, or for an employee
// (`employee` not empty) only <code>_<employee>_*W2*.pdf.
std::vector<std::string> employee_documents(const std::string& folder, std::string_view code,
                                            std::string_view employee);

// Whether a web user's departments cover every department of the company.
bool covers_all_departments(const std::vector<std::string>& allowed, const std::vector<std::string>& company);

// The program's work (inside the report frame).
void CATALOGDESK();

// The program's main routine.
int catalogdesk_main(int argc, char** argv);

}  // namespace reports
