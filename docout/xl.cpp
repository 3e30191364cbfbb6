/*
 * Keeps a workbook in memory as sheets of cells and writes it as .xlsx through libxlsxwriter only
 * at save. The sheet calls just record: cells outside the sheet are ignored, column and merge
 * ranges are cut to its limits, and a later write to a cell replaces the earlier one. Cells point
 * to formats and formats to fonts, so a change to a format shows in every cell using it when save
 * reads them. The upper-case functions at the end pass calls on to these objects.
 */
#include "docout/xl.h"

#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <xlsxwriter.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <tuple>

#include "docout/cp1252.h"
#include "engine/error.h"

namespace docout::xl {

namespace {

// The classic palette, indexes 8..63.
constexpr long PALETTE[56] = {
    0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF, 0x800000, 0x008000,
    0x000080, 0x808000, 0x800080, 0x008080, 0xC0C0C0, 0x808080, 0x9999FF, 0x993366, 0xFFFFCC, 0xCCFFFF,
    0x660066, 0xFF8080, 0x0066CC, 0xCCCCFF, 0x000080, 0xFF00FF, 0xFFFF00, 0x00FFFF, 0x800080, 0x800000,
    0x008080, 0x0000FF, 0x00CCFF, 0xCCFFFF, 0xCCFFCC, 0xFFFF99, 0x99CCFF, 0xFF99CC, 0xCC99FF, 0xFFCC99,
    0x3366FF, 0x33CCCC, 0x99CC00, 0xFFCC00, 0xFF9900, 0xFF6600, 0x666699, 0x969696, 0x003366, 0x339966,
    0x003300, 0x333300, 0x993300, 0x993366, 0x333399, 0x333333,
};

bool in_sheet(int row, int col) { return row >= 0 && row < MAX_ROWS && col >= 0 && col < MAX_COLS; }

// Both ends are inclusive, so ranges sharing a single cell overlap, while rows 0-1 and rows 2-3 do
// not.
bool overlaps(const Range& a, const Range& b) {
  return a.first_row <= b.last_row && b.first_row <= a.last_row && a.first_col <= b.last_col &&
         b.first_col <= a.last_col;
}

// Cuts before converting: one byte is one character in Windows-1252, so MAX_TEXT counts characters
// and no UTF-8 sequence is split.
std::string utf8_text(const std::string& cp1252) {
  return cp1252_to_utf8(std::string_view(cp1252).substr(0, MAX_TEXT));
}

// Excel refuses these in sheet names, and names longer than 31 characters.
std::string sheet_name(std::string_view name) {
  std::string out;
  for (char c : name.substr(0, 31)) out += std::strchr("[]:*?/\\", c) && c ? '_' : c;
  if (out.empty() || out.front() == '\'' || out.back() == '\'') out = "Sheet";
  return out;
}

[[noreturn]] void save_error(const std::string& path, std::string what, int os_code = 0) {
  throw engine::RtError("BASE", engine::EG_CREATE, 0, "Create error: " + what, path, "XLBOOKSAVE", os_code);
}

}  // namespace

// Colour 10 gives PALETTE[2], 0xFF0000; -1 makes save leave the font colour unset.
long palette_rgb(int color) { return color >= 8 && color <= 63 ? PALETTE[color - 8] : -1; }

// Sheet

void Sheet::write_str(int row, int col, std::string_view text, const Format* format) {
  if (!in_sheet(row, col)) return;
  Cell& c = cells_[{row, col}];
  c.is_number = false;
  c.text.assign(text.substr(0, MAX_TEXT));
  c.number = 0;
  c.format = format;
}

void Sheet::write_num(int row, int col, double value, const Format* format) {
  if (!in_sheet(row, col)) return;
  Cell& c = cells_[{row, col}];
  c.is_number = true;
  c.text.clear();
  c.number = value;
  c.format = format;
}

const Sheet::Cell* Sheet::cell(int row, int col) const {
  auto it = cells_.find({row, col});
  return it == cells_.end() ? nullptr : &it->second;
}

void Sheet::set_col_px(int first_col, int last_col, int pixels) {
  if (first_col > last_col) std::swap(first_col, last_col);
  first_col = std::max(first_col, 0);
  last_col = std::min(last_col, MAX_COLS - 1);
  for (int c = first_col; c <= last_col; c++) col_px_[c] = std::max(pixels, 0);
}

void Sheet::set_row(int row, double height_points) {
  if (row >= 0 && row < MAX_ROWS) row_heights_[row] = std::max(height_points, 0.0);
}

// Stores one merged area and keeps the live merges free of overlaps, which Excel does not accept.
// A merge of rows 0-1, columns 0-1 followed by one of rows 1-2, columns 1-2 becomes a single merge
// of rows 0-2, columns 0-2.
void Sheet::set_merge(int first_row, int last_row, int first_col, int last_col) {
  Range m{std::min(first_row, last_row), std::max(first_row, last_row), std::min(first_col, last_col),
          std::max(first_col, last_col)};
  m.first_row = std::max(m.first_row, 0);
  m.first_col = std::max(m.first_col, 0);
  m.last_row = std::min(m.last_row, MAX_ROWS - 1);
  m.last_col = std::min(m.last_col, MAX_COLS - 1);
  if (m.first_row > m.last_row || m.first_col > m.last_col) return;
  // Combine with every live merge it touches until nothing else touches the result.
  for (bool grown = true; grown;) {
    grown = false;
    // m can grow during this scan. Rows added below are still reached by the loop, but rows added
    // above, or columns added to rows already passed, need another round, hence `grown`.
    for (int r = m.first_row; r <= m.last_row; r++) {
      auto it = merges_by_row_.find(r);
      if (it == merges_by_row_.end()) continue;
      for (int id : it->second) {
        if (!merge_alive_[id] || !overlaps(merges_[id], m)) continue;
        const Range& o = merges_[id];
        m = {std::min(m.first_row, o.first_row), std::max(m.last_row, o.last_row),
             std::min(m.first_col, o.first_col), std::max(m.last_col, o.last_col)};
        // Ids are indexes into merges_ and stay listed in merges_by_row_, so an absorbed merge is
        // marked dead and not erased.
        merge_alive_[id] = false;
        grown = true;
      }
    }
  }
  // Tested only after the growing, because a single cell inside a live merge has absorbed it by
  // now and must be stored with its range. The library refuses a merge of one cell.
  if (m.first_row == m.last_row && m.first_col == m.last_col) return;
  int id = static_cast<int>(merges_.size());
  merges_.push_back(m);
  merge_alive_.push_back(true);
  for (int r = m.first_row; r <= m.last_row; r++) merges_by_row_[r].push_back(id);
}

std::vector<Range> Sheet::merges() const {
  std::vector<Range> out;
  for (size_t i = 0; i < merges_.size(); i++)
    if (merge_alive_[i]) out.push_back(merges_[i]);
  return out;
}

std::vector<std::tuple<int, int, int>> Sheet::column_ranges() const {
  std::vector<std::tuple<int, int, int>> out;
  for (auto [col, px] : col_px_) {
    if (!out.empty()) {
      auto& [first, last, width] = out.back();
      // Joins neighbours of equal width, which needs the columns in ascending order: 0 to 2 at 64
      // pixels and 3 at 80 give (0, 2, 64) and (3, 3, 80).
      if (last + 1 == col && width == px) {
        last = col;
        continue;
      }
    }
    out.emplace_back(col, col, px);
  }
  return out;
}

// Workbook

Sheet* Workbook::add_sheet(std::string_view name, const Sheet* copy) {
  std::string n = sheet_name(name);
  auto taken = [this](const std::string& s) {
    return std::any_of(sheets_.begin(), sheets_.end(),
                       [&](const Sheet& sh) { return strcasecmp(sh.name().c_str(), s.c_str()) == 0; });
  };
  // Excel compares sheet names without regard to case. A taken name is replaced outright, not
  // extended: with one sheet "Data", adding "DATA" gives "Sheet3", and i rises until a name is
  // free.
  for (int i = 2; taken(n); i++) n = "Sheet" + std::to_string(sheets_.size() + i);
  return copy ? &sheets_.emplace_back(*copy, n) : &sheets_.emplace_back(n);
}

// An id is the position in num_formats_ plus FIRST_CUSTOM_NUM_FORMAT, so entries must not be
// removed or reordered; a text added before gets its old id again. The id has its meaning only in
// this workbook.
int Workbook::add_custom_num_format(std::string_view format) {
  for (size_t i = 0; i < num_formats_.size(); i++)
    if (num_formats_[i] == format) return FIRST_CUSTOM_NUM_FORMAT + static_cast<int>(i);
  num_formats_.emplace_back(format);
  return FIRST_CUSTOM_NUM_FORMAT + static_cast<int>(num_formats_.size()) - 1;
}

const std::string* Workbook::custom_num_format(int id) const {
  size_t i = static_cast<size_t>(id - FIRST_CUSTOM_NUM_FORMAT);
  return id >= FIRST_CUSTOM_NUM_FORMAT && i < num_formats_.size() ? &num_formats_[i] : nullptr;
}

// Cells and callers keep such pointers, so formats_ has to be a container that leaves its elements
// in place when it grows.
Format* Workbook::add_format(const Format* copy) { return &formats_.emplace_back(copy ? *copy : Format{}); }

Font* Workbook::add_font(const Font* copy) { return &fonts_.emplace_back(copy ? *copy : Font{}); }

// Builds the file under a temporary name and renames it last, so a failed save leaves an existing
// target as it was. The workbook itself is not changed and can be saved again.
void Workbook::save(const std::string& path) const {
  // The temporary file sits beside the target so the rename stays in one file system.
  size_t slash = path.rfind('/');
  std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
  std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  std::string tmp = folder + "/." + base + ".XXXXXX";
  int fd = mkstemp(tmp.data());
  if (fd < 0) save_error(path, std::strerror(errno), errno);
  // mkstemp creates the file for its owner only, and the rename would carry that mode to the
  // target. umask can only be read by setting it, so it is set and put back; with 022 the file
  // gets 0644.
  mode_t mask = umask(0);
  umask(mask);
  fchmod(fd, 0666 & ~mask);
  close(fd);

  lxw_workbook_options options{};
  // All rows stay in memory, because the merges below are written ahead of cells in earlier rows,
  // which the library's row-by-row mode does not allow.
  options.constant_memory = LXW_FALSE;
  options.tmpdir = nullptr;
  options.use_zip64 = LXW_FALSE;
  lxw_workbook* wb = workbook_new_opt(tmp.c_str(), &options);
  if (!wb) {
    unlink(tmp.c_str());
    save_error(path, "cannot start the workbook");
  }

  // One library format per distinct look: the export makes a format per cell.
  using Look = std::tuple<int, std::string, double, bool, int, int, int, int, int, int>;
  // The key must hold every format and font field that library_format passes on; one left out
  // would give two different looks the same library format.
  std::map<Look, lxw_format*> looks;
  auto library_format = [&](const Format* f) -> lxw_format* {
    if (!f) return nullptr;
    Font plain;
    const Font& font = f->font ? *f->font : plain;
    Look key{f->num_format, font.name,     font.size,        font.bold,       font.underline,
             font.color,    f->border_top, f->border_bottom, f->fill_pattern, f->align_h};
    auto [it, fresh] = looks.emplace(key, nullptr);
    if (!fresh) return it->second;
    lxw_format* lf = workbook_add_format(wb);
    // Custom ids go in as text and built-in ones as an index; 0 or an unknown id leaves the
    // library's default.
    if (const std::string* custom = custom_num_format(f->num_format))
      format_set_num_format(lf, utf8_text(*custom).c_str());
    else if (f->num_format > 0 && f->num_format < FIRST_CUSTOM_NUM_FORMAT)
      format_set_num_format_index(lf, static_cast<uint8_t>(f->num_format));
    if (f->font) {
      format_set_font_name(lf, utf8_text(font.name).c_str());
      format_set_font_size(lf, font.size);
      if (font.bold) format_set_bold(lf);
      if (font.underline) format_set_underline(lf, static_cast<uint8_t>(font.underline));
      if (long rgb = palette_rgb(font.color); rgb >= 0)
        format_set_font_color(lf, static_cast<lxw_color_t>(rgb));
    }
    if (f->border_top) format_set_top(lf, static_cast<uint8_t>(f->border_top));
    if (f->border_bottom) format_set_bottom(lf, static_cast<uint8_t>(f->border_bottom));
    if (f->fill_pattern > 0 && f->fill_pattern <= LXW_PATTERN_GRAY_0625)
      format_set_pattern(lf, static_cast<uint8_t>(f->fill_pattern));
    if (f->align_h >= ALIGNH_LEFT && f->align_h <= ALIGNH_RIGHT)
      format_set_align(lf, static_cast<uint8_t>(f->align_h));
    it->second = lf;
    return lf;
  };

  std::string failure;
  // Keeps the first error and lets the work go on, so that workbook_close is still reached, which
  // frees the library's workbook.
  auto check = [&](lxw_error e, const char* what) {
    if (e != LXW_NO_ERROR && failure.empty()) failure = std::string(what) + ": " + lxw_strerror(e);
  };
  for (const Sheet& sheet : sheets_) {
    std::string name = utf8_text(sheet.name());
    lxw_worksheet* ws = workbook_add_worksheet(wb, name.c_str());
    // A name the library refuses gives way to its own default name, so the save need not fail for
    // it.
    if (!ws) ws = workbook_add_worksheet(wb, nullptr);
    if (!ws) {
      failure = "cannot add a sheet";
      break;
    }
    for (auto [first, last, px] : sheet.column_ranges())
      check(worksheet_set_column_pixels(ws, first, last, px, nullptr), "column width");
    for (auto [row, height] : sheet.row_heights())
      check(worksheet_set_row(ws, row, height, nullptr), "row height");
    // A merge first writes blanks in the look of its first cell; the cells come after.
    for (const Range& m : sheet.merges()) {
      const Sheet::Cell* first = sheet.cell(m.first_row, m.first_col);
      check(worksheet_merge_range(ws, m.first_row, m.first_col, m.last_row, m.last_col, "",
                                  library_format(first ? first->format : nullptr)),
            "merge");
    }
    for (const auto& [at, cell] : sheet.cells()) {
      lxw_format* lf = library_format(cell.format);
      if (cell.is_number)
        check(worksheet_write_number(ws, at.first, at.second, cell.number, lf), "number");
      else if (cell.text.empty())
        check(worksheet_write_blank(ws, at.first, at.second, lf), "blank");
      else
        check(worksheet_write_string(ws, at.first, at.second, utf8_text(cell.text).c_str(), lf), "text");
    }
  }
  // Writes the file and frees wb with its formats, on failure too, so the pointers in `looks` must
  // not be used afterwards.
  lxw_error closed = workbook_close(wb);
  if (closed != LXW_NO_ERROR && failure.empty()) failure = lxw_strerror(closed);
  if (!failure.empty()) {
    // errno is copied before unlink can change it, and is passed on only where the library could
    // not create the file.
    int err = errno;
    unlink(tmp.c_str());
    save_error(path, failure, closed == LXW_ERROR_CREATING_XLSX_FILE ? err : 0);
  }
  if (rename(tmp.c_str(), path.c_str()) != 0) {
    int err = errno;
    unlink(tmp.c_str());
    save_error(path, std::strerror(err), err);
  }
}

}  // namespace docout::xl

namespace docout {

XlBook XLCREATEXMLBOOKC() { return new xl::Workbook; }

XlSheet XLBOOKADDSHEET(XlBook book, std::string_view name, XlSheet copy) {
  return book->add_sheet(name, copy);
}

int XLBOOKADDCUSTOMNUMFORMAT(XlBook book, std::string_view format) {
  return book->add_custom_num_format(format);
}
XlFormat XLBOOKADDFORMAT(XlBook book, XlFormat copy) { return book->add_format(copy); }
XlFont XLBOOKADDFONT(XlBook book, XlFont copy) { return book->add_font(copy); }
void XLFORMATSETNUMFORMAT(XlFormat format, int numFormat) { format->num_format = numFormat; }
void XLFORMATSETFONT(XlFormat format, XlFont font) { format->font = font; }
void XLFORMATSETBORDERTOP(XlFormat format, int style) { format->border_top = style; }
void XLFORMATSETBORDERBOTTOM(XlFormat format, int style) { format->border_bottom = style; }
void XLFORMATSETFILLPATTERN(XlFormat format, int pattern) { format->fill_pattern = pattern; }
void XLFORMATSETALIGNH(XlFormat format, int align) { format->align_h = align; }
void XLFONTSETNAME(XlFont font, std::string_view name) { font->name = name; }
void XLFONTSETSIZE(XlFont font, double size) { font->size = size; }
void XLFONTSETBOLD(XlFont font, int bold) { font->bold = bold != 0; }
void XLFONTSETUNDERLINE(XlFont font, int underline) { font->underline = underline; }
void XLFONTSETCOLOR(XlFont font, int color) { font->color = color; }

void XLSHEETWRITESTR(XlSheet sheet, int row, int col, std::string_view text, XlFormat format) {
  sheet->write_str(row, col, text, format);
}
void XLSHEETWRITENUM(XlSheet sheet, int row, int col, double value, XlFormat format) {
  sheet->write_num(row, col, value, format);
}
// The format and the last number are accepted but have no effect; only the width is recorded.
void XLSHEETSETCOLPX(XlSheet sheet, int firstCol, int lastCol, int pixels, XlFormat, int) {
  sheet->set_col_px(firstCol, lastCol, pixels);
}
void XLSHEETSETROW(XlSheet sheet, int row, double height, XlFormat, int) { sheet->set_row(row, height); }
void XLSHEETSETMERGE(XlSheet sheet, int firstRow, int lastRow, int firstCol, int lastCol) {
  sheet->set_merge(firstRow, lastRow, firstCol, lastCol);
}
void XLBOOKSAVE(XlBook book, const std::string& fileName) { book->save(fileName); }
// The sheets, formats and fonts are destroyed with the book, so no pointer obtained from it may be
// used after this; a null book is accepted.
void XLBOOKRELEASE(XlBook book) { delete book; }

}  // namespace docout
