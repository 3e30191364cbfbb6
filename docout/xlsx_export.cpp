/*
 * Turns the tables parsed from a captured report page into one worksheet and saves it as a
 * workbook. Cells are written row by row while merges are only collected, because a merge across
 * the sheet needs the widest row, known after the last table. The report's own layout, found from
 * the file name, goes on last so that its column widths replace those taken from the page. The
 * capture routines at the end supply the page text: reading the buffer stops capture, so it is
 * switched on again before the workbook is built.
 */
#include "docout/xlsx_export.h"

#include "framework/output.h"
#include "framework/process.h"
#include "framework/text.h"

#include <algorithm>
#include <cctype>

namespace docout {

namespace {

// Height of a sheet row that shows a rule line, in points.
constexpr double RULE_ROW_HEIGHT = 3.7593984962406015;

// Both column bounds are inclusive and count from 0, so {2, 16, 90} sets fifteen columns.
struct Widths {
  int first, last, pixels;
};
struct RowFrom {
  int row, col;  // merged from col to the sheet's last column
};
// One layout can serve several two-digit report ids. The two row lists are alternatives: exactly
// one is applied, depending on whether the page names a selected employee.
struct Layout {
  std::vector<const char*> ids;
  std::vector<Widths> widths;             // applied in order, later ones win
  std::vector<RowFrom> with_employee;     // the page names a selected employee
  std::vector<RowFrom> without_employee;  // it does not
};

// The table is a function static, so the pointers layout_of hands out stay valid. A
// selected-employee line pushes the header down one row, which is why as09_with merges row 4 and
// as09_without row 3. Order matters within a width list: report 22 sets columns 2 to 12 to 90
// pixels and then raises 5, 7, 9 and 12 to 120.
const std::vector<Layout>& layouts() {
  static const std::vector<RowFrom> as09_with = {{4, 1}}, as09_without = {{3, 1}};
  static const std::vector<RowFrom> as15_with = {{5, 1}}, as15_without = {{4, 1}};
  static const std::vector<Layout> table = {
      {{"01", "02", "03", "04"}, {{2, 2, 90}, {5, 5, 90}}, {}, {}},
      {{"05"}, {{0, 1, 90}, {2, 2, 300}, {3, 3, 120}, {4, 4, 90}, {5, 6, 120}}, {{1, 1}, {4, 0}}, {{3, 0}}},
      {{"06", "07"}, {{0, 0, 280}, {1, 1, 120}, {2, 16, 90}}, as09_with, as09_without},
      {{"08"}, {{0, 0, 280}, {1, 1, 120}, {2, 16, 90}}, {{1, 0}, {3, 1}}, {{1, 0}, {3, 1}}},
      {{"09"}, {{0, 0, 400}, {1, 1, 120}, {2, 21, 90}}, as09_with, as09_without},
      {{"10"}, {{0, 0, 400}, {1, 1, 120}, {2, 17, 90}}, as09_with, as09_without},
      {{"11", "12"}, {{0, 0, 400}, {1, 12, 90}}, as09_with, as09_without},
      {{"13"}, {{0, 0, 200}, {1, 7, 120}}, {{3, 1}}, {{3, 1}}},
      {{"14"}, {{0, 0, 120}, {1, 2, 90}, {3, 3, 400}, {4, 11, 90}}, as09_with, as09_without},
      {{"15"}, {{0, 0, 400}, {1, 1, 120}, {2, 10, 90}}, as15_with, as15_without},
      {{"16"}, {{0, 0, 400}, {1, 1, 120}, {2, 10, 90}, {11, 11, 120}}, as15_with, as15_without},
      {{"18"}, {{0, 0, 400}, {1, 9, 100}, {10, 10, 180}}, {}, {}},
      {{"19"}, {{0, 0, 400}, {1, 4, 180}}, {}, {}},
      {{"20"},
       {{0, 0, 120}, {1, 1, 300}, {2, 2, 90}, {3, 3, 120}, {4, 4, 140}, {5, 8, 90}, {9, 9, 120}},
       {},
       {}},
      {{"21"},
       {{0, 0, 90}, {1, 1, 120}, {2, 2, 90}, {3, 3, 300}, {4, 4, 120}, {5, 8, 90}, {9, 9, 120}},
       {},
       {}},
      {{"22"},
       {{0, 0, 300}, {2, 12, 90}, {1, 1, 120}, {5, 5, 120}, {7, 7, 120}, {9, 9, 120}, {12, 12, 120}},
       {},
       {}},
      {{"23"}, {{0, 0, 180}, {2, 12, 80}}, {{3, 1}}, {{3, 1}}},
      {{"24", "25", "26", "27", "28"}, {{0, 0, 90}, {1, 1, 400}, {2, 4, 90}}, {}, {}},
  };
  return table;
}

// The report id of a workbook name such as ABC_20240131_R05_CHECK_REGISTER.XLSX.
const Layout* layout_of(std::string_view file_name) {
  // Folders are dropped first so that an underscore in a directory name cannot supply the report
  // id.
  size_t slash = file_name.rfind('/');
  if (slash != std::string_view::npos) file_name.remove_prefix(slash + 1);
  for (size_t at = file_name.find('_'); at != std::string_view::npos; at = file_name.find('_', at + 1)) {
    // The length test comes first and keeps the four lookups after the underscore in bounds. In
    // ABC_20240131_R05_CHECK_REGISTER.XLSX the first underscore is followed by 2 and fails; the
    // second is followed by R05_ and yields "05". An id that no layout lists does not end the
    // search.
    if (at + 4 < file_name.size() && (file_name[at + 1] == 'R' || file_name[at + 1] == 'r') &&
        std::isdigit(static_cast<unsigned char>(file_name[at + 2])) &&
        std::isdigit(static_cast<unsigned char>(file_name[at + 3])) && file_name[at + 4] == '_') {
      std::string_view id = file_name.substr(at + 2, 2);
      for (const Layout& layout : layouts())
        for (const char* known : layout.ids)
          if (id == known) return &layout;
    }
  }
  return nullptr;
}

// Text that is empty or all blanks gives an empty string; the substring is taken only when a
// non-blank character was found.
std::string lower_trimmed(std::string_view s) {
  size_t b = s.find_first_not_of(" \t\r\n");
  size_t e = s.find_last_not_of(" \t\r\n");
  std::string out = b == std::string_view::npos ? "" : std::string(s.substr(b, e - b + 1));
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

void fill_workbook(xl::Workbook& book, const std::vector<HtmlTable>& tables, std::string_view file_name,
                   bool selected_employee) {
  xl::Sheet* sheet = book.add_sheet("Sheet1");
  int money = book.add_custom_num_format("#,##0.00");

  struct Span {
    int row, col, last_col;  // last_col < 0: to the sheet's last column
  };
  // Held back until all rows are written, since a negative last_col can be resolved only once the
  // widest row is known.
  std::vector<Span> merges;
  int row = 0;
  int reached = 0;  // columns used by the widest row
  for (const HtmlTable& table : tables) {
    for (const HtmlRow& cells : table) {
      int col = 0;
      for (const HtmlCell& cell : cells) {
        // Each cell gets its own format and font, so the changes below cannot alter the look of
        // another cell. The steps run from general to specific, and a later one overrides the fill
        // set by an earlier one.
        xl::Format* format = book.add_format();
        xl::Font* font = book.add_font();
        bool full_width = false;
        if (cell.title) {
          format->border_top = xl::BORDERSTYLE_THIN;
          format->fill_pattern = xl::FILLPATTERN_GRAY12P5;
          font->name = "Arial Black";
          font->size = 16;
          font->underline = xl::UNDERLINE_SINGLE;
          full_width = true;
        } else if (cell.company) {
          format->border_bottom = xl::BORDERSTYLE_THIN;
          format->fill_pattern = xl::FILLPATTERN_GRAY12P5;
          font->name = "Arial Black";
          font->size = 12;
          full_width = true;
        }
        if (framework::icontains(cell.text, "selected employee:")) {
          format->fill_pattern = xl::FILLPATTERN_GRAY12P5;
          font->bold = true;
          full_width = true;
        }
        if (cell.bold) font->bold = true;
        // A background colour replaces the fill of a title, company or employee cell, and a colour
        // not listed here removes it.
        if (!cell.bgcolor.empty()) {
          std::string bg = lower_trimmed(cell.bgcolor);
          if (bg == "lightgray" || bg == "lightgrey")
            format->fill_pattern = xl::FILLPATTERN_GRAY12P5;
          else if (bg == "darkgray" || bg == "darkgrey" || bg == "black")
            format->fill_pattern = xl::FILLPATTERN_GRAY25;
          else
            format->fill_pattern = xl::FILLPATTERN_NONE;
        }
        if (cell.rule) {
          format->fill_pattern = xl::FILLPATTERN_GRAY6P25;
          sheet->set_row(row, RULE_ROW_HEIGHT);
        }
        format->align_h = cell.align == "center"  ? xl::ALIGNH_CENTER
                          : cell.align == "right" ? xl::ALIGNH_RIGHT
                                                  : xl::ALIGNH_LEFT;
        // A date range line is kept left even if the page centres it; both words must occur, with
        // their spaces.
        if (cell.text.find("From ") != std::string::npos && cell.text.find(" To ") != std::string::npos)
          format->align_h = xl::ALIGNH_LEFT;
        std::string color = lower_trimmed(cell.color);
        if (color == "brown")
          font->color = xl::COLOR_BROWN;
        else if (color == "red")
          font->color = xl::COLOR_RED;
        format->font = font;

        double amount = 0;
        // The decimal point is required as well, so a whole number such as 1234 stays text and is
        // not shown as 1,234.00.
        if (ISDOLLARAMOUNT(cell.text, amount) && cell.text.find('.') != std::string::npos) {
          format->num_format = money;
          sheet->write_num(row, col, amount, format);
        } else {
          sheet->write_str(row, col, cell.text, format);
        }
        // The width goes to the cell's first column only, even when the cell spans several.
        if (cell.width_px > 0) sheet->set_col_px(col, col, cell.width_px);
        if (cell.colspan > 1) merges.push_back({row, col, col + cell.colspan - 1});
        if (full_width) merges.push_back({row, col, -1});
        // Advancing by the span keeps later cells in their page columns: a cell at column 2 with
        // colspan 3 is merged over 2 to 4, and the next one starts at 5.
        col += cell.colspan;
        reached = std::max(reached, col);
      }
      row++;
    }
    row++;  // one empty sheet row after each table
  }

  int last_col = reached - 1;
  for (const Span& m : merges) sheet->set_merge(m.row, m.row, m.col, m.last_col < 0 ? last_col : m.last_col);

  // Must follow the cell loop, because the last width set for a column wins. A name without a
  // known id leaves the page's own widths and merges.
  if (const Layout* layout = layout_of(file_name)) {
    for (const Widths& w : layout->widths) sheet->set_col_px(w.first, w.last, w.pixels);
    for (const RowFrom& m : selected_employee ? layout->with_employee : layout->without_employee)
      sheet->set_merge(m.row, m.row, m.col, last_col);
  }
}

// The path serves twice: its file name selects the layout, and the workbook is saved there.
void export_workbook(std::string_view page, const std::string& path) {
  xl::Workbook book;
  fill_workbook(book, EXTRACTTABLEDATA(page), path, framework::icontains(page, "selected employee:"));
  book.save(path);
}

// The pieces are joined before parsing because a table may be spread over several of them.
void export_workbook(const std::vector<std::string>& pieces, const std::string& path) {
  size_t size = 0;
  for (const std::string& p : pieces) size += p.size();
  std::string page;
  page.reserve(size);
  for (const std::string& p : pieces) page += p;
  export_workbook(std::string_view(page), path);
}

}  // namespace docout

namespace docout {

ExportNames& export_names() { return framework::P().part<ExportNames>(); }

// Clearing the name makes CREATEXLXS do nothing until a workbook is named again.
void start_report_capture() {
  export_names().CFILEXLXS.clear();
  framework::__SETBUFFER(true);
}

// Capture that is off and capture that holds no pieces both give an empty page, so a caller cannot
// tell them apart.
std::string __GETBUFFERFROMVELNOR() {
  std::optional<framework::Capture> pieces = framework::__GETBUFFER(false);
  std::string page;
  if (pieces)
    for (const std::string& p : *pieces) page += p;
  return page;
}

void CREATEXLXS() {
  if (!export_names().CFILEXLXS.empty()) EXTRACT(export_names().CFILEXLXS);
}

// Capture restarts before the export, so it is on again even when saving throws.
void EXTRACT(const std::string& fileName) {
  std::string page = __GETBUFFERFROMVELNOR();
  framework::__SETBUFFER(true);
  export_workbook(std::string_view(page), fileName);
}

}  // namespace docout
