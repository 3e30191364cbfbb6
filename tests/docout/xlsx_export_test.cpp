// The Excel export of captured report pages: reading the tables out of the page, and the
// workbooks made from sample pages read back with openpyxl.
#include "docout/xlsx_export.h"

#include <gtest/gtest.h>

#include "docout/html_tables.h"
#include "framework/output.h"
#include "framework/process.h"
#include "tests/docout/xlsx_reader.h"

using namespace docout;
using docout_test::read_sheet;
using docout_test::ScratchDir;
using docout_test::span_width_px;

namespace {

// A report page as the report frame writes it: the title block, the button row (a form
// with inputs), the report table.
const char* const CHECK_REGISTER_PAGE =
    "<HTML><HEAD><TITLE>Wagora WEB Reports - Check Register</TITLE></HEAD>\r\n"
    "<BODY BGCOLOR=\"white\"><DIV>"
    "<TABLE WIDTH=100% BORDER=0>\r\n"
    "<TR><TD CLASS=\"TitleText\">Check Register</TD></TR>\r\n"
    "<TR><TD ALIGN=CENTER><B>Selected Employee: 0101  O&#39;Brien, Ren\xE9</B></TD></TR>\r\n"
    "<TR><TD CLASS=\"CompanyText\">ABC Tools &amp; Dies</TD></TR>\r\n"
    "</TABLE><BR CLEAR=all>\r\n"
    "<TABLE WIDTH=100%><TR><TD><FORM METHOD=\"POST\" ACTION=\"catalogdesk.dll\">"
    "<INPUT TYPE=\"image\" SRC=\"backtorep.gif\"></FORM></TD>"
    "<TD><A HREF=\"./ABC_20240131_R05.pdf\"><IMG SRC=\"acro1.gif\"></A></TD>"
    "<TD><A HREF=\"./ABC_20240131_R05_CHECK_REGISTER.XLSX\" TARGET=\"_blank\">Download XLS</A></TD>"
    "</TR></TABLE>\r\n"
    "<TABLE WIDTH=100% BORDER=1>\r\n"
    "<TR BGCOLOR=\"lightgrey\"><TD WIDTH=\"10%\"><B><FONT COLOR=\"brown\">Empl. #</FONT></B></TD>"
    "<TD WIDTH=\"40%\"><B><FONT COLOR=\"brown\">Employee Name</FONT></B></TD>"
    "<TD ALIGN=RIGHT><B>Gross</B></TD><TD ALIGN=\"right\"><B>Net</B></TD></TR>\r\n"
    "<TR><TD>0101</TD><TD>O&#39;Brien &lt;Jr&gt; \\ (Ren\xE9)</TD>"
    "<TD ALIGN=RIGHT>7,321.05</TD><TD ALIGN=RIGHT>7,321</TD></TR>\r\n"
    "<TR><TD>0102</TD><TD>Smith &amp; Co</TD><TD ALIGN=RIGHT>$12.50</TD><TD ALIGN=RIGHT>-7.50</TD>\r\n"
    "<TR><TD COLSPAN = 3><HR></TD><TD>&nbsp;</TD></TR>\r\n"
    "<TR BGCOLOR=\"darkgray\"><TD COLSPAN=2><B>Period From 01/01/24 To 01/31/24</B></TD>"
    "<TD ALIGN=RIGHT><FONT COLOR=\"red\">1,000.00</FONT></TD><TD ALIGN=CENTER>    .     x</TD></TR>\r\n"
    "</TABLE>\r\n"
    "<TABLE><TR><TD>Second table</TD></TR></TABLE>\r\n"
    "</DIV></BODY></HTML>";

}  // namespace

// Follows one page through EXTRACTTABLEDATA alone, before any workbook is involved, so a failure
// here points at the HTML reading and not at the export. Cell text is still in single-byte form at
// this stage, which is why the accented e is expected as \xE9.
TEST(ExcelExport, ReadsTablesCellsAndMarks) {
  auto tables = EXTRACTTABLEDATA(CHECK_REGISTER_PAGE);
  ASSERT_EQ(tables.size(), 3u);  // title block, report table, second table; no button row

  const HtmlTable& title = tables[0];
  ASSERT_EQ(title.size(), 3u);
  EXPECT_TRUE(title[0][0].title);
  // The TitleText cell has no ALIGN attribute, so the centring comes from its class.
  EXPECT_EQ(title[0][0].align, "center");
  EXPECT_EQ(title[1][0].text, "Selected Employee: 0101  O'Brien, Ren\xE9");
  EXPECT_TRUE(title[1][0].bold);
  EXPECT_TRUE(title[2][0].company);
  EXPECT_EQ(title[2][0].text, "ABC Tools & Dies");

  const HtmlTable& report = tables[1];
  ASSERT_EQ(report.size(), 5u);  // the unclosed fourth row still ends at the next <TR>
  const HtmlCell& head = report[0][0];
  EXPECT_EQ(head.text, "Empl. #");
  EXPECT_TRUE(head.bold);
  EXPECT_EQ(head.color, "brown");
  EXPECT_EQ(head.bgcolor, "lightgrey");
  // A percentage is turned into pixels at 7 px per percent: 10% gives 70 and 40% gives 280.
  EXPECT_EQ(head.width_px, 70);
  EXPECT_EQ(report[0][1].width_px, 280);
  // ALIGN=RIGHT without quotes and ALIGN="right" with them must both end up as the same lower-case
  // value.
  EXPECT_EQ(report[0][2].align, "right");
  EXPECT_EQ(report[0][3].align, "right");
  // Entities have to be decoded after the tags are removed. Done the other way round, &lt;Jr&gt;
  // would turn into <Jr> and be dropped as a tag.
  EXPECT_EQ(report[1][1].text, "O'Brien <Jr> \\ (Ren\xE9)");
  EXPECT_EQ(report[1][2].text, "7,321.05");
  // The page writes COLSPAN = 3 with blanks around the equals sign, which has to be accepted like
  // the tight form.
  EXPECT_EQ(report[3][0].colspan, 3);
  // An HR tag sets the rule mark and adds no text, so the cell is empty but still known as a line.
  EXPECT_TRUE(report[3][0].rule);
  EXPECT_EQ(report[3][0].text, "");
  // A non-breaking space is content and survives as byte 0xA0, unlike the HR cell beside it, whose
  // text is empty.
  EXPECT_EQ(report[3][1].text, "\xA0");
  EXPECT_EQ(report[4][0].colspan, 2);
  EXPECT_EQ(report[4][0].bgcolor, "darkgray");
  EXPECT_EQ(report[4][1].color, "red");
  EXPECT_EQ(report[4][1].text, "1,000.00");
  EXPECT_EQ(report[4][2].text, "x");  // the filler text is gone
  EXPECT_EQ(report[4][2].align, "center");
}

TEST(ExcelExport, PageMendingAndSegments) {
  struct Case {
    const char* what;
    const char* html;
    std::vector<std::vector<std::string>> rows;  // texts per row, all tables in a row
  } cases[] = {
      {"no table", "<P>nothing</P>", {}},
      {"rows missing their closing tag",
       "<table><TR><TD>a</TD><TR><TD>b</TD></TR><TD>c</table>",
       {{"a"}, {"b"}, {"c"}}},
      {"header cells make the first row",
       "<table><tr><th>One</th><th colspan=2>Two</th></tr><tr><td>1</td><td>2</td></tr></table>",
       {{"One", "Two"}, {"1", "2"}}},
      {"a table with an input is left out",
       "<table><tr><td>keep</td></tr></table><table><tr><td><input type=hidden name=x></td></tr>"
       "</table>",
       {{"keep"}}},
      {"a style block ends a table",
       "<table><tr><td>a</td></tr><style>td{}</style><tr><td>lost</td></tr>",
       {{"a"}}},
      {"an inner table is a table of its own",
       "<table><tr><td>out<table><tr><td>in</td></tr></table></td></tr></table>",
       {{"out"}, {"in"}}},
      {"white and grey dot fillers go",
       "<table><tr><td><FONT COLOR=\"white\">.</FONT>a<FONT COLOR=\"lightgrey\">.</FONT></td></tr></table>",
       {{"a"}}},
      {"the first font tag goes wherever it occurs, others stay",
       "<table><tr><td><font size=2>a</font><font size=3>b</font><font size=2>c</td></tr></table>",
       {{"a<font size=3>bc"}}},
      {"heading tags go", "<table><tr><td><H2 ALIGN=CENTER>Title</h2></td></tr></table>", {{"Title"}}},
      {"rows without cells stay rows", "<table><tr></tr><tr><td>a</td></tr></table>", {{}, {"a"}}},
      {"tables without rows are left out", "<table></table><TABLE><tr><td>a</td></tr></TABLE>", {{"a"}}},
  };
  for (const Case& c : cases) {
    std::vector<std::vector<std::string>> got;
    // The rows of all tables go into one list, so the cases check which rows and cells are found
    // and in what order, not which table they belong to.
    for (const HtmlTable& t : EXTRACTTABLEDATA(c.html))
      for (const HtmlRow& r : t) {
        // The row is added before its cells are looked at, so a row without cells shows up as an
        // empty list instead of vanishing.
        got.emplace_back();
        for (const HtmlCell& cell : r) got.back().push_back(cell.text);
      }
    EXPECT_EQ(got, c.rows) << c.what;
  }

  // The earnings detail page turns its "main" cells dark.
  auto detail =
      EXTRACTTABLEDATA("<table><tr><td CLASS=\"main\">DETAIL QTD and YTD Earnings</td></tr></table>");
  // The dark background needs both the class "main" and the earnings detail text. The second page
  // has the same class with other text and must keep an empty bgcolor.
  ASSERT_EQ(detail.size(), 1u);
  EXPECT_EQ(detail[0][0][0].bgcolor, "darkgray");
  auto plain = EXTRACTTABLEDATA("<table><tr><td CLASS=\"main\">Other</td></tr></table>");
  EXPECT_EQ(plain[0][0][0].bgcolor, "");
}

// An accepted amount has an optional dollar sign, digits grouped in threes by commas, and either
// no decimals or exactly two. So 1234.56 fails for its missing comma, 7,32.05 for a short group
// and 7,321.5 for its single decimal. A minus sign, a trailing blank or a trailing newline is
// refused too, so the whole text has to match.
TEST(ExcelExport, MoneyAmounts) {
  struct Case {
    const char* text;
    bool amount;
    double value;
  } cases[] = {
      {"7,321.05", true, 7321.05},
      {"7,321", true, 7321},
      {"$1,234,567.89", true, 1234567.89},
      {"0.00", true, 0},
      {"$5", true, 5},
      {"-7.50", false, 0},
      {"1234.56", false, 0},
      {"7,32.05", false, 0},
      {"7,321.5", false, 0},
      {"", false, 0},
      {"12.50 ", false, 0},
      {"$", false, 0},
      {"1,000.00\n", false, 0},
  };
  for (const Case& c : cases) {
    // Starting at -1, which no case expects, makes an accepted amount that never stores its value
    // show up, even for 0.00.
    double v = -1;
    EXPECT_EQ(ISDOLLARAMOUNT(c.text, v), c.amount) << c.text;
    // The value is compared only for accepted texts. What v holds after a refusal is left open.
    if (c.amount) {
      EXPECT_DOUBLE_EQ(v, c.value) << c.text;
    }
  }
}

// Numeric references become single Windows-1252 bytes: 8364 is the euro sign, 0x80, and x2019 the
// right quote, 0x92. A character outside that code page, such as 19990, becomes a question mark.
// Decoding is a single pass, so &amp;lt; yields &lt; and not <. Unknown or malformed references
// stay as they were written.
TEST(ExcelExport, EntitiesAreDecoded) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"a &amp; b &lt;c&gt; &quot;d&quot; &#39;e&#39; &apos;", "a & b <c> \"d\" 'e' '"},
      {"&#233;&#xE9;&#8364;&#x2019;", "\xE9\xE9\x80\x92"},
      {"&#19990;", "?"},
      {"&amp;lt;", "&lt;"},
      {"AT&T & &unknown; &#; &#xZZ;", "AT&T & &unknown; &#; &#xZZ;"},
      {"&nbsp;", "\xA0"},
  };
  for (const Case& c : cases) EXPECT_EQ(decode_entities(c.in), c.out) << c.in;
}

TEST(ExcelExport, WorkbookOfACapturedPage) {
  ScratchDir dir;
  // The report number in the file name matters: R05 brings in the check register's own widths and
  // merges on top of what the page says.
  std::string path = dir / "ABC_20240131_R05_CHECK_REGISTER.XLSX";
  // The page as the capture holds it: the pieces of every PUT.
  std::string page = CHECK_REGISTER_PAGE;
  std::vector<std::string> pieces;
  // Cutting every 37 bytes splits the page without regard to its markup. The second cut, at byte
  // 74, falls inside the BODY tag, so the export must join the pieces in order before it looks for
  // tags.
  for (size_t at = 0; at < page.size(); at += 37) pieces.push_back(page.substr(at, 37));
  export_workbook(pieces, path);

  auto s = read_sheet(path);
  ASSERT_TRUE(s.contains("cells"));
  auto& cells = s["cells"];
  // Title block: rows 1-3, then an empty row.
  EXPECT_EQ(cells["A1"]["value"], "Check Register");
  EXPECT_EQ(cells["A1"]["font"], "Arial Black");
  EXPECT_EQ(cells["A1"]["size"], 16);
  EXPECT_EQ(cells["A1"]["underline"], "single");
  // The title block is framed as a whole: the thin top border is expected on its first row and the
  // thin bottom border on its last, A3.
  EXPECT_EQ(cells["A1"]["top"], "thin");
  EXPECT_EQ(cells["A1"]["fill"], "gray125");
  EXPECT_EQ(cells["A1"]["align"], "center");
  EXPECT_EQ(cells["A2"]["value"], "Selected Employee: 0101  O'Brien, Ren\xC3\xA9");
  EXPECT_EQ(cells["A2"]["bold"], true);
  EXPECT_EQ(cells["A2"]["fill"], "gray125");
  EXPECT_EQ(cells["A3"]["value"], "ABC Tools & Dies");
  EXPECT_EQ(cells["A3"]["size"], 12);
  EXPECT_EQ(cells["A3"]["bottom"], "thin");
  EXPECT_FALSE(cells.contains("A4"));

  // Report table from row 5; the button row is not in the sheet.
  for (auto& [ref, cell] : cells.items())
    EXPECT_EQ(cell["value"].dump().find("Download"), std::string::npos) << ref;
  // The title block fills rows 1-3 and row 4 stays empty, so the heading lands on row 5 and the
  // report's five rows end at row 9.
  EXPECT_EQ(cells["A5"]["value"], "Empl. #");
  EXPECT_EQ(cells["A5"]["bold"], true);
  EXPECT_EQ(cells["A5"]["color"], "FF993300");
  // Two greys from the page map to two patterns: lightgrey gives gray125 here, darkgray gives
  // lightGray in row 9.
  EXPECT_EQ(cells["A5"]["fill"], "gray125");
  EXPECT_EQ(cells["B6"]["value"], "O'Brien <Jr> \\ (Ren\xC3\xA9)");
  EXPECT_EQ(cells["C6"]["type"], "n");
  EXPECT_DOUBLE_EQ(cells["C6"]["value"].get<double>(), 7321.05);
  EXPECT_EQ(cells["C6"]["number_format"], "#,##0.00");
  EXPECT_EQ(cells["C6"]["align"], "right");
  // 7,321 passes ISDOLLARAMOUNT, yet it must reach the sheet as text, while 7,321.05 and $12.50
  // become numbers. The export therefore asks for more than that function alone does.
  EXPECT_EQ(cells["D6"]["type"], "s");
  EXPECT_EQ(cells["D6"]["value"], "7,321");
  EXPECT_DOUBLE_EQ(cells["C7"]["value"].get<double>(), 12.5);  // "$12.50"
  EXPECT_EQ(cells["D7"]["value"], "-7.50");
  EXPECT_EQ(cells["A8"]["fill"], "gray0625");
  EXPECT_EQ(cells["D8"]["value"], "\xC2\xA0");  // after COLSPAN = 3 at column A
  EXPECT_NEAR(s["heights"]["8"].get<double>(), 3.76, 0.01);
  EXPECT_EQ(cells["A9"]["value"], "Period From 01/01/24 To 01/31/24");
  EXPECT_EQ(cells["A9"]["fill"], "lightGray");  // darkgray row: 25 % gray
  // The page gives this cell no ALIGN, so left is the default the export writes.
  EXPECT_EQ(cells["A9"]["align"], "left");
  EXPECT_EQ(cells["C9"]["color"], "FFFF0000");
  EXPECT_DOUBLE_EQ(cells["C9"]["value"].get<double>(), 1000);
  EXPECT_EQ(cells["D9"]["value"], "x");
  EXPECT_EQ(cells["D9"]["align"], "center");
  // The second table after one empty row.
  EXPECT_FALSE(cells.contains("A10"));
  EXPECT_EQ(cells["A11"]["value"], "Second table");

  // Merges: title, employee and company lines across the sheet (4 columns), the spans,
  // and the check register's own header merges for a page with a selected employee
  // (row 2 from column B is inside the employee line's merge; row 5 from column A takes
  // in the whole heading row).
  EXPECT_EQ(s["merges"], nlohmann::json::array({"A1:D1", "A2:D2", "A3:D3", "A5:D5", "A8:C8", "A9:B9"}));

  // Widths: the register's own over the page's (10% = 70 px, 40% = 280 px).
  EXPECT_NEAR(span_width_px(s, 1), 90, 1);
  // Column B shows which width wins: the page asks for 40%, or 280 px, but the register's 90 px is
  // what the file holds.
  EXPECT_NEAR(span_width_px(s, 2), 90, 1);
  EXPECT_NEAR(span_width_px(s, 3), 300, 1);
  EXPECT_NEAR(span_width_px(s, 4), 120, 1);
  // Column G has a width although the page fills only four columns, so the register's widths do
  // not depend on the size of the table.
  EXPECT_NEAR(span_width_px(s, 7), 120, 1);
}

// The same page is exported under several names, so every difference between the results comes
// from the report number in the file name. The title takes row 1, row 2 is empty and the second
// table fills rows 3-6, which puts its COLSPAN row on row 4.
TEST(ExcelExport, PageWidthsAndReportLayouts) {
  ScratchDir dir;
  const std::string page =
      "<TABLE><TR><TD CLASS=\"TitleText\">Master List</TD></TR></TABLE>"
      "<TABLE><TR><TD WIDTH=\"20%\">a</TD><TD>b</TD><TD>c</TD></TR>"
      "<TR><TD>1</TD><TD COLSPAN=\"2\">2</TD></TR>"
      "<TR><TD>x</TD><TD>y</TD><TD>z</TD></TR>"
      "<TR><TD>p</TD><TD>q</TD><TD>r</TD></TR></TABLE>";
  // No known report: the page's widths only.
  export_workbook(std::string_view(page), dir / "ABC_20240131_LIST.XLSX");
  auto s = read_sheet(dir / "ABC_20240131_LIST.XLSX");
  EXPECT_NEAR(span_width_px(s, 1), 140, 1);
  // -1 is the answer for a column without a width of its own: only the first cell of the page has
  // a WIDTH.
  EXPECT_EQ(span_width_px(s, 2), -1);
  EXPECT_EQ(s["merges"], nlohmann::json::array({"A1:C1", "B4:C4"}));

  // Report 13 merges row 3 from column B whatever the page; 18 only sets widths.
  export_workbook(std::string_view(page), dir / "ABC_20240131_R13_X.XLSX");
  s = read_sheet(dir / "ABC_20240131_R13_X.XLSX");
  EXPECT_NEAR(span_width_px(s, 1), 200, 1);
  EXPECT_NEAR(span_width_px(s, 8), 120, 1);
  // Row 3 from column 1, counted from 0, is B4:C4 on the sheet. The COLSPAN has already merged
  // those cells, so the list stays the same and must not hold the range twice.
  EXPECT_EQ(s["merges"], nlohmann::json::array({"A1:C1", "B4:C4"}));
  export_workbook(std::string_view(page), dir / "ABC_20240131_R06_X.XLSX");
  s = read_sheet(dir / "ABC_20240131_R06_X.XLSX");
  EXPECT_EQ(s["merges"], nlohmann::json::array({"A1:C1", "B4:C4"}));  // row 3 from col 1
  export_workbook(std::string_view(page), dir / "ABC_20240131_R15_X.XLSX");
  s = read_sheet(dir / "ABC_20240131_R15_X.XLSX");
  // Row 4 counted from 0 is sheet row 5, where the page merges nothing, so this layout adds a
  // range of its own, B5:C5.
  EXPECT_EQ(s["merges"], nlohmann::json::array({"A1:C1", "B4:C4", "B5:C5"}));  // row 4 from col 1
  export_workbook(std::string_view(page), dir / "ABC_20240131_R22_X.XLSX");
  s = read_sheet(dir / "ABC_20240131_R22_X.XLSX");
  EXPECT_NEAR(span_width_px(s, 1), 300, 1);
  EXPECT_NEAR(span_width_px(s, 2), 120, 1);
  EXPECT_NEAR(span_width_px(s, 3), 90, 1);
  EXPECT_NEAR(span_width_px(s, 13), 120, 1);
}

// A page without tables is no error: the file is still written, with one sheet and no cells.
TEST(ExcelExport, PageWithoutTablesGivesAnEmptySheet) {
  ScratchDir dir;
  export_workbook(std::vector<std::string>{"<HTML><BODY>", "No Data found!", "</BODY></HTML>"},
                  dir / "empty.XLSX");
  auto s = read_sheet(dir / "empty.XLSX");
  EXPECT_EQ(s["name"], "Sheet1");
  EXPECT_TRUE(s["cells"].empty());
}

TEST(ExcelExport, ReportProgramRoutinesUseTheCapture) {
  ScratchDir dir;
  // Locals are destroyed in reverse order, so the scope ends before the process it was given, and
  // the folder is removed last.
  framework::Process process;
  framework::ProcessScope scope(process);
  framework::P().NHOUT.open_memory();

  start_report_capture();
  EXPECT_EQ(export_names().CFILEXLXS, "");
  framework::PUTBEGINHTML();  // tag writers are not captured
  framework::PUT("<TABLE><TR><TD CLASS=\"TitleText\">Terminated Employees Report</TD></TR></TABLE>");
  // The row is split over two PUT calls, so reading it back as A3 and B3 shows that captured
  // pieces are joined before parsing.
  framework::PUT("<TABLE><TR><TD>0101</TD>");
  framework::PUT("<TD>7,321.05</TD></TR></TABLE>", true);

  // No workbook named: nothing is written and the capture goes on.
  CREATEXLXS();
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));

  // CREATEXLXS takes no arguments. It finds the target path in export_names() and the page in the
  // capture, so both must be in place before the call.
  export_names().CFILEXLXS = dir / "ABC_20240131_R25_TERMINATED_EMPLOYEES_REPORT.XLSX";
  CREATEXLXS();
  auto s = read_sheet(export_names().CFILEXLXS);
  EXPECT_EQ(s["cells"]["A1"]["value"], "Terminated Employees Report");
  EXPECT_EQ(s["cells"]["A3"]["value"], "0101");
  EXPECT_DOUBLE_EQ(s["cells"]["B3"]["value"].get<double>(), 7321.05);
  EXPECT_NEAR(span_width_px(s, 2), 400, 1);  // report 25's own widths

  // Capture starts again, empty, after the workbook took the page.
  auto after = framework::__GETBUFFER(true);
  ASSERT_TRUE(after.has_value());
  EXPECT_TRUE(after->empty());
  framework::PUT("x");
  // This call hands over the captured text and also ends the capture, so a second call returns an
  // empty string.
  EXPECT_EQ(__GETBUFFERFROMVELNOR(), "x");
  EXPECT_FALSE(framework::__GETBUFFER().has_value());  // stopped
  EXPECT_EQ(__GETBUFFERFROMVELNOR(), "");
}
