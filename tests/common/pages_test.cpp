// The banner, the pages that end a request, the page-state writers and readers, and the
// login hub's repair of a damaged index.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "common/errorpage_hook.h"
#include "common/layouts.h"
#include "common/locking.h"
#include "common/pages.h"
#include "common/pagestate.h"
#include "common/skeleton.h"
#include "engine/error.h"
#include "engine/table.h"
#include "framework/end_request.h"
#include "framework/errorsys.h"
#include "framework/output.h"
#include "framework/process.h"
#include "framework/request.h"
#include "tests/harness/cgi_harness.h"

using namespace common;
using namespace proof;
using framework::EndRequest;
using framework::P;

namespace {

namespace fs = std::filesystem;

// The parent folders come first because an output stream does not create them. Binary mode keeps
// the "\r\n" of the ini files as given, and the unnamed stream closes at the end of its statement,
// so the file is complete when this returns.
void put_file(const std::string& path, const std::string& text) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// A process with its page in memory.
class PageTest : public ::testing::Test {
 protected:
  // Every page goes to memory so a case can read it back as text. WYEAR is the year in the picture
  // paths the cases look for, such as "/htms/htms24/".
  PageTest() : scope_(process_) {
    process_.use_settings(framework::Settings());
    process_.NHOUT.open_memory();
    process_.WYEAR = "24";
  }
  // Runs a page function that must end the request by throwing EndRequest, and returns what it
  // wrote. A function that returns normally is a failure; the empty string then makes the caller's
  // searches for page text fail too.
  template <class F>
  std::string ends(F f) {
    try {
      f();
    } catch (const EndRequest&) {
      return process_.NHOUT.text();
    }
    // ADD_FAILURE records the failure and goes on, which a function returning a value needs: the
    // fatal ASSERT forms work only in functions returning void.
    ADD_FAILURE() << "the page did not end the program";
    return {};
  }
  // Declared before scope_, which is built on it: members are destroyed in reverse order, so the
  // scope ends while its process still exists.
  framework::Process process_;
  framework::ProcessScope scope_;
};

// The defaults carry characters that matter in HTML: an apostrophe in the name and angle brackets
// in the version. client_bar is not set here, so a case that wants the bar sets it itself.
BannerInput banner(std::string reg, std::string name = "O'Neil Payroll Services", bool logo = false) {
  BannerInput b;
  b.register_flag = std::move(reg);
  b.year = "24";
  b.program_name = std::move(name);
  b.version = "Version <7>";
  b.logo = logo;
  return b;
}

// Writes to a page of its own rather than the process's NHOUT, so the Banner cases need no
// fixture.
std::string banner_text(const BannerInput& in) {
  framework::OutputPage page;
  page.open_memory();
  write_banner(page, in);
  return page.text();
}

TEST(Banner, Variants) {
  std::string reg = banner_text(banner("1"));
  EXPECT_NE(reg.find("/exes/dlls24/taxyear.gif"), std::string::npos);
  // The apostrophe is expected as it stands, while the angle brackets of the version must come out
  // as entities.
  EXPECT_NE(reg.find("id=\"bannername45\" class=\"bannername\">O'Neil Payroll Services<"), std::string::npos);
  EXPECT_NE(reg.find("Version &lt;7&gt;"), std::string::npos);
  EXPECT_NE(reg.find("/htms/htms24/basebanner.jpg"), std::string::npos);
  EXPECT_NE(reg.find("javascript:Help2()"), std::string::npos);
  EXPECT_EQ(reg.find("ClientBarName.gif"), std::string::npos);
  EXPECT_EQ(reg.find("DEMO VERSION!"), std::string::npos);

  // The demo site: "DEMO VERSION!" red over white, no tax-year picture.
  std::string demo = banner_text(banner("0"));
  EXPECT_EQ(demo.find("taxyear.gif"), std::string::npos);
  size_t white = demo.find("id=\"bannerdemo1\" class=\"bannerdemowhite\">DEMO VERSION!");
  size_t red = demo.find("id=\"bannerdemo2\" class=\"bannerdemored\">DEMO VERSION!");
  ASSERT_NE(white, std::string::npos);
  ASSERT_NE(red, std::string::npos);
  // The red copy has its own place and z-index, which is what lays it over the white one.
  EXPECT_NE(demo.find("#bannerdemo2 {position:absolute; top:13px; left:182px; z-index:4}"),
            std::string::npos);
  // With the flag "0" the bureau's name must stay out of the banner even though the input carries
  // one.
  EXPECT_EQ(demo.find("O'Neil"), std::string::npos);

  // 35 characters at top 45, 36 at top 15.
  EXPECT_NE(banner_text(banner("1", std::string(35, 'N'))).find("id=\"bannername45\""), std::string::npos);
  EXPECT_NE(banner_text(banner("1", std::string(36, 'N'))).find("id=\"bannername15\""), std::string::npos);

  // A logo replaces the text; the demo site has its own.
  std::string logo = banner_text(banner("1", "x", true));
  EXPECT_NE(logo.find("/exes/userlogo.gif\" BORDER=0 WIDTH=400 HEIGHT=80"), std::string::npos);
  // The search text includes the closing quote and the class, so it matches the element itself and
  // not a style rule that merely names the id.
  EXPECT_EQ(logo.find("bannername45\" class"), std::string::npos);
  EXPECT_NE(banner_text(banner("0", "x", true)).find("/exes/userlogod.gif"), std::string::npos);
  EXPECT_EQ(banner_text(banner("0", "x", true)).find("DEMO VERSION!<"), std::string::npos);

  BannerInput bar = banner("1");
  bar.client_bar = 1;
  EXPECT_NE(
      banner_text(bar).find("left:4px; top:148px; z-index:2\"><IMG SRC=\"/htms/htms24/ClientBarName.gif\""),
      std::string::npos);
}

// Goes through the whole chain: PATH.INI names the data folder, PRTAX.DBF there holds the bureau's
// name, VERSION.INI beside PATH.INI holds the version, and the logo is looked for as a file.
TEST_F(PageTest, BannerReadsTheBureauNameVersionAndLogo) {
  harness::TempDir root("banner");
  std::string exes = root.file("exes/dlls24"), data = root.file("data/DATA24");
  fs::create_directories(exes);
  fs::create_directories(data);
  put_file(exes + "/PATH.INI", "[PATHS]\r\ndbfpath=" + data + "\r\n");
  put_file(exes + "/VERSION.INI", "[VERSION]\r\nversion=2024.1\r\n");
  engine::Table::create(data + "/PRTAX.DBF", {{"PGMNAME", 'C', 40}});
  {
    // The block closes the table before the banner needs it. Its open is exclusive, so a handle
    // still alive below would stand in the way of another open.
    engine::Settings s;
    auto t = engine::Table::open(data + "/PRTAX.DBF", engine::OpenMode::Exclusive, s);
    ASSERT_TRUE(t->append_blank());
    t->put("PGMNAME", engine::Value("A Bureau & Sons"));
    t->commit();
  }
  // Must stay in scope to the end of the case, since every banner_input and WRITE_BANNER call
  // below depends on the ini files of this folder.
  harness::InFolder in(exes);
  BannerInput b = banner_input("1", 1);
  EXPECT_EQ(b.program_name, "A Bureau & Sons");
  EXPECT_EQ(b.version, "2024.1");
  EXPECT_FALSE(b.logo);
  WRITE_BANNER("1", 1);
  EXPECT_NE(process_.NHOUT.text().find("A Bureau &amp; Sons"), std::string::npos);
  // The logo lies one level above dlls24, in the folder that the address /exes/userlogo.gif names.
  // The same call found no logo before this file existed.
  put_file(root.file("exes/userlogo.gif"), "GIF89a");
  EXPECT_TRUE(banner_input("1", 0).logo);

  // Without the settings table the name is empty and the banner still comes.
  fs::remove(data + "/PRTAX.DBF");
  EXPECT_EQ(banner_input("1", 0).program_name, "");
}

// The home link depends on the site value, the employee state and the flag together: "1" with flag
// "T" leads to /local.htm, but "1" with "L" to /velnor.htm, and site "0" with "T" to /velnord.htm.
TEST_F(PageTest, DatabaseProblemPage) {
  struct Case {
    std::string reg, employee, flag, home;
  } cases[] = {
      {"1", "", "T", "/local.htm"},   {"1", "F", "W", "/local.htm"}, {"1", "", "L", "/velnor.htm"},
      {"0", "", "T", "/velnord.htm"}, {"", "", "T", "/velnor.htm"},
  };
  for (const Case& c : cases) {
    // Each page closes the output when it ends, so every round opens it again and starts with an
    // empty page.
    process_.NHOUT.open_memory();
    process_.LREGISTER = c.reg;
    // Set in every round, also to the empty string, so the "F" of the second case does not carry
    // over into the third.
    session().state.employee = c.employee;
    std::string page = ends([&] { DBFPROBLEM("  PROBLEM WITH DATABASE:   ABC_MAST.dbf <x>  ", c.flag); });
    EXPECT_NE(page.find("<A HREF=\"" + c.home + "\">"), std::string::npos) << c.reg << c.flag;
    EXPECT_NE(page.find("<TITLE>Wagora Web - DATABASE Problem</TITLE>"), std::string::npos);
    EXPECT_NE(page.find("left:43px; top:147px; z-index:5\"><IMG SRC=\"/htms/htms24/error_dbf.gif\""),
              std::string::npos);
    // Only the outer spaces of the message are trimmed; the three after the colon stay, and <x> is
    // written as entities.
    EXPECT_NE(page.find("<B>PROBLEM WITH DATABASE:   ABC_MAST.dbf &lt;x&gt;</B>"), std::string::npos);
    EXPECT_NE(page.find("left:432px; top:570px"), std::string::npos);
    EXPECT_NE(page.find("top:610px"), std::string::npos);
    // The page must be closed before EndRequest is thrown, yet its text can still be read
    // afterwards.
    EXPECT_FALSE(process_.NHOUT.is_open());
  }
  // An employee sign-in: the message is the title, the employee's pictures and places.
  process_.NHOUT.open_memory();
  process_.LREGISTER = "1";
  session().state.employee = "T";
  std::string page = ends([] { DBFPROBLEM("Cannot open ABC_MAST"); });
  // The title is the message in capitals, where the other sign-ins get a fixed title.
  EXPECT_NE(page.find("<TITLE>CANNOT OPEN ABC_MAST</TITLE>"), std::string::npos);
  EXPECT_NE(page.find("left:240px; top:200px; z-index:5\"><IMG SRC=\"/htms/htms24/clIDnotfound.jpg\""),
            std::string::npos);
  EXPECT_NE(page.find("left:250px; top:500px"), std::string::npos);
  EXPECT_NE(page.find("left:482px; top:570px"), std::string::npos);
}

// The site value picks the page: "1" gives the plain wrong-identification page without a form, "0"
// the demo registration form, and an empty value the something-wrong page.
TEST_F(PageTest, WrongIdentificationPages) {
  process_.LREGISTER = "1";
  std::string page = ends([] { USER_ERROR(); });
  EXPECT_NE(page.find("<TITLE>Orlenta, Inc - WRONG IDENTIFICATION / DEMO REGISTRATION</TITLE>"),
            std::string::npos);
  EXPECT_NE(page.find("left:177px; top:149px; z-index:3\"><IMG SRC=\"/htms/htms24/WrongText.jpg\""),
            std::string::npos);
  EXPECT_NE(page.find("left:447px; top:370px; z-index:3\"><A HREF=\"/velnor.htm\">"), std::string::npos);
  EXPECT_NE(page.find("top:423px"), std::string::npos);
  EXPECT_EQ(page.find("<FORM"), std::string::npos);

  process_.NHOUT.open_memory();
  process_.LREGISTER = "0";
  // A name that would close its attribute and begin a script. The page may show it only in escaped
  // form, so the raw "<script>" must not occur anywhere in the output.
  process_.XUNAME = "\"><script>";
  page = ends([] { USER_ERROR("123", "NEWUSER\"<"); });
  EXPECT_NE(page.find("<TITLE>Wagora Web - Demo User Registration Page - 24</TITLE>"), std::string::npos);
  EXPECT_NE(page.find("<FORM Name=\"regi\" Method=\"POST\"Action=\"register.dll\""), std::string::npos);
  EXPECT_NE(page.find("<OPTION VALUE=\"0\" SELECTED>0 Administrative Rights</OPTION>"), std::string::npos);
  EXPECT_NE(page.find("NAME=\"passw\" MAXLENGTH=10"), std::string::npos);
  EXPECT_NE(page.find("NAME=\"batchsend\" SRC=\"/htms/htms24/ButtReg_0.gif\""), std::string::npos);
  // The second argument of USER_ERROR fills husername, with the quote and the bracket escaped; the
  // first one, "123", comes back in the field "original".
  EXPECT_NE(page.find("NAME=\"husername\" VALUE=\"NEWUSER&quot;&lt;\""), std::string::npos);
  EXPECT_NE(page.find("NAME=\"hpassword\" VALUE=\"\""), std::string::npos);
  EXPECT_NE(page.find("NAME=\"original\" VALUE=\"123\""), std::string::npos);
  EXPECT_EQ(page.find("<script>"), std::string::npos);
  EXPECT_NE(page.find("/velnord.htm"), std::string::npos);

  // No site value: the something-wrong page.
  process_.NHOUT.open_memory();
  process_.LREGISTER = "";
  page = ends([] { USER_ERROR(); });
  EXPECT_NE(page.find("Error 9999 [Unknown]"), std::string::npos);
  EXPECT_NE(page.find(">TEST<"), std::string::npos);
}

TEST_F(PageTest, SomethingWrongPage) {
  process_.LREGISTER = "1";
  // Leaves a page half written, as when trouble comes up in the middle of output. The warning page
  // must first close that one and then start a document of its own.
  process_.NHOUT.write("<HTML><BODY>begun");
  std::string page = ends([] { WARNSOMETHINGWRONG({"  One line  "}, "acme_#tools's"); });
  EXPECT_LT(page.find("begun"), page.find("</BODY>\r\n</HTML>\r\n<HTML>"));
  EXPECT_NE(page.find("<TITLE>Wagora WEB - INFORMATION</TITLE>"), std::string::npos);
  // The underscore, the "#" and the apostrophe each become one space and the letters become
  // capitals, so "acme_#tools's" gives two spaces after ACME and one before the last S.
  EXPECT_NE(page.find("left:30px; top:152px; z-index:3\"><SPAN class=\"welcome\">ACME  TOOLS S<"),
            std::string::npos);
  EXPECT_NE(page.find("left:240px; top:210px; z-index:4\"><SPAN class=\"welcome\">One line<"),
            std::string::npos);
  EXPECT_NE(page.find("left:197px; top:200px; z-index:2\"><IMG SRC=\"/htms/htms24/TableWarning.gif\""),
            std::string::npos);
  EXPECT_NE(page.find("left:480px; top:393px; z-index:4\"><A HREF=\"/velnor.htm\">"), std::string::npos);
  EXPECT_NE(page.find("top:430px"), std::string::npos);

  process_.NHOUT.open_memory();
  process_.LREGISTER = "0";
  // These two values have to come back as hidden fields, so that the program behind the back
  // button still knows the sign-in.
  session().state.xxUpass = "1EF0000000abc";
  session().state.UserIDE = "ABC0101";
  // The third argument asks for the way back: a form posting to catalogdesk.dll takes the place of
  // the home picture.
  page = ends([] { WARNSOMETHINGWRONG({"a", "b", "c"}, "", true); });
  // Lines are 20 pixels apart and three of them start at 200, while the single line above stood at
  // 210, nearer the middle of the box.
  for (int top : {200, 220, 240})
    EXPECT_NE(page.find("left:240px; top:" + std::to_string(top) + "px"), std::string::npos);
  EXPECT_NE(page.find(">XXX???"
                      "<"),
            std::string::npos);
  EXPECT_NE(page.find("Action=\"catalogdesk.dll\""), std::string::npos);
  EXPECT_NE(page.find("left:332px; top:373px"), std::string::npos);
  EXPECT_NE(page.find("NAME=\"xxUpass\" VALUE=\"1EF0000000abc\""), std::string::npos);
  EXPECT_NE(page.find("NAME=\"UserIDE\" VALUE=\"ABC0101\""), std::string::npos);
  EXPECT_EQ(page.find("RegHome_0.gif"), std::string::npos);

  process_.NHOUT.open_memory();
  // UserIDE is still set from the step above, so its absence here comes from employee_fields
  // alone; the common fields such as haddendum stay.
  page = ends([] { warn_something_wrong({"a"}, "X", {.back = true, .employee_fields = false}); });
  EXPECT_EQ(page.find("NAME=\"UserIDE\""), std::string::npos);
  EXPECT_NE(page.find("NAME=\"haddendum\""), std::string::npos);

  // The sign-in programs' form: headings from top 166 (one at 206), pictures of /htms/.
  process_.NHOUT.open_memory();
  // Only the style is named, so the other options keep their defaults. LREGISTER is still "0",
  // which is why the demo home page is expected below.
  page = ends([] { warn_something_wrong({"a", "b"}, "X", {.style = WarnStyle::SignIn}); });
  EXPECT_NE(page.find("<TITLE>Wagora WEB - Warning!</TITLE>"), std::string::npos);
  EXPECT_NE(page.find("top:166px; z-index:4\"><H4 class=\"welcome\">a</H4>"), std::string::npos);
  EXPECT_NE(page.find("/htms/TableWarning.gif"), std::string::npos);
  EXPECT_NE(page.find("<IMG SRC=\"lastline.gif\""), std::string::npos);
  EXPECT_NE(page.find("/velnorD.htm"), std::string::npos);
}

// Both writers add to the open page without ending the request, so the output is read directly and
// not through ends(). The list covers what they write together, not which of them writes what.
TEST_F(PageTest, Scripts) {
  SPECIAL_ALERT();
  MAKE_JAVA_SCRIPT();
  const std::string& t = process_.NHOUT.text();
  for (const char* s :
       {"src=\"/mootools.js\"", "href=\"/sexyalertbox.css\"", "src=\"/sexyalertbox.packed.js\"",
        "Sexy = new SexyAlertBox()", "#img_container {height:120px}", "YOUR LAST VISIT FINISHED IMPROPERLY!",
        "Every visit should finish by 'Logging Off',", "to assure proper closing of your files.",
        "/htms/htms24/gatehouse.htm", "/htms/htms24/qanswer.htm", "width=500,height=450",
        "width=550,height=450", "function closeWarn()", "var engaged", "var dclose",
        "'/htms/htms24/arrow' + i + '_1.gif'"})
    EXPECT_NE(t.find(s), std::string::npos) << s;
}

// The common part of a query has five values in fixed order, split at "|": xxUname, xxUpass,
// hregister, haddendum, hcompany. What follows them depends on the query form named by the third
// argument.
TEST(PageState, ReadersAndWriters) {
  framework::FieldList posted;
  // Field names are matched without regard to case: this one is read as xxUname.
  posted.add("XXUNAME", "posted");
  // The text "NIL" stands for no value, both in a posted field, which then reads as empty, and as
  // the whole query, which then counts as absent.
  posted.add("xxUpass", "NIL");
  posted.add("hregister", "1");
  posted.add("haddendum", "ABC");
  posted.add("employee", "F");
  PageState s = read_page_state(posted, "NIL");
  EXPECT_FALSE(s.from_query);
  EXPECT_EQ(s.xxUname, "posted");
  EXPECT_EQ(s.xxUpass, "");
  EXPECT_EQ(s.haddendum, "ABC");

  // A query wins over the posted fields.
  s = read_page_state(posted, "ANN|p|0|XYZ|O_NEIL_&_SONS");
  EXPECT_TRUE(s.from_query);
  EXPECT_EQ(s.xxUname, "ANN");
  EXPECT_EQ(s.hregister, "0");
  EXPECT_EQ(s.haddendum, "XYZ");
  EXPECT_EQ(company_display(s.hcompany), "O NEIL & SONS");

  // ... but not over a sign-in post.
  framework::FieldList signin = posted;
  // The field xyz is what marks a sign-in post. With it present the name stays "posted", although
  // the query says ANN.
  signin.add("xyz", "XYZ");
  s = read_page_state(signin, "ANN|p|0|XYZ|x");
  EXPECT_TRUE(s.sign_in_post);
  EXPECT_EQ(s.xxUname, "posted");

  // The program's own fields, and the entry method as the query's last character.
  s = read_page_state({}, "ANN|p|1|ABC|ACME|F|01/05/24|||W|F|A", PAYROLL_QUERY);
  EXPECT_EQ(s.query_value("paydate"), "01/05/24");
  // Two separators in a row give an empty value and are not merged; otherwise every later value
  // would move up one place.
  EXPECT_EQ(s.query_value("PERIODSTART"), "");
  EXPECT_EQ(s.query_value("method"), "A");
  EXPECT_EQ(entry_method("||||A"), "A");
  s = read_page_state({}, "ANN|p|1|0|ABC|ACME|000000000|0101", EMPLOYEE_TAB_QUERY);
  // This query form has an extra value, the "0", after hregister, so the company code is its fifth
  // part and not the fourth. Reading it by the common order would give "0" as the company.
  EXPECT_EQ(s.haddendum, "ABC");
  EXPECT_EQ(s.query_value("Emp_no"), "0101");

  PageStateFields f;
  // The name contains the separator and a quote. If the writer passed "|" through plainly, the
  // reader would split the name there and shift all the values behind it.
  f.xxUname = "A|B\"";
  f.xxUpass = "1EF00";
  f.hregister = "1";
  f.haddendum = "ABC";
  f.hcompany = "ACME_*";
  EXPECT_EQ(read_page_state({}, framework::format_msg_data(page_state_query(f))).xxUname, "A|B\"");
  // Extra values go behind the common ones, each with its own separator, so the common part stays
  // the same with or without them.
  EXPECT_EQ(page_state_query(f, {"L"}).substr(page_state_query(f).size()), "|L");
  // The text is compared whole, so the order of the fields and the lack of anything between them
  // count too. In HTML only the quote needs escaping; the "|" stays as it is.
  EXPECT_EQ(page_state_hidden_fields(f),
            "<INPUT TYPE=\"hidden\" NAME=\"xxUname\" VALUE=\"A|B&quot;\">"
            "<INPUT TYPE=\"hidden\" NAME=\"xxUpass\" VALUE=\"1EF00\">"
            "<INPUT TYPE=\"hidden\" NAME=\"hregister\" VALUE=\"1\">"
            "<INPUT TYPE=\"hidden\" NAME=\"haddendum\" VALUE=\"ABC\">"
            "<INPUT TYPE=\"hidden\" NAME=\"hcompany\" VALUE=\"ACME_*\">");

  // Outer spaces are dropped, then the apostrophe, space, double quote, "[" and "#" each become an
  // underscore, while "]" stays. After Pay there are four in a row, for the quote, the space, "["
  // and "#".
  EXPECT_EQ(company_state_text(" O'Neil \"Pay\" [#1]  "), "O_Neil__Pay____1]");
  EXPECT_EQ(company_display(std::string(50, 'a')), std::string(40, 'A'));
  EXPECT_EQ(company_display("___"), "XXX???");
}

// READ_PAGE_STATE copies the page state into the process's names. A company code becomes part of
// file names, so "../" must leave both CUSERID and CADDENDUM empty, while the other fields are
// still read.
TEST(PageState, ProcessNamesAndTheCompanyCodeGuard) {
  framework::Process process;
  framework::ProcessScope scope(process);
  process.AFIELDARRAY.add("hregister", "1");
  process.AFIELDARRAY.add("haddendum", "../");
  READ_PAGE_STATE();
  EXPECT_EQ(process.LREGISTER, "1");
  EXPECT_EQ(process.CUSERID, "");
  EXPECT_EQ(process.CADDENDUM, "");
  // The list is emptied before each new set of fields, because add() would otherwise leave the
  // earlier haddendum in it.
  process.AFIELDARRAY.clear();
  process.AFIELDARRAY.add("xxUname", "ANN");
  process.AFIELDARRAY.add("xxUpass", "proof");
  process.AFIELDARRAY.add("haddendum", "ABC");
  READ_PAGE_STATE();
  EXPECT_EQ(process.CUSERID, "ABC");
  EXPECT_EQ(process.CADDENDUM, "ABC_");
  EXPECT_EQ(process.XUNAME, "ANN");
  EXPECT_EQ(process.XUPASS, "proof");
  // An employee: the code from the sign-in id, the proof from its own field.
  process.AFIELDARRAY.clear();
  process.AFIELDARRAY.add("employee", "T");
  // The first three characters of the sign-in id are the company code: XYZ0101 gives XYZ. No
  // haddendum is posted here.
  process.AFIELDARRAY.add("UserIDE", "XYZ0101");
  process.AFIELDARRAY.add("UserPasswordE", "eproof");
  READ_PAGE_STATE();
  EXPECT_EQ(process.CUSERID, "XYZ");
  EXPECT_EQ(process.XUPASS, "eproof");
}

TEST(HubRepair, ErasesOnlyTheCompanysAndThePortalsIndexFiles) {
  harness::TempDir dir("repair");
  for (const char* f : {"WEBUSERS.CDX", "weblog.cdx", "WebLocLg.Cdx", "webloc.cdx", "ABC_MAST.cdx",
                        "abc_det.CDX", "ABC_MAST.dbf", "ABCX.cdx", "XYZ_MAST.cdx", "PRTAX.cdx", "ABC_.cdx"})
    put_file(dir.file(f), "x");
  // The code is given in small letters on purpose: file names are compared without regard to case,
  // so it has to find both ABC_MAST.cdx and abc_det.CDX.
  IndexRepair r = erase_damaged_indexes(dir.path(), "abc");
  EXPECT_EQ(r.portal, 4);
  EXPECT_EQ(r.company, 2);
  for (const char* gone :
       {"WEBUSERS.CDX", "weblog.cdx", "WebLocLg.Cdx", "webloc.cdx", "ABC_MAST.cdx", "abc_det.CDX"})
    EXPECT_FALSE(fs::exists(dir.file(gone))) << gone;
  // These come close but must stay: a table and not an index, a name without the underscore after
  // the code, other prefixes, and ABC_.cdx, which has nothing behind the underscore.
  for (const char* kept : {"ABC_MAST.dbf", "ABCX.cdx", "XYZ_MAST.cdx", "PRTAX.cdx", "ABC_.cdx"})
    EXPECT_TRUE(fs::exists(dir.file(kept))) << kept;
  put_file(dir.file("WEBUSERS.CDX"), "x");
  // A "*" is not a company code and must not work as a wildcard: the portal's index goes, but
  // XYZ_MAST.cdx stays.
  r = erase_damaged_indexes(dir.path(), "*");
  EXPECT_EQ(r.portal, 1);
  EXPECT_EQ(r.company, 0);
  EXPECT_TRUE(fs::exists(dir.file("XYZ_MAST.cdx")));

  // Either driver name is accepted, in any case, but the number 1012 and the words about
  // corruption must both be there. One without the other is an ordinary error and must not lead to
  // erasing files.
  EXPECT_TRUE(is_index_corruption("Error! DBFCDX/1012  Corruption detected: ABC_MAST.cdx"));
  EXPECT_TRUE(is_index_corruption("error! datcdx/1012  corruption detected"));
  EXPECT_FALSE(is_index_corruption("Error! DBFCDX/1001  Corruption detected"));
  EXPECT_FALSE(is_index_corruption("Error! DBFCDX/1012  Open error"));
}

TEST_F(PageTest, HubHandlerRepairsAndTellsTheUser) {
  harness::TempDir dir("hub");
  framework::Settings settings;
  // Sends the error log into the temporary folder, so the errors raised here leave nothing behind
  // after the case.
  settings.set(framework::keys::kErrorLog, dir.file("QVERROR.LOG"));
  process_.use_settings(std::move(settings));
  for (const char* f : {"WEBUSERS.CDX", "ABC_MAST.cdx"}) put_file(dir.file(f), "x");
  framework::ERRORSYS();
  install_hub_error_handling();
  framework::error_request_started();
  // The repair needs the data folder and the company code to know which files to erase, so both
  // are set before the first error is raised.
  process_.NETDIR = dir.path();
  process_.CUSERID = "ABC";
  std::string page =
      ends([&] { framework::DEFERROR(engine::corruption_error(dir.file("ABC_MAST.cdx"), "SEEK")); });
  EXPECT_NE(page.find("___ Please close the browser and run Velnor again"), std::string::npos);
  EXPECT_FALSE(fs::exists(dir.file("ABC_MAST.cdx")));

  // No company file to erase: the error page, in the hub's form.
  process_.NHOUT.open_memory();
  // A real program ends after one error page, but this case draws several in one process, so the
  // mark that a page is being written is cleared by hand before each further error.
  framework::error_state().writing_page = false;
  page = ends([&] { framework::DEFERROR(engine::corruption_error(dir.file("ABC_MAST.cdx"), "SEEK")); });
  EXPECT_NE(page.find("PROGRAM EROR!"), std::string::npos);
  EXPECT_NE(page.find("Error! DATCDX/1012  Corruption detected: ABC_MAST.cdx"), std::string::npos);

  // No company known yet: the long advice.
  process_.NHOUT.open_memory();
  framework::error_state().writing_page = false;
  // With no company code the company's files cannot be singled out, so the user is sent to the
  // utility instead of being told to start again.
  process_.CUSERID = "";
  page = ends([&] { framework::DEFERROR(engine::corruption_error(dir.file("WEBUSERS.cdx"), "SEEK")); });
  EXPECT_NE(
      page.find(
          "___ Navigate to Utilities - &gt; Wagora WEB - &gt; Web USers Management and click on this option"),
      std::string::npos);
}

}  // namespace

namespace {

// Chrome's agent text also contains "Safari", so the record-page rule has to look for Chrome
// first. The plain rule knows only Firefox and calls everything else IE, even a blank agent.
TEST(Skeleton, BrowserFamilyAndPayrollYear) {
  struct Case {
    const char* agent;
    const char* plain;
    const char* record_page;
  } cases[] = {
      {"Mozilla/5.0 (X11; rv:120.0) Gecko/20100101 Firefox/120.0", "FF", "FF"},
      {"mozilla/5.0 FIREFOX", "FF", "FF"},
      {"Mozilla/5.0 AppleWebKit/537.36 Chrome/120.0 Safari/537.36", "IE", "CH"},
      {"Mozilla/5.0 AppleWebKit/605.1.15 Version/17.0 Safari/605.1.15", "IE", "SA"},
      {"Mozilla/4.0 (compatible; MSIE 8.0)", "IE", "IE"},
      {" ", "IE", "IE"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(browser_family(c.agent), c.plain) << c.agent;
    EXPECT_EQ(browser_family(c.agent, BrowserRule::FirefoxChromeSafari), c.record_page) << c.agent;
  }
  // The year is the two digits at the end of the data folder's name, once outer spaces and a
  // closing slash are set aside: "/srv/portal/data/DATA24/" gives "24". An empty path gives an
  // empty year.
  EXPECT_EQ(payroll_year_of("D:\\PAYDATA\\DATA24"), "24");
  EXPECT_EQ(payroll_year_of("/srv/portal/data/DATA24/"), "24");
  EXPECT_EQ(payroll_year_of("  /data/DATA09  "), "09");
  EXPECT_EQ(payroll_year_of(""), "");
}

}  // namespace
