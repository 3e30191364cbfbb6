// The reports' end-to-end tests run on the portal's test installation (tests/portal/site.h:
// a fresh installation by the installation tool with generated data, the programs run as
// the web server runs them). Added here: signed-in page states of every kind issued with
// the installation's secret, posts to the report programs, and the independent readers of
// what they leave in the year folder (qpdf and poppler for PDFs, openpyxl for workbooks).
#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/date.h"
#include "proof/proof.h"
#include "tests/harness/cgi_harness.h"
#include "tests/portal/site.h"

namespace reports_test {

using Fields = std::vector<std::pair<std::string, std::string>>;
using portal_test::has;
using portal_test::hidden_fields;
using portal_test::title_of;

class ReportSite : public portal_test::SiteTest {
 protected:
  // Signed-in page states as the pages carry them (hidden fields).
  Fields employer(const std::string& user, const std::string& code = "ABC") const;
  Fields staff(const std::string& code = "ABC") const;
  Fields employee(const std::string& number, const std::string& code = "ABC") const;
  // The same proof with another company code in the page state.
  static Fields with_company(Fields state, const std::string& code);

  // A post of `state` and `more` to a program of the year folder.
  harness::CgiResult post(const std::string& program, const Fields& state, const Fields& more = {},
                          const harness::RunOptions& options = {}) const;
  // The query of a document link as the server checks it: the part after "?".
  static std::string query_of(const std::string& href);

  // The pay dates of ABC's history, earliest first; the latest as yyyymmdd (the documents
  // are named after it).
  std::vector<engine::Date> pay_dates() const;
  std::string latest_pay_date() const;

  std::string exes() const { return site->year_dir(); }
  std::string in_exes(const std::string& name) const { return exes() + "/" + name; }
  bool exists(const std::string& name) const;
  std::string error_log() const { return site->root() + "/QVERROR.LOG"; }

 private:
  std::string issue(const proof::PageStateFields& f, proof::SigninKind kind) const;
};

// Every HREF of a page (entities decoded).
std::vector<std::string> links(const std::string& page);
// The HREF of the first link to a file ending in `suffix` (ignoring case), or "".
std::string link_to(const std::string& page, const std::string& suffix);

// qpdf --check finds nothing wrong.
bool pdf_checks(const std::string& path);
// pdfinfo of a PDF (pages, page size).
std::string pdf_info(const std::string& path);
// pdftotext -layout of a PDF.
std::string pdf_text(const std::string& path);
// The values of a workbook's first sheet, "A1" -> text, read with openpyxl.
std::map<std::string, std::string> workbook_cells(const std::string& path);

}  // namespace reports_test
