// The reports menu through the real program: the board for each company and sign-in, the
// bureau's documents it offers, and the document it hands out.
#include <filesystem>
#include <fstream>

#include "framework/files.h"
#include "server/document_access.h"
#include "server/settings.h"
#include "tests/reports/report_site.h"

namespace reports_test {
namespace {

namespace fs = std::filesystem;

// Gives the test site the bureau's two document folders on top of what ReportSite sets up. The
// file names differ in company, year, employee and blanks, so a test can tell from a name alone
// why the menu offers a document or leaves it out.
class CatalogdeskE2e : public ReportSite {
 protected:
  void SetUp() override {
    ReportSite::SetUp();
    // A fatal failure in the base SetUp() returns from that function only, so this one still runs
    // on and must not use a null site.
    if (!site) return;
    fs::create_directories(site->data() + "/WEB_CO");
    fs::create_directories(site->data() + "/WEB_EMP");
    const std::string yy = site->yy;
    // Each file holds its own name as its text, so a copy under another name still shows which
    // file it came from.
    for (const std::string& n :
         {"ABC W2 " + yy + ".pdf", std::string("ABC_Q4_25x.pdf"), "XYZ_Q1_" + yy + ".pdf"})
      put(site->data() + "/WEB_CO/" + n, n);
    for (const char* n : {"ABC_0101_W2_2025.pdf", "ABC_0102_W2_2025.pdf", "ABC 0101 letter.pdf"})
      put(site->data() + "/WEB_EMP/" + n, n);
  }
  static void put(const std::string& path, const std::string& text) { std::ofstream(path) << text; }
  // Returns the option values of one select in page order. A select that is missing and one
  // without options both give an empty list, so a test that expects none should first check that
  // the page is the menu.
  std::vector<std::string> options(const std::string& page, const std::string& select) const {
    std::vector<std::string> v;
    size_t at = page.find("<SELECT NAME=\"" + select + "\"");
    if (at == std::string::npos) return v;
    size_t end = page.find("</SELECT>", at);
    // VALUE=" is 7 characters long, hence the offsets. The position npos is the largest size_t, so
    // the loop also stops when no further value is found.
    for (size_t o = page.find("VALUE=\"", at); o < end; o = page.find("VALUE=\"", o + 1))
      v.push_back(page.substr(o + 7, page.find('"', o + 7) - o - 7));
    return v;
  }
  harness::CgiResult menu(const Fields& state, const Fields& more = {}) const {
    return post("catalogdesk", state, more);
  }
};

TEST_F(CatalogdeskE2e, TheBoardFollowsTheCompanyAndTheSignIn) {
  harness::CgiResult abc = menu(employer("ADMIN"));
  ASSERT_EQ(title_of(abc.body), "Wagora Web - Payroll Reports") << abc.body.substr(0, 2000);
  // ABC works with departments and job cost: every button.
  for (const char* id : {"01", "05", "18", "20", "21", "23", "24", "25", "26", "27", "28", "29"})
    EXPECT_TRUE(has(abc.body, std::string("NAME=\"rep") + id + "\"")) << id;
  // The quotes of the script call are escaped inside the attribute; the browser reads
  // GoThere('25', ...) with the site's year.
  EXPECT_TRUE(has(abc.body, "GoThere(&#39;25&#39;, &#39;" + site->yy + "&#39;)"));
  EXPECT_TRUE(has(abc.body, "RepMainTable.jpg"));

  harness::CgiResult xyz = menu(employer("ADMIN", "XYZ"));
  ASSERT_EQ(title_of(xyz.body), "Wagora Web - Payroll Reports");
  for (const char* id : {"20", "21", "23"})
    EXPECT_FALSE(has(xyz.body, std::string("NAME=\"rep") + id + "\"")) << id;
  // A button that stays shows that the three above are left out singly and that the board itself
  // was drawn.
  EXPECT_TRUE(has(xyz.body, "NAME=\"rep25\""));

  harness::CgiResult mine = menu(employee("0101"));
  ASSERT_EQ(title_of(mine.body), "Wagora Web - Payroll Reports") << mine.body.substr(0, 2000);
  // The digit before the extension keeps this name from matching the picture checked for the
  // employer's board, and the other way round.
  EXPECT_TRUE(has(mine.body, "RepMainTable1.jpg"));
  EXPECT_TRUE(has(mine.body, "Partial Access"));
  for (const char* id : {"05", "18", "24", "29"})
    EXPECT_TRUE(has(mine.body, std::string("NAME=\"rep") + id + "\""));
  for (const char* id : {"01", "25", "26", "28"})
    EXPECT_FALSE(has(mine.body, std::string("NAME=\"rep") + id + "\""));
}

// The menu's form carries a sign-in every report accepts.
TEST_F(CatalogdeskE2e, ItsFormRunsAReport) {
  for (const Fields& who : {employer("ADMIN"), staff()}) {
    harness::CgiResult m = menu(who);
    // The report is posted with the fields the menu wrote, not with those of the first request, so
    // the sign-in must survive the way through the menu, the report and back.
    Fields state = hidden_fields(m.body, "testform");
    ASSERT_FALSE(state.empty());
    // A browser sends the click position of an image button as name.x and name.y.
    harness::CgiResult r = post("tallybook25", state, {{"rep25.x", "4"}, {"rep25.y", "4"}});
    EXPECT_TRUE(has(r.body, "Terminated Employees Report")) << r.body.substr(0, 1500);
    harness::CgiResult back = post("catalogdesk", hidden_fields(r.body, "backtorep"));
    EXPECT_EQ(title_of(back.body), "Wagora Web - Payroll Reports");
  }
}

TEST_F(CatalogdeskE2e, DocumentsOfferedToEachSignIn) {
  const std::string yy = site->yy;
  // Opening the menu is what renames the file, so the checks of the folder have to come after this
  // request. The offered value ends in .PDF although the file on disk keeps .pdf.
  harness::CgiResult admin = menu(employer("ADMIN"));
  // The blank name was renamed in the bureau's folder; another year and company are not offered.
  EXPECT_EQ(options(admin.body, "getCOPDF"), std::vector<std::string>{"ABC_W2_" + yy + ".PDF"});
  EXPECT_TRUE(fs::exists(site->data() + "/WEB_CO/ABC_W2_" + yy + ".pdf"));
  EXPECT_FALSE(fs::exists(site->data() + "/WEB_CO/ABC W2 " + yy + ".pdf"));
  EXPECT_EQ(
      options(admin.body, "getEMPPDF"),
      (std::vector<std::string>{"ABC 0101 letter.pdf", "ABC_0101_W2_2025.pdf", "ABC_0102_W2_2025.pdf"}));
  EXPECT_TRUE(has(admin.body, ">ABC_0101_letter.pdf<"));  // shown without its blanks

  EXPECT_EQ(options(menu(staff()).body, "getCOPDF").size(), 1u);
  // ANN may see only some of ABC's departments: no documents at all.
  harness::CgiResult ann = menu(employer("ANN"));
  // Without this check an error page would pass as well, since it has no selects either.
  ASSERT_EQ(title_of(ann.body), "Wagora Web - Payroll Reports");
  EXPECT_TRUE(options(ann.body, "getCOPDF").empty());
  EXPECT_TRUE(options(ann.body, "getEMPPDF").empty());
  // An employee: the own W-2 forms only.
  harness::CgiResult mine = menu(employee("0101"));
  EXPECT_TRUE(options(mine.body, "getCOPDF").empty());
  // The letter carries the number 0101 too, but is not a W-2 form.
  EXPECT_EQ(options(mine.body, "getEMPPDF"), std::vector<std::string>{"ABC_0101_W2_2025.pdf"});
}

TEST_F(CatalogdeskE2e, OnlyAnOfferedDocumentIsHandedOut) {
  const std::string yy = site->yy;
  server::Settings settings = server::Settings::load(site->root() + "/portal.conf");
  // Takes the address from the script that sends the browser to the document; the text searched
  // for is 24 characters long. An empty result means that the page hands out nothing.
  auto shown = [&](const harness::CgiResult& r) {
    size_t at = r.body.find("window.location.href = '");
    if (at == std::string::npos) return std::string();
    at += 24;
    return r.body.substr(at, r.body.find('\'', at) - at);
  };
  // No menu was opened before in this test, so this single request must rename the blank name and
  // hand the document out.
  harness::CgiResult r =
      menu(employer("ADMIN"), {{"getCOPDF", "ABC_W2_" + yy + ".PDF"}, {"printemp2.x", "6"}});
  std::string href = shown(r);
  ASSERT_EQ(href.substr(0, href.find('?')), "./ABC_W2_" + yy + ".pdf") << r.body.substr(0, 2000);
  // The text is the name with blanks, which proves that the copy was made from the bureau's file.
  EXPECT_EQ(framework::read_whole_file(in_exes("ABC_W2_" + yy + ".pdf")).value_or(""),
            "ABC W2 " + yy + ".pdf");
  std::string name = "ABC_W2_" + yy + ".pdf";
  // The link must also pass the web server's own check, with the proof from its query.
  EXPECT_TRUE(server::document_allowed({yy, name, "ABC", query_of(href), &settings}));

  // The employee's letter is copied under its name without blanks.
  r = menu(employer("ADMIN"), {{"getEMPPDF", "ABC 0101 letter.pdf"}, {"printemp1.x", "3"}});
  EXPECT_EQ(shown(r).substr(0, 22), "./ABC_0101_letter.pdf?");

  // Requests that must hand out nothing. The last company row asks for the document the
  // administrator received above, so only the sign-in makes the difference; in "not pressed" it is
  // only the 0 in printemp2.x.
  struct Refused {
    const char* what;
    Fields state;
    Fields more;
  } refused[] = {
      {"another company's", employer("ADMIN"), {{"getCOPDF", "XYZ_Q1_" + yy + ".PDF"}, {"printemp2.x", "5"}}},
      {"another year's", employer("ADMIN"), {{"getCOPDF", "ABC_Q4_25X.PDF"}, {"printemp2.x", "5"}}},
      {"a path", employer("ADMIN"), {{"getCOPDF", "../../portal.conf"}, {"printemp2.x", "5"}}},
      {"not pressed", employer("ADMIN"), {{"getCOPDF", "ABC_W2_" + yy + ".PDF"}, {"printemp2.x", "0"}}},
      {"another employee's", employee("0101"), {{"getEMPPDF", "ABC_0102_W2_2025.pdf"}, {"printemp1.x", "5"}}},
      {"limited user", employer("ANN"), {{"getCOPDF", "ABC_W2_" + yy + ".PDF"}, {"printemp2.x", "5"}}},
  };
  for (const Refused& c : refused) {
    // The accepted request above left this copy in the year folder; it has to go, or the check for
    // a new copy below would find the old one.
    fs::remove(in_exes("ABC_W2_" + yy + ".pdf"));
    harness::CgiResult x = menu(c.state, c.more);
    // A refused choice brings back the ordinary menu, not an error page.
    EXPECT_EQ(title_of(x.body), "Wagora Web - Payroll Reports") << c.what;
    EXPECT_EQ(shown(x), "") << c.what;
    EXPECT_FALSE(exists("ABC_W2_" + yy + ".pdf")) << c.what;
    EXPECT_FALSE(exists("XYZ_Q1_" + yy + ".pdf")) << c.what;
  }
  // The employee's own form is handed out.
  r = menu(employee("0101"), {{"getEMPPDF", "ABC_0101_W2_2025.pdf"}, {"printemp1.x", "5"}});
  href = shown(r);
  ASSERT_EQ(href.substr(0, href.find('?')), "./ABC_0101_W2_2025.pdf");
  EXPECT_TRUE(server::document_allowed({yy, "ABC_0101_W2_2025.pdf", "ABC", query_of(href), &settings}));
}

}  // namespace
}  // namespace reports_test
