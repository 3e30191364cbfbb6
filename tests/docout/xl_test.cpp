// The spreadsheet layer: the model's rules, and the saved file read back with openpyxl.
#include "docout/xl.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/error.h"
#include "tests/docout/xlsx_reader.h"

using namespace docout;
using docout_test::read_sheet;
using docout_test::ScratchDir;
using docout_test::span_width_px;

// Each case feeds its ranges one by one to set_merge and compares the whole list left behind, so
// the order of the kept merges counts as well as their bounds. In the chained case the last range,
// rows 0-1 and columns 1-3, meets the first merge at row 0, column 1 and the second at row 1,
// column 3, so all three become one bounding box: rows 0-1, columns 0-4.
TEST(XlModel, MergesNeverOverlapOrRepeat) {
  struct Case {
    const char* what;
    // Rows and columns count from 0 and both bounds are inclusive: {0, 0, 0, 2} is the first three
    // cells of the first row.
    std::vector<xl::Range> made;  // first_row, last_row, first_col, last_col
    std::vector<xl::Range> kept;
  } cases[] = {
      {"separate merges stay",
       {{0, 0, 0, 2}, {0, 0, 3, 5}, {1, 1, 0, 5}},
       {{0, 0, 0, 2}, {0, 0, 3, 5}, {1, 1, 0, 5}}},
      {"a duplicate is the same merge", {{2, 2, 1, 4}, {2, 2, 1, 4}}, {{2, 2, 1, 4}}},
      {"an overlap is combined", {{0, 0, 0, 2}, {0, 0, 2, 4}}, {{0, 0, 0, 4}}},
      {"a whole-row merge takes in the spans", {{3, 3, 1, 2}, {3, 3, 4, 6}, {3, 3, 1, 9}}, {{3, 3, 1, 9}}},
      {"combining can reach further merges", {{0, 0, 0, 1}, {1, 1, 3, 4}, {0, 1, 1, 3}}, {{0, 1, 0, 4}}},
      {"a single cell is no merge", {{5, 5, 2, 2}}, {}},
      {"reversed bounds are put in order", {{4, 2, 6, 3}}, {{2, 4, 3, 6}}},
  };
  for (const Case& c : cases) {
    xl::Sheet sheet("Sheet1");
    for (const xl::Range& m : c.made) sheet.set_merge(m.first_row, m.last_row, m.first_col, m.last_col);
    EXPECT_EQ(sheet.merges(), c.kept) << c.what;
  }
}

// A later width wins for the columns it names and splits the earlier range around them: 0-5 at 90
// px, then column 2 at 120, leaves 0-1, 2 and 3-5. Repeating a width adds nothing, 9 to 7 is taken
// as 7 to 9, and column 6, never set, appears in no range.
TEST(XlModel, ColumnWidthsBecomeRangesThatDoNotOverlap) {
  xl::Sheet sheet("Sheet1");
  sheet.set_col_px(0, 5, 90);
  sheet.set_col_px(2, 2, 120);
  sheet.set_col_px(2, 2, 120);
  sheet.set_col_px(9, 7, 40);
  using R = std::tuple<int, int, int>;
  EXPECT_EQ(sheet.column_ranges(), (std::vector<R>{{0, 1, 90}, {2, 2, 120}, {3, 5, 90}, {7, 9, 40}}));
}

TEST(Xl, SavedWorkbookReadsBack) {
  ScratchDir dir;
  xl::Workbook book;
  xl::Sheet* sheet = book.add_sheet("Sheet1");
  int money = book.add_custom_num_format("#,##0.00");
  EXPECT_EQ(book.add_custom_num_format("#,##0.00"), money);

  xl::Font* title_font = book.add_font();
  title_font->name = "Arial Black";
  title_font->size = 16;
  title_font->underline = xl::UNDERLINE_SINGLE;
  xl::Format* title = book.add_format();
  title->font = title_font;
  title->border_top = xl::BORDERSTYLE_THIN;
  title->fill_pattern = xl::FILLPATTERN_GRAY12P5;
  title->align_h = xl::ALIGNH_CENTER;
  // Text goes in as single Windows-1252 bytes and must come back as UTF-8: 0x96 is the en dash (E2
  // 80 93), 0xE9 the accented e (C3 A9), 0x80 the euro sign (E2 82 AC).
  sheet->write_str(0, 0, "Check Register \x96 Caf\xE9 \x80", title);
  sheet->set_merge(0, 0, 0, 3);

  xl::Font* brown = book.add_font();
  brown->bold = true;
  brown->color = xl::COLOR_BROWN;
  xl::Format* head = book.add_format();
  head->font = brown;
  head->fill_pattern = xl::FILLPATTERN_GRAY25;
  head->border_bottom = xl::BORDERSTYLE_THIN;
  sheet->write_str(1, 0, "Empl. #", head);

  // The new font starts from the brown one. Changing it must leave brown alone, because A2 is
  // still expected bold and brown further down.
  xl::Font* red = book.add_font(brown);
  red->bold = false;
  red->color = xl::COLOR_RED;
  xl::Format* amount = book.add_format();
  amount->font = red;
  amount->num_format = money;
  amount->align_h = xl::ALIGNH_RIGHT;
  sheet->write_num(1, 1, 7321.05, amount);

  xl::Format* rule = book.add_format();
  rule->fill_pattern = xl::FILLPATTERN_GRAY6P25;
  // An empty text with a format must still produce a cell, otherwise the fill of A3 would be lost.
  sheet->write_str(2, 0, "", rule);
  sheet->set_row(2, 3.7593984962406015);

  sheet->write_str(3, 0, std::string("ctl\x01x"));
  // Longer than the 32767 characters an Excel cell can hold, so the text is expected back cut to
  // that length.
  sheet->write_str(4, 0, std::string(40000, 'x'));
  sheet->write_str(5, 2, "overwritten");
  sheet->write_num(5, 2, -7.5);
  // Row indexes start at 0, so MAX_ROWS is the first row past the end. The write must be dropped,
  // which the max_row of 6 confirms.
  sheet->write_str(xl::MAX_ROWS, 0, "outside");

  sheet->set_col_px(0, 0, 280);
  sheet->set_col_px(1, 3, 90);
  sheet->set_col_px(2, 2, 120);

  std::string path = dir / "ABC_20240131_R05_CHECK_REGISTER.XLSX";
  book.save(path);
  // Nothing but the workbook is left in the folder.
  int entries = 0;
  for (auto& e : std::filesystem::directory_iterator(dir.path())) {
    (void)e;
    entries++;
  }
  EXPECT_EQ(entries, 1);

  auto s = read_sheet(path);
  ASSERT_TRUE(s.contains("cells"));
  EXPECT_EQ(s["name"], "Sheet1");
  auto& a1 = s["cells"]["A1"];
  EXPECT_EQ(a1["value"], "Check Register \xE2\x80\x93 Caf\xC3\xA9 \xE2\x82\xAC");
  EXPECT_EQ(a1["font"], "Arial Black");
  EXPECT_EQ(a1["size"], 16);
  EXPECT_EQ(a1["underline"], "single");
  EXPECT_EQ(a1["fill"], "gray125");
  EXPECT_EQ(a1["top"], "thin");
  EXPECT_EQ(a1["align"], "center");
  EXPECT_EQ(s["merges"], nlohmann::json::array({"A1:D1"}));

  auto& a2 = s["cells"]["A2"];
  EXPECT_EQ(a2["bold"], true);
  EXPECT_EQ(a2["color"], "FF993300");
  EXPECT_EQ(a2["fill"], "lightGray");
  EXPECT_EQ(a2["bottom"], "thin");
  auto& b2 = s["cells"]["B2"];
  EXPECT_EQ(b2["type"], "n");
  EXPECT_DOUBLE_EQ(b2["value"].get<double>(), 7321.05);
  EXPECT_EQ(b2["number_format"], "#,##0.00");
  EXPECT_EQ(b2["color"], "FFFF0000");
  EXPECT_EQ(b2["bold"], false);
  EXPECT_EQ(b2["align"], "right");

  EXPECT_EQ(s["cells"]["A3"]["fill"], "gray0625");
  EXPECT_NEAR(s["heights"]["3"].get<double>(), 3.76, 0.01);
  // Control characters go out in the file's own escape form (openpyxl leaves it as is).
  EXPECT_EQ(s["cells"]["A4"]["value"], "ctl_x0001_x");
  EXPECT_EQ(s["cells"]["A5"]["value"].get<std::string>().size(), 32767u);
  EXPECT_DOUBLE_EQ(s["cells"]["C6"]["value"].get<double>(), -7.5);
  EXPECT_EQ(s["max_row"], 6);

  // Columns count from 1 here but from 0 in set_col_px. The 120 px set on index 2 splits the 90 px
  // range, so B and D keep 90 and C gets 120. The one-pixel tolerance allows for the file storing
  // widths in character units.
  EXPECT_NEAR(span_width_px(s, 1), 280, 1);
  EXPECT_NEAR(span_width_px(s, 2), 90, 1);
  EXPECT_NEAR(span_width_px(s, 3), 120, 1);
  EXPECT_NEAR(span_width_px(s, 4), 90, 1);
}

TEST(Xl, SaveReplacesAndFailsLoudly) {
  ScratchDir dir;
  std::string path = dir / "book.xlsx";
  {
    xl::Workbook book;
    book.add_sheet("Sheet1")->write_str(0, 0, "first");
    book.save(path);
  }
  {
    xl::Workbook book;
    book.add_sheet("Sheet1")->write_str(0, 0, "second");
    book.save(path);
  }
  EXPECT_EQ(read_sheet(path)["cells"]["A1"]["value"], "second");

  // This book is saved twice, first to a folder that does not exist and then to a good path, so a
  // failed save must leave it usable.
  xl::Workbook book;
  book.add_sheet("Sheet1");
  try {
    book.save(dir / "no-such-folder/book.xlsx");
    FAIL() << "no error";
  } catch (const engine::RtError& e) {
    EXPECT_EQ(e.genCode, engine::EG_CREATE);
    EXPECT_EQ(e.osCode, ENOENT);
    EXPECT_EQ(e.filename, dir / "no-such-folder/book.xlsx");
  }
  // An empty workbook with its one sheet is still a workbook.
  book.save(dir / "empty.xlsx");
  auto s = read_sheet(dir / "empty.xlsx");
  EXPECT_EQ(s["name"], "Sheet1");
  EXPECT_TRUE(s["cells"].empty());
}

TEST(Xl, RoutinesOfTheReportPrograms) {
  ScratchDir dir;
  XlBook book = XLCREATEXMLBOOKC();
  XlSheet sheet = XLBOOKADDSHEET(book, "Sheet1");
  int money = XLBOOKADDCUSTOMNUMFORMAT(book, "#,##0.00");
  XlFormat format = XLBOOKADDFORMAT(book);
  XlFont font = XLBOOKADDFONT(book);
  XLFONTSETNAME(font, "Arial Black");
  XLFONTSETSIZE(font, 12);
  XLFONTSETBOLD(font, 1);
  XLFONTSETUNDERLINE(font, 1);
  XLFONTSETCOLOR(font, 60);
  XLFORMATSETFONT(format, font);
  XLFORMATSETBORDERBOTTOM(format, 1);
  XLFORMATSETBORDERTOP(format, 1);
  XLFORMATSETFILLPATTERN(format, 17);
  XLFORMATSETALIGNH(format, 3);
  XLFORMATSETNUMFORMAT(format, money);
  XLSHEETWRITESTR(sheet, 0, 0, "ABC Company", format);
  XLSHEETWRITENUM(sheet, 0, 1, 1234.5, format);
  XLSHEETSETCOLPX(sheet, 0, 1, 120, nullptr, 0);
  XLSHEETSETROW(sheet, 0, 20, nullptr, 0);
  XLSHEETSETMERGE(sheet, 1, 1, 0, 1);
  // Repeating a merge must not add a second entry, as the single A2:B2 read back shows.
  XLSHEETSETMERGE(sheet, 1, 1, 0, 1);
  // The third argument is the sheet to copy from. The requested name is already taken, so the copy
  // must get a different one while still carrying the cells.
  XlSheet copy = XLBOOKADDSHEET(book, "Sheet1", sheet);
  EXPECT_NE(copy->name(), "Sheet1");
  EXPECT_NE(copy->cell(0, 0), nullptr);
  XLBOOKSAVE(book, dir / "r.xlsx");
  XLBOOKRELEASE(book);
  auto s = read_sheet(dir / "r.xlsx");
  EXPECT_EQ(s["cells"]["A1"]["value"], "ABC Company");
  EXPECT_EQ(s["cells"]["A1"]["color"], "FF993300");
  EXPECT_EQ(s["cells"]["B1"]["number_format"], "#,##0.00");
  EXPECT_EQ(s["merges"], nlohmann::json::array({"A2:B2"}));
  EXPECT_NEAR(s["heights"]["1"].get<double>(), 20, 0.01);
}
