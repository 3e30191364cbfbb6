// The spreadsheet layer: a small workbook model of our own, written out as an .xlsx file
// through libxlsxwriter.
//
// Callers build a workbook the way the report export has always done it (sheets, fonts,
// formats, string and number cells, column widths in pixels, row heights, merged ranges)
// with the numeric codes of the old spreadsheet library (fill patterns, alignments,
// border and underline styles, palette colours). The model keeps what Excel is strict
// about out of the file:
//   - merged ranges never overlap: a merge that touches earlier ones is combined with them
//     into the range covering all of them; a duplicate merge is the same range again, and a
//     single cell is no merge;
//   - column widths are kept per column (the last width set wins) and written as ranges of
//     equal width that never overlap;
//   - text is Windows-1252 inside and becomes UTF-8 in the file; it is cut at Excel's
//     32,767 characters;
//   - cells outside the sheet's 1,048,576 rows and 16,384 columns are ignored.
// The file is written under a temporary name in its folder and renamed into place, so a
// reader never sees half a workbook. A workbook that cannot be written raises
// engine::RtError (component "BASE", EG_CREATE, the file name and what went wrong).
#pragma once

#include <deque>
#include <map>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

namespace docout::xl {

// Numeric codes of the operations below; they are the values the report export uses.
enum FillPattern {
  FILLPATTERN_NONE = 0,
  FILLPATTERN_SOLID = 1,
  FILLPATTERN_GRAY50 = 2,
  FILLPATTERN_GRAY75 = 3,
  FILLPATTERN_GRAY25 = 4,
  FILLPATTERN_GRAY12P5 = 17,
  FILLPATTERN_GRAY6P25 = 18,
};
enum AlignH { ALIGNH_GENERAL = 0, ALIGNH_LEFT = 1, ALIGNH_CENTER = 2, ALIGNH_RIGHT = 3 };
enum BorderStyle { BORDERSTYLE_NONE = 0, BORDERSTYLE_THIN = 1 };
enum Underline { UNDERLINE_NONE = 0, UNDERLINE_SINGLE = 1 };
// Palette indexes of the classic 56-colour palette (8..63); 0 means automatic.
enum Color { COLOR_AUTO = 0, COLOR_BLACK = 8, COLOR_WHITE = 9, COLOR_RED = 10, COLOR_BROWN = 60 };

// The RGB value of a palette index, or -1 for automatic / unknown.
long palette_rgb(int color);

inline constexpr int MAX_ROWS = 1048576;
inline constexpr int MAX_COLS = 16384;
inline constexpr size_t MAX_TEXT = 32767;
// Custom number formats are numbered from here, as in Excel.
inline constexpr int FIRST_CUSTOM_NUM_FORMAT = 164;

struct Font {
  std::string name = "Calibri";
  double size = 11;
  bool bold = false;
  int underline = UNDERLINE_NONE;
  int color = COLOR_AUTO;
};

struct Format {
  int num_format = 0;  // built-in 0 (General) or a custom id
  const Font* font = nullptr;
  int border_top = BORDERSTYLE_NONE;
  int border_bottom = BORDERSTYLE_NONE;
  int fill_pattern = FILLPATTERN_NONE;
  int align_h = ALIGNH_GENERAL;
};

struct Range {
  int first_row, last_row, first_col, last_col;
  bool operator==(const Range&) const = default;
};

class Sheet {
 public:
  explicit Sheet(std::string name) : name_(std::move(name)) {}
  // A copy of another sheet's content under a new name.
  Sheet(const Sheet& other, std::string name) : Sheet(other) { name_ = std::move(name); }

  const std::string& name() const { return name_; }
  // Text is Windows-1252.
  void write_str(int row, int col, std::string_view text, const Format* format = nullptr);
  void write_num(int row, int col, double value, const Format* format = nullptr);
  void set_col_px(int first_col, int last_col, int pixels);
  void set_row(int row, double height_points);
  void set_merge(int first_row, int last_row, int first_col, int last_col);

  struct Cell {
    bool is_number = false;
    std::string text;
    double number = 0;
    const Format* format = nullptr;
  };
  const std::map<std::pair<int, int>, Cell>& cells() const { return cells_; }
  const Cell* cell(int row, int col) const;
  // Live merges, in the order they were made.
  std::vector<Range> merges() const;
  // Runs of columns of one width: (first, last, pixels).
  std::vector<std::tuple<int, int, int>> column_ranges() const;
  const std::map<int, double>& row_heights() const { return row_heights_; }

 private:
  std::string name_;
  std::map<std::pair<int, int>, Cell> cells_;
  std::map<int, int> col_px_;
  std::map<int, double> row_heights_;
  std::vector<Range> merges_;
  std::vector<bool> merge_alive_;
  std::unordered_map<int, std::vector<int>> merges_by_row_;
};

class Workbook {
 public:
  Workbook() = default;
  Workbook(const Workbook&) = delete;
  Workbook& operator=(const Workbook&) = delete;

  // A fresh sheet, or a copy of `copy`; a name Excel would refuse is replaced.
  Sheet* add_sheet(std::string_view name, const Sheet* copy = nullptr);
  int add_custom_num_format(std::string_view format);
  Format* add_format(const Format* copy = nullptr);
  Font* add_font(const Font* copy = nullptr);

  const std::deque<Sheet>& sheets() const { return sheets_; }
  const std::string* custom_num_format(int id) const;

  // Writes the workbook to `path` (replacing it) through a temporary file in the same
  // folder. Throws engine::RtError when it cannot.
  void save(const std::string& path) const;

 private:
  std::deque<Sheet> sheets_;
  std::deque<Format> formats_;
  std::deque<Font> fonts_;
  std::vector<std::string> num_formats_;
};

}  // namespace docout::xl

namespace docout {

// The routines of the report programs, one per operation; handles are the model's
// objects and are only passed back. Rows and columns count from 0.
using XlBook = xl::Workbook*;
using XlSheet = xl::Sheet*;
using XlFormat = xl::Format*;
using XlFont = xl::Font*;

XlBook XLCREATEXMLBOOKC();
XlSheet XLBOOKADDSHEET(XlBook book, std::string_view name, XlSheet copy = nullptr);
int XLBOOKADDCUSTOMNUMFORMAT(XlBook book, std::string_view format);
XlFormat XLBOOKADDFORMAT(XlBook book, XlFormat copy = nullptr);
XlFont XLBOOKADDFONT(XlBook book, XlFont copy = nullptr);
void XLFORMATSETNUMFORMAT(XlFormat format, int numFormat);
void XLFORMATSETFONT(XlFormat format, XlFont font);
void XLFORMATSETBORDERTOP(XlFormat format, int style);
void XLFORMATSETBORDERBOTTOM(XlFormat format, int style);
void XLFORMATSETFILLPATTERN(XlFormat format, int pattern);
void XLFORMATSETALIGNH(XlFormat format, int align);
void XLFONTSETNAME(XlFont font, std::string_view name);
void XLFONTSETSIZE(XlFont font, double size);
void XLFONTSETBOLD(XlFont font, int bold);
void XLFONTSETUNDERLINE(XlFont font, int underline);
void XLFONTSETCOLOR(XlFont font, int color);
void XLSHEETWRITESTR(XlSheet sheet, int row, int col, std::string_view text, XlFormat format);
void XLSHEETWRITENUM(XlSheet sheet, int row, int col, double value, XlFormat format);
void XLSHEETSETCOLPX(XlSheet sheet, int firstCol, int lastCol, int pixels, XlFormat format = nullptr,
                     int hidden = 0);
void XLSHEETSETROW(XlSheet sheet, int row, double height, XlFormat format = nullptr, int hidden = 0);
void XLSHEETSETMERGE(XlSheet sheet, int firstRow, int lastRow, int firstCol, int lastCol);
void XLBOOKSAVE(XlBook book, const std::string& fileName);
void XLBOOKRELEASE(XlBook book);

}  // namespace docout
