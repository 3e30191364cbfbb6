// A grid request from the page state to the page, on a small company in this process:
// the three layouts, their saves, the submit right, the refusal pages.
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "framework/end_request.h"
#include "framework/files.h"
#include "payroll/grid_dispatch.h"
#include "payroll/grid_sort.h"
#include "tests/payroll/grid_fixture.h"

namespace payroll::test {
namespace {

class PageTest : public GridFixture {
 protected:
  void SetUp() override {
    GridFixture::SetUp();
    add(areas.NDEPARTMENT, {{"DEPTID", 1}, {"DEPDESC", "Office"}, {"WCID", 12}});
    add(areas.NDEPARTMENT, {{"DEPTID", 2}, {"DEPDESC", "Shop <&>"}, {"WCID", 34}});
    add(areas.NCOMPANY, {{"TITLE", "Abc Co"},
                         {"USEDEPTS", true},
                         {"STATE", "CA"},
                         {"TYPE1", "I"},
                         {"XDED1", true},
                         {"DNAME1", "Bonus back"},
                         {"XDED2", true},
                         {"DNAME2", "Union"}});
    employee("0101", "O'BRIEN, PAT",
             {{"PAYRATE", D("12.50")}, {"HOURS1", D("40")}, {"HOURS2", D("2.5")}, {"OTRATE", D("18.75")}});
    employee("0102", "SMITH, SAL",
             {{"PAYTYPE", "S"}, {"PAYRATE", D("1500")}, {"EOPTIONS", "Y"}, {"DEPT", 2}});
    employee("0103", "NOSSN, ANN", {{"SSN", "           "}, {"PCNTOF", " A"}, {"DED2", D("25")}});
    ps.xxUname = "USER";
    ps.xxUpass = "PROOF";
    ps.hregister = "1";
    ps.haddendum = "ABC";
    ps.hcompany = "Abc_Co";
    clock.today = engine::Date::from_ymd(2026, 1, 20);
  }

  std::string query(const std::string& method, const std::string& date = "1/22/2026",
                    const std::string& filter = "W") {
    return "USER|PROOF|1|ABC|Abc_Co|F|" + date + "|01/18/26|01/12/26|" + filter + "|F|" + method;
  }

  // One request; returns the page.
  std::string run(const std::string& q,
                  std::initializer_list<std::pair<const char*, const char*>> post = {}) {
    framework::FieldList fields;
    for (const auto& [n, v] : post) fields.add(n, v);
    framework::OutputPage out;
    out.open_memory();
    GridRequest rq(ws, areas, out, fields);
    rq.query = q.empty() ? std::string("NIL") : q;
    rq.ps = ps;
    rq.access = access;
    rq.year = "26";
    rq.browser = "IE";
    rq.sort_folder = dir.path();
    rq.clock = clock;
    rq.sleep = [this](double) { ++sleeps; };
    try {
      run_grid(rq, dialogs);
    } catch (const framework::EndRequest&) {
    }
    std::string text = out.text();
    // PAYROLL_PAGE_DUMP=<file> keeps the pages for a look in a browser.
    if (const char* dump = std::getenv("PAYROLL_PAGE_DUMP")) std::ofstream(dump, std::ios::app) << text;
    // Tables may have been closed by a page that ends the request; open them again.
    if (!ws.is_open(areas.N_TEXT)) reopen();
    return text;
  }
  void reopen() {
    areas.N_TEXT = ws.open("ABC_TEXT", "ABC_TEXT");
    areas.NMASTER = ws.open("ABC_MAST", "ABC_MAST");
    areas.NCOMPANY = ws.open("ABC_CO", "ABC_CO");
    areas.NDEPARTMENT = ws.open("ABC_DEPT", "ABC_DEPT");
    tables = std::make_unique<GridTables>(ws, areas);
  }
  Paycheck paycheck(const char* empNo) {
    for (const Paycheck& p : rows())
      if (p.emp_no == empNo) return p;
    ADD_FAILURE() << "no paycheck " << empNo;
    return {};
  }
  static bool has(const std::string& page, const std::string& s) { return page.find(s) != std::string::npos; }

  int sleeps = 0;  // the half-second waits for locks
  proof::PageStateFields ps;
  Access access;
  Clock clock;
  GridDialogs dialogs;
};

TEST_F(PageTest, FirstVisitCreatesTheRowsOfTheLineLayout) {
  std::string page = run(query("B"));
  ASSERT_EQ(rows().size(), 3u);
  EXPECT_EQ(page.rfind("<!-- Brisca Generated JavaScript Starts Here -->", 0), 0u);
  EXPECT_TRUE(has(page, "<TITLE>Velnor Payroll Data Entry</TITLE>"));
  EXPECT_TRUE(has(page, ">O'BRIEN, PAT</FONT>"));
  EXPECT_TRUE(has(page, "(0101)O_BRIEN__PAT"));              // the scripts' name of the line
  EXPECT_FALSE(has(page, "123-45-6789"));                    // no social security number in the page
  EXPECT_TRUE(has(page, "NAME=\"a00001\" VALUE=\"abcd\""));  // NOSSN comes first
  EXPECT_TRUE(has(page, "<FONT COLOR=\"red\">NOSSN, ANN"));  // a standing deduction
  EXPECT_TRUE(has(page, "NAME=\"Hours0101\" VALUE=\"40.00\""));
  EXPECT_TRUE(has(page, "<B>546.88</B>"));  // 500.00 + 2.5 x 12.50 x 1.5 = 46.875
  EXPECT_TRUE(has(page, "Salaried"));
  EXPECT_FALSE(has(page, "Salary0102"));  // confidential pay is not in the page at all
  EXPECT_TRUE(has(page, "Not Used"));     // the company has no tips
  EXPECT_TRUE(has(page, "Shop &lt;&amp;&gt;"));
  EXPECT_TRUE(has(page, "NAME=\"hrecords\" VALUE=\"3\""));
  EXPECT_TRUE(has(page, "NAME=\"hworkdate\" VALUE=\"01/22/26\""));
  EXPECT_EQ(paycheck("0101").date, "01/22/26");
  EXPECT_EQ(paycheck("0101").gross, D("546.88"));
  // The sort preference was written with the department order.
  auto ini = framework::read_whole_file(dir.path() + "/paysort.ini");
  ASSERT_TRUE(ini);
  EXPECT_EQ(*ini, paysort_text("WDEPT"));
}

TEST_F(PageTest, LineSaveStoresThePostAndIsIdempotent) {
  run(query("B"));
  auto save = [&] {
    return run("", {{"refresh.x", "7"},
                    {"refresh.y", "3"},
                    {"cMethod", "B"},
                    {"hworkdate", "01/22/26"},
                    {"henddate", "01/18/26"},
                    {"hstartdate", "01/12/26"},
                    {"hfilter", "W"},
                    {"hrecords", "3"},
                    {"Hours0101", "10"},
                    {"HrsOT0101", "1,5"},
                    {"Salary0102", "1600"}});
  };
  std::string page = save();
  Paycheck p = paycheck("0101");
  EXPECT_EQ(p.hours, D("10"));
  EXPECT_EQ(p.hrsot, D("15"));  // commas removed: "1,5" is 15
  EXPECT_EQ(p.regpay, D("125"));
  EXPECT_EQ(p.otpay, D("281.25"));
  EXPECT_EQ(paycheck("0102").regpay, D("1600"));
  EXPECT_TRUE(has(page, "<B>406.25</B>"));
  std::vector<Paycheck> before = rows();
  save();
  std::vector<Paycheck> after = rows();
  ASSERT_EQ(before.size(), after.size());
  for (size_t i = 0; i < before.size(); ++i) {
    EXPECT_EQ(before[i].hours, after[i].hours);
    EXPECT_EQ(before[i].gross, after[i].gross);
    EXPECT_EQ(before[i].regpay, after[i].regpay);
  }
}

TEST_F(PageTest, LimitedUserSeesOnlyTheirDepartmentAndCannotSubmit) {
  access.usedepts = true;
  access.depts = {"0001"};
  std::string page = run(query("B"));
  EXPECT_EQ(rows().size(), 2u);  // only department 1 got rows
  EXPECT_FALSE(has(page, "SMITH"));
  EXPECT_FALSE(has(page, "NAME=\"batchsend\""));
  EXPECT_TRUE(has(page, "You do not have rights to submit the Payroll data!"));
  EXPECT_TRUE(has(page, "You do not have rights to clear the payroll data!"));
  EXPECT_FALSE(has(page, "Shop"));  // nor the other department in the totals choice

  // Someone else's row of department 2, and a forged submit.
  access = {};
  run(query("B"));
  access.usedepts = true;
  access.depts = {"0001"};
  page = run("", {{"batchsend.x", "1"},
                  {"refresh.x", "0"},
                  {"cMethod", "B"},
                  {"hworkdate", "01/22/26"},
                  {"hfilter", "W"},
                  {"hrecords", "2"},
                  {"Salary0102", "1"}});
  EXPECT_EQ(paycheck("0102").regpay, D("1500"));
  EXPECT_TRUE(has(page, "onLoad=\"alert(&#39;You do not have rights to submit the Payroll data!&#39;)"));
}

TEST_F(PageTest, DetailLayoutShowsTheFirstPaycheckAndStoresIt) {
  std::string page = run(query("A"));
  EXPECT_TRUE(has(page, "NAME=\"EmplName\" VALUE=\"NOSSN, ANN\""));  // first by department and name
  EXPECT_TRUE(has(page, "NAME=\"prevempl\" VALUE=\"0103\""));
  EXPECT_TRUE(has(page, "NAME=\"prevSSN\" VALUE=\"\""));
  EXPECT_TRUE(has(page, "DEPARTMENT: (1) Office"));
  EXPECT_TRUE(has(page, "* NOT USED! *"));
  EXPECT_TRUE(has(page, "NAME=\"Units2\" VALUE=\"25.00\""));  // the scheduled amount, posted hidden
  // A slot with nothing on it: no kind, a dotted filler.
  EXPECT_TRUE(has(page, "<TD ALIGN=\"center\"></TD><TD NOWRAP>........................</TD>"));
  EXPECT_TRUE(has(page, "#00ccff"));  // department 1 takes the first colour
  EXPECT_FALSE(has(page, "Sexy.info"));

  page = run("", {{"refresh.x", "1"},
                  {"cMethod", "A"},
                  {"hworkdate", "01/22/26"},
                  {"hfilter", "W"},
                  {"hrecords", "3"},
                  {"prevempl", "0103"},
                  {"hreperempl", "0103"},
                  {"Hours", "7"},
                  {"Payrate", "10"},
                  {"RegPay", "70"},
                  {"Units2", "30"},
                  {"dAmount2", "A"}});
  Paycheck p = paycheck("0103");
  EXPECT_EQ(p.hours, D("7"));
  EXPECT_EQ(p.regpay, D("70"));
  EXPECT_EQ(p.ded[2], D("30"));
  EXPECT_TRUE(has(
      page,
      "Sexy.info(&#39;&lt;h1&gt;Data saved&lt;/h1&gt;&lt;em&gt;Success&lt;/em&gt;&lt;br/&gt;&lt;br/&gt;&lt;p&gt;Employee data saved properly&#39;)"));
}

TEST_F(PageTest, DetailSaveOfALockedPaycheckSaysSo) {
  run(query("A"));
  text().set_order("emp_no");
  text().seek(engine::Value("0103"), true);
  auto other = engine::Table::open(text().path(), engine::OpenMode::Shared, ws.settings, &driver);
  other->go_to(text().recno());
  ASSERT_TRUE(other->lock_record());
  std::string page = run("", {{"refresh.x", "1"},
                              {"cMethod", "A"},
                              {"hworkdate", "01/22/26"},
                              {"hfilter", "W"},
                              {"hrecords", "3"},
                              {"prevempl", "0103"},
                              {"Hours", "7"}});
  EXPECT_EQ(paycheck("0103").hours, D("0"));
  EXPECT_FALSE(has(page, "Data saved&lt;/h1&gt;"));
  EXPECT_TRUE(has(page, "Data NOT saved"));
  EXPECT_TRUE(has(page, "NOSSN, ANN (0103)"));
}

// A request meets what another program holds once: the payroll held as a whole costs a save
// one wait of three seconds (six half-second sleeps), however many paychecks, and the page
// says what was not done (the page alone, which writes nothing, takes no lock); a paycheck
// held alone costs one wait per request, not one per pass.
TEST_F(PageTest, AHeldPayrollOrPaycheckIsWaitedForOncePerRequest) {
  run(query("B"));
  auto save = [&](const char* hours) {
    return run("", {{"refresh.x", "1"},
                    {"cMethod", "B"},
                    {"hworkdate", "01/22/26"},
                    {"hfilter", "W"},
                    {"hrecords", "3"},
                    {"Hours0101", hours},
                    {"Hours0103", hours}});
  };
  auto desktop = other_handle();
  ASSERT_TRUE(desktop->lock_file());
  for (int request = 0; request < 2; ++request) {
    reopen_payroll();
    sleeps = 0;
    std::string page = request == 0 ? run(query("B")) : save("20");
    // Showing the payroll needs no lock (its figures stand as computed); a save waits once.
    EXPECT_EQ(sleeps, request == 0 ? 0 : 6) << request;
    EXPECT_EQ(has(page, "The payroll is in use by another program."), request == 1) << request;
    EXPECT_EQ(has(page, "The gross pay of the paychecks could not be stored and shows 0."), request == 1)
        << request;
    EXPECT_TRUE(has(page, ">O'BRIEN, PAT</FONT>"));  // the grid is there all the same
    if (request == 1) {
      EXPECT_TRUE(has(page, "Data NOT saved!"));
      EXPECT_TRUE(has(page, "Not saved: "));
      EXPECT_TRUE(has(page, "NOSSN, ANN (0103)"));
    }
  }
  EXPECT_EQ(paycheck("0101").hours, D("40"));
  EXPECT_EQ(paycheck("0103").hours, D("0"));

  // One paycheck held: the save waits for it once and the page's gross pass does not wait
  // again; the others are saved.
  desktop->unlock_all();
  for (desktop->go_top(); read_paycheck(*desktop).emp_no != "0101";) desktop->skip();
  ASSERT_TRUE(desktop->lock_record());
  reopen_payroll();
  sleeps = 0;
  std::string page = save("21");
  EXPECT_EQ(sleeps, 6);
  EXPECT_TRUE(has(page, "Another user is working on: O\\x27BRIEN, PAT (0101).")) << page.substr(0, 3000);
  EXPECT_FALSE(has(page, "The payroll is in use"));
  EXPECT_EQ(paycheck("0101").hours, D("40"));
  EXPECT_EQ(paycheck("0103").hours, D("21"));
  desktop->unlock_all();
}

TEST_F(PageTest, TerminationLayout) {
  std::string page = run(query("C"));
  EXPECT_TRUE(has(page, "FICA (Gross x 0.0625)"));
  EXPECT_TRUE(has(page, "CA SDI (Gross x 0.009"));
  EXPECT_TRUE(has(page, "NAME=\"ctyp\" VALUE=\"I"));
  EXPECT_TRUE(has(page, "ACTION=\"wageleaf.exe\""));
  EXPECT_FALSE(has(page, "UserPasswordE"));
  EXPECT_FALSE(has(page, "NetDir"));
  EXPECT_FALSE(has(page, "NAME=\"leftover\""));
  run("", {{"refresh.x", "1"},
           {"cMethod", "C"},
           {"hworkdate", "01/22/26"},
           {"hfilter", "W"},
           {"hrecords", "3"},
           {"prevempl", "0103"},
           {"Hours", "80"},
           {"Payrate", "12.5"},
           {"RegPay", "1000"},
           {"TOTALGROSS", "1000"},
           {"TOTALNETO", "914.50"},
           {"FICAGross", "1"}});
  Paycheck p = paycheck("0103");
  EXPECT_EQ(p.fica, D("62"));
  EXPECT_EQ(p.mdcare, D("14.5"));
  EXPECT_EQ(p.sdi, D("9"));
  EXPECT_EQ(p.forcheck, "X");
  // The net of the check's amounts, not the page's figure: 1000 less the union's 25.00
  // and the taxes.
  EXPECT_EQ(p.gross, D("1000"));
  EXPECT_EQ(p.manualpay, D("889.5"));
  EXPECT_EQ(p.netpay, D("889.5"));
}

TEST_F(PageTest, PreviousPayrollBlocksANewPayDate) {
  add(areas.N_TEXT, {{"EMP_NO", "0101"}, {"NAME", "O'BRIEN, PAT"}, {"SSNO", "1"}, {"DATE", "01/15/26"}});
  std::string page = run(query("B"));
  EXPECT_TRUE(has(page, "<TITLE>Orlenta, Inc - Previous Payroll Data Exist!</TITLE>"));
  EXPECT_TRUE(has(page, "Previous Payroll data exist!! (01/15/26 01/22/26)"));
  EXPECT_TRUE(has(page, "Please, Submit the Payroll first!"));
  EXPECT_EQ(rows().size(), 1u);
  // The same date written the long way is the same payroll.
  page = run(query("B", "01/15/2026"));
  EXPECT_FALSE(has(page, "Previous Payroll"));
}

TEST_F(PageTest, APayDateThatIsNotADateIsRefused) {
  for (const char* bad : {"13/45/26", "", "01/22/2095", "<b>x</b>"}) {
    std::string page = run(query("B", bad));
    EXPECT_TRUE(has(page, "Invalid pay date")) << bad;
    EXPECT_FALSE(has(page, "<b>x</b>")) << bad;
  }
  EXPECT_TRUE(rows().empty());
}

TEST_F(PageTest, UnknownMethodWritesTheHeadOnly) {
  std::string page = run(query("X"));
  EXPECT_TRUE(has(page, "Velnor Payroll Data Entry"));
  EXPECT_FALSE(has(page, "NAME=\"payroll\""));
}

TEST_F(PageTest, NoEmployeesOfTheFilter) {
  std::string page = run(query("B", "01/22/26", "M"));
  EXPECT_TRUE(has(page, "<TITLE>Velnor No Employees Selected!</TITLE>"));
  EXPECT_TRUE(has(page, "NoEmpSelectedTable.gif"));
  EXPECT_TRUE(rows().empty());
}

TEST_F(PageTest, SortButtonsWriteThePreference) {
  run(query("A"));
  std::string page = run("", {{"sortname.x", "2"},
                              {"cMethod", "A"},
                              {"hworkdate", "01/22/26"},
                              {"hfilter", "W"},
                              {"hrecords", "3"},
                              {"hreperempl", "0103"}});
  EXPECT_EQ(*framework::read_whole_file(dir.path() + "/paysort.ini"), paysort_text("WNAME"));
  // The order changed: the first paycheck by name is shown, not the one chosen.
  EXPECT_TRUE(has(page, "NAME=\"EmplName\" VALUE=\"NOSSN, ANN\""));
  page = run("", {{"sortname.x", "2"},
                  {"sortdept.x", "2"},
                  {"cMethod", "A"},
                  {"hworkdate", "01/22/26"},
                  {"hfilter", "W"},
                  {"hrecords", "3"},
                  {"hreperempl", "0101"}});
  EXPECT_EQ(*framework::read_whole_file(dir.path() + "/paysort.ini"), paysort_text("WNAME"));  // both: read
  EXPECT_TRUE(has(page, "NAME=\"EmplName\" VALUE=\"O&#39;BRIEN, PAT\""));
}

TEST(GridStateTest, QueriesAndPostsWithTheirFallbacks) {
  const int epoch = 1990;
  const framework::FieldList none;
  const std::string head = "USER|PROOF|1|ABC|Abc_Co|";
  struct QueryCase {
    std::string query, method, workdate, enddate, filter;
    bool noadd;
    long records;
  };
  const std::vector<QueryCase> queries = {
      {head + "F|01/22/26|01/18/26|01/12/26|W|0|T|B", "B", "01/22/26", "01/18/26", "W", false, 0},
      {head + "F|01/22/26|01/18/26|01/12/26|W|0|F|C", "C", "01/22/26", "01/18/26", "W", true, 0},
      {head + "F|01/22/26|01/18/26|01/12/26|S|7||A", "A", "01/22/26", "01/18/26", "S", false, 7},
      {head + "F|1/22/2026|01/18/26|01/12/26|W|0A", "A", "01/22/26", "01/18/26", "W", true, 0},
      {head + "F|01/22/26|01/18/26|01/12/26|W", "W", "01/22/26", "01/18/26", "W", true, 0},
      // It stops after the pay date: no dates, the pay date is the filter (and is refused).
      {head + "F|01/22/26", "6", "", "", "01/22/26", true, 0},
  };
  for (const QueryCase& c : queries) {
    SCOPED_TRACE(c.query);
    GridState st = read_grid_state(none, c.query, epoch);
    EXPECT_TRUE(st.from_query);
    EXPECT_EQ(st.method, c.method);
    EXPECT_EQ(st.workdate, c.workdate);
    EXPECT_EQ(st.enddate, c.enddate);
    EXPECT_EQ(st.filter, c.filter);
    EXPECT_EQ(st.noadd, c.noadd);
    EXPECT_EQ(st.records, c.records);
    EXPECT_FALSE(st.fsel);
  }

  auto posted = [&](std::initializer_list<std::pair<const char*, const char*>> f) {
    framework::FieldList l;
    for (const auto& [n, v] : f) l.add(n, v);
    return read_grid_state(l, "NIL", epoch);
  };
  GridState st = posted({{"hWorkDate", "02/30/26"},
                         {"cPayDate", "1/22/2026"},
                         {"henddate", "01/18/26"},
                         {"hStartDate", "NIL"},
                         {"cStartDate", "01/12/26"},
                         {"hfilter", ""},
                         {"holdfilter", "B"},
                         {"payperiod", "M"},
                         {"hwchar", "w"},
                         {"eic", "termrec"},
                         {"cMethod", "B"},
                         {"hreperempl", "0"},
                         {"prevempl", "0101 2026"},
                         {"fromwhere", "elsewhere"}});
  EXPECT_EQ(st.workdate, "01/22/26");
  EXPECT_EQ(st.enddate, "01/18/26");
  EXPECT_EQ(st.startdate, "01/12/26");
  EXPECT_EQ(st.filter, "B");
  EXPECT_TRUE(st.fsel);
  EXPECT_FALSE(st.noadd);
  EXPECT_EQ(st.method, "C");
  EXPECT_EQ(st.reperempl, "");
  EXPECT_EQ(st.prevempl, "0101 2026");
  EXPECT_EQ(st.fromwhere, "nothing");

  st = posted({{"hworkdate", "01/22/26"},
               {"hStartDate", "  /  /  "},
               {"cStartDate", "01/12/26"},
               {"payperiod", "M"},
               {"hwchar", "T"},
               {"eic", "isrec"},
               {"cMethod", "C"},
               {"fromwhere", "sidewage"}});
  EXPECT_EQ(st.startdate, "01/12/26");
  EXPECT_EQ(st.filter, "M");
  EXPECT_FALSE(st.fsel);
  EXPECT_TRUE(st.noadd);
  EXPECT_EQ(st.method, "A");
  EXPECT_EQ(st.fromwhere, "sidewage");
  EXPECT_EQ(posted({{"cMethod", "B"}}).method, "B");
  EXPECT_EQ(posted({}).method, "A");
  EXPECT_EQ(posted({}).workdate, "");
}

TEST_F(PageTest, TheLastTopButtonWinsAndARowButtonNeedsNone) {
  int submits = 0, removes = 0;
  std::string removed;
  dialogs.submit = [&](DialogContext& d) {
    ++submits;
    d.out.write("CONFIRM");
  };
  dialogs.remove = [&](DialogContext& d) {
    ++removes;
    removed = d.key;
    d.out.write("REMOVE " + d.key);
  };
  run(query("B"));
  // Submit and save together: the save runs, the confirmation does not.
  std::string page = run("", {{"batchsend.x", "3"},
                              {"refresh.x", "3"},
                              {"cMethod", "B"},
                              {"hworkdate", "01/22/26"},
                              {"hfilter", "W"},
                              {"hrecords", "3"},
                              {"Hours0101", "12"},
                              {"ButDel0103.x", "1"}});
  EXPECT_EQ(submits, 0);
  EXPECT_EQ(removes, 0);
  EXPECT_EQ(paycheck("0101").hours, D("12"));
  EXPECT_TRUE(has(page, "NAME=\"Hours0101\" VALUE=\"12.00\""));
  // Submit alone: the confirmation, and the post's values are still stored.
  page = run("", {{"batchsend.x", "3"},
                  {"cMethod", "B"},
                  {"hworkdate", "01/22/26"},
                  {"hfilter", "W"},
                  {"hrecords", "3"},
                  {"DedSave.x", "0"}});
  EXPECT_EQ(submits, 1);
  EXPECT_TRUE(has(page, "CONFIRM"));
  EXPECT_FALSE(has(page, "NAME=\"payroll\""));
  // No top button: the first row button pressed, of a paycheck the user may see.
  page = run("", {{"ButDel0101.x", "0"},
                  {"ButDel0103.x", "4"},
                  {"cMethod", "B"},
                  {"hworkdate", "01/22/26"},
                  {"hfilter", "W"},
                  {"hrecords", "3"}});
  EXPECT_EQ(removes, 1);
  EXPECT_EQ(removed, "0103");
  EXPECT_EQ(page.substr(page.size() - 11), "REMOVE 0103");
  access.usedepts = true;
  access.depts = {"0001"};
  run("", {{"ButDel0102.x", "4"},
           {"cMethod", "B"},
           {"hworkdate", "01/22/26"},
           {"hfilter", "W"},
           {"hrecords", "3"}});
  EXPECT_EQ(removes, 1);  // 0102 is in department 2
}

TEST_F(PageTest, ALongLinePayrollPostsNoHoursOfSalariedRows) {
  // 0102 is salaried; with 250 paychecks and more, its hours are not on the page, the
  // buttons below the lines are gone, and a save leaves its hours alone.
  for (int n = 104; n < 104 + 250; ++n) {
    char emp[8];
    std::snprintf(emp, sizeof emp, "%04d", n);
    employee(emp, ("WORKER, NO " + std::string(emp)).c_str());
  }
  ps.hregister = "0";  // a demo client: no pay is confidential
  std::string page = run(query("B"));
  ASSERT_EQ(rows().size(), 253u);
  ASSERT_TRUE(has(page, "NAME=\"Salary0102\""));
  EXPECT_FALSE(has(page, "NAME=\"Hours0102\""));
  EXPECT_FALSE(has(page, "NAME=\"HrsOT0102\""));
  EXPECT_TRUE(has(page, "NAME=\"Hours0101\""));
  auto count = [&](const std::string& what) {
    size_t n = 0;
    for (size_t at = page.find(what); at != std::string::npos; at = page.find(what, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("ButSave.gif"), 1u);  // the top one only
  text().set_order("emp_no");
  ASSERT_TRUE(text().seek(engine::Value("0102"), true));
  ASSERT_TRUE(text().lock_record());
  text().put("HOURS", engine::Value(D("40")));
  text().unlock_all();
  run("", {{"refresh.x", "1"},
           {"cMethod", "B"},
           {"hworkdate", "01/22/26"},
           {"hfilter", "W"},
           {"hrecords", "253"},
           {"Salary0102", "1700"},
           {"Hours0101", "9"}});
  EXPECT_EQ(paycheck("0102").regpay, D("1700"));
  EXPECT_EQ(paycheck("0102").hours, D("40"));
  EXPECT_EQ(paycheck("0101").hours, D("9"));

  // A few rows fewer, and the hidden hours and the bottom buttons are back.
  text().set_order("emp_no");
  for (const char* gone : {"0350", "0351", "0352", "0353"}) {
    ASSERT_TRUE(text().seek(engine::Value(gone), true));
    ASSERT_TRUE(text().lock_record());
    text().delete_record();
    text().unlock_all();
  }
  page = run("", {{"cMethod", "B"}, {"hworkdate", "01/22/26"}, {"hfilter", "W"}, {"hrecords", "249"}});
  EXPECT_TRUE(has(page, "NAME=\"Hours0102\""));
  EXPECT_EQ(count("ButSave.gif"), 2u);
}

}  // namespace
}  // namespace payroll::test
