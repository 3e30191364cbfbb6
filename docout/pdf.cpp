/*
 * Writes a PDF file piece by piece while the report is being drawn. Drawing calls append operators
 * to content_, the current page's stream; new_page or close has flush_page write that page as
 * numbered objects, and write counts the bytes so that close can list each object's offset. Calls
 * made between edit_on_header and edit_off_header are stored instead of drawn, and new_page
 * replays them on each later page. open must come first and close last; a document dropped before
 * close, or one that fails, removes its partial file. The PDF... functions at the end pass their
 * arguments to the process's one document.
 */
#include "docout/pdf.h"

#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>

#include "engine/error.h"
#include "framework/files.h"
#include "framework/process.h"

namespace docout {

namespace {

constexpr double MM = 72.0 / 25.4;  // points per millimetre

// Indexed by family * 4 + style in the order of FontFamily. Font numbers such as font_ are one
// higher, so 0 can mean "none".
constexpr const char* FONT_NAMES[12] = {
    "Times-Roman", "Times-Bold",     "Times-Italic",      "Times-BoldItalic",
    "Helvetica",   "Helvetica-Bold", "Helvetica-Oblique", "Helvetica-BoldOblique",
    "Courier",     "Courier-Bold",   "Courier-Oblique",   "Courier-BoldOblique",
};

struct Paper {
  const char* name;
  double width_in, height_in;
};

// In list order: a name given by its beginning takes the first paper it matches.
constexpr Paper PAPERS[] = {
    {"LETTER", 8.50, 11.00}, {"LEGAL", 8.50, 14.00}, {"LEDGER", 11.00, 17.00}, {"EXECUTIVE", 7.25, 10.50},
    {"A4", 8.27, 11.69},     {"A3", 11.69, 16.54},   {"JIS B4", 10.12, 14.33}, {"JIS B5", 7.16, 10.12},
    {"JPOST", 3.94, 5.83},   {"JPOSTD", 5.83, 7.87}, {"COM10", 4.12, 9.50},    {"MONARCH", 3.87, 7.50},
    {"C5", 6.38, 9.01},      {"DL", 4.33, 8.66},     {"B5", 6.93, 9.84},
};

// Accepts a beginning in any case: "LE" gives LETTER and "LEG" gives LEGAL. An empty name, an
// unknown one or one longer than the entry falls to LETTER, so reordering the list changes what
// short names mean.
const Paper& find_paper(std::string_view name) {
  for (const Paper& p : PAPERS) {
    std::string_view full = p.name;
    if (name.size() <= full.size() && strncasecmp(full.data(), name.data(), name.size()) == 0) return p;
  }
  return PAPERS[0];
}

bool valid_lpi(int lpi) {
  for (int v : {1, 2, 3, 4, 6, 8, 12, 16, 24, 48})
    if (v == lpi) return true;
  return false;
}

// Wants the whole name, in any case; everything else is Courier.
int family_of(std::string_view family) {
  if (family.size() == 5 && strncasecmp(family.data(), "TIMES", 5) == 0) return TIMES;
  if (family.size() == 9 && strncasecmp(family.data(), "HELVETICA", 9) == 0) return HELVETICA;
  return COURIER;
}

// Rounds to hundredths and drops trailing zeros: 841.896 becomes "841.9" and 12 stays "12". PDF
// has no exponent form, so the digits are built from an integer; a tiny negative rounds to "0"
// without a sign.
void append_number(std::string& out, double value) {
  long long hundredths = std::llround(value * 100.0);
  if (hundredths < 0) {
    out += '-';
    hundredths = -hundredths;
  }
  char buf[24];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, hundredths / 100);
  out.append(buf, end);
  int frac = static_cast<int>(hundredths % 100);
  if (frac != 0) {
    out += '.';
    out += static_cast<char>('0' + frac / 10);
    if (frac % 10 != 0) out += static_cast<char>('0' + frac % 10);
  }
}

// The text as a PDF literal string: ( ) and \ escaped, control bytes as octal.
void append_string(std::string& out, std::string_view text) {
  out += '(';
  for (unsigned char c : text) {
    if (c == '(' || c == ')' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      // Always three octal digits, so a digit that follows in the text can't join the escape: a
      // line feed before "7" is written \0127.
      out += '\\';
      out += static_cast<char>('0' + (c >> 6));
      out += static_cast<char>('0' + ((c >> 3) & 7));
      out += static_cast<char>('0' + (c & 7));
    } else {
      out += static_cast<char>(c);
    }
  }
  out += ')';
}

std::string replace_page_number(std::string_view text, int page) {
  static constexpr std::string_view MARK = "#pagenumber#";
  std::string out(text);
  std::string number = std::to_string(page);
  // The search goes on behind the inserted number, so every mark in the text is replaced.
  for (size_t at = out.find(MARK); at != std::string::npos; at = out.find(MARK, at + number.size()))
    out.replace(at, MARK.size(), number);
  return out;
}

}  // namespace

std::string pdf_number(double value) {
  std::string out;
  append_number(out, value);
  return out;
}

bool load_fonts_dat(const std::string& path, WidthTable& out) {
  constexpr size_t SIZE = 3 * 224 * 4 * 2;
  std::optional<std::string> raw = framework::read_whole_file(path, SIZE);
  if (!raw || raw->size() != SIZE) return false;
  const auto* p = reinterpret_cast<const unsigned char*>(raw->data());
  for (auto& family : out)
    for (auto& code : family)
      for (auto& w : code) {
        // The low byte comes first, and the cast restores the sign.
        w = static_cast<int16_t>(p[0] | (p[1] << 8));
        p += 2;
      }
  return true;
}

PdfDocument::~PdfDocument() { discard(); }

// Harmless when nothing is open. After a successful close file_ is null, so the destructor leaves
// the finished file in place.
void PdfDocument::discard() {
  if (file_) {
    std::fclose(file_);
    file_ = nullptr;
    // Only a regular file is deleted; a device or pipe given as the path stays.
    if (regular_file_) unlink(path_.c_str());
  }
}

// Doesn't return. The caller passes errno as an argument, so closing and deleting the file here
// can't change the code that is reported.
void PdfDocument::fail(int gen_code, int os_code, const char* operation) {
  discard();
  throw engine::RtError("BASE", gen_code, 0, gen_code == engine::EG_CREATE ? "Create error" : "Write error",
                        path_, operation, os_code);
}

void PdfDocument::require_open() const {
  if (!file_) throw engine::RtError("BASE", engine::EG_ARG, 0, "PDF document not open", path_, "PDF");
}

void PdfDocument::open(const std::string& path, int columns) {
  // An unfinished earlier document is given up, and the assignment below then resets everything
  // but the options.
  discard();
  *this = PdfDocument(std::move(options_));
  path_ = path;
  columns_ = columns > 0 ? columns : 200;
  // The built-in widths go in first, since load_fonts_dat leaves the table alone when it can't use
  // the file.
  widths_ = BUILTIN_WIDTHS;
  // The desktop side may write the name in any case.
  if (auto dat = framework::find_file_nocase(options_.fonts_dat_dir, "fonts.dat"))
    load_fonts_dat(*dat, widths_);
  // The last usable row: a height of 792 points at 6 lines per inch gives 65.
  last_row_ = static_cast<int>(height_ / 72.0 * lpi_) - 1;

  file_ = std::fopen(path.c_str(), "wb");
  if (!file_) {
    int err = errno;
    throw engine::RtError("BASE", engine::EG_CREATE, 0, "Create error", path, "PDFOPEN", err);
  }
  struct stat st;
  regular_file_ = fstat(fileno(file_), &st) == 0 && S_ISREG(st.st_mode);
  std::setvbuf(file_, nullptr, _IOFBF, 1 << 16);
  // Slot 0 is the free entry that heads the cross-reference table, so the first begin_object hands
  // out number 2.
  object_offsets_.assign(2, 0);  // object 1, the page tree, is written at close
  write("%PDF-1.3\r\n");
}

// All output has to pass through here, because offset_ is what the cross-reference table is built
// from.
void PdfDocument::write(std::string_view bytes) {
  if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size())
    fail(engine::EG_WRITE, errno, "PDFWRITE");
  offset_ += bytes.size();
}

int PdfDocument::begin_object() {
  int n = static_cast<int>(object_offsets_.size());
  // Taken before the "obj" line is written, as a reader jumps to exactly that byte.
  object_offsets_.push_back(offset_);
  write(std::to_string(n) + " 0 obj\r\n");
  return n;
}

// Lets a program draw without calling new_page first.
void PdfDocument::ensure_page() {
  require_open();
  if (page_count_ == 0) new_page();
}

void PdfDocument::new_page(const PageSetup& setup) {
  require_open();
  // Has to come before the size changes below, because flush_page writes the old page's size. A
  // page nobody drew on is not written, though it has used up a page number.
  if (!content_.empty()) flush_page();
  content_.clear();
  fonts_on_page_.clear();
  page_count_++;

  // Settings left out keep their value from the page before. Naming a paper drops a custom size,
  // but a size given in the same call wins over the paper.
  if (setup.paper) {
    paper_ = find_paper(*setup.paper).name;
    custom_size_.reset();
  }
  if (setup.size_pt) custom_size_ = setup.size_pt;
  if (setup.orientation) orientation_ = (*setup.orientation == 'L' || *setup.orientation == 'l') ? 'L' : 'P';
  if (setup.lines_per_inch) lpi_ = valid_lpi(*setup.lines_per_inch) ? *setup.lines_per_inch : 6;
  if (custom_size_) {
    width_ = custom_size_->first;
    height_ = custom_size_->second;
  } else {
    const Paper& p = find_paper(paper_);
    width_ = p.width_in * 72.0;
    height_ = p.height_in * 72.0;
  }
  // Width and height were just set afresh from the upright size, so a run of landscape pages swaps
  // once per page and doesn't flip back. Custom sizes are swapped as well.
  if (orientation_ == 'L') std::swap(width_, height_);

  // Undoes the font number: 6 is family 1, style 1, Helvetica-Bold.
  int family = (font_ - 1) / 4, style = (font_ - 1) % 4;
  if (setup.font_family) family = family_of(*setup.font_family);
  if (setup.font_style) style = (*setup.font_style >= 0 && *setup.font_style <= 3) ? *setup.font_style : 0;
  font_ = family * 4 + style + 1;
  if (setup.font_size) size_ = *setup.font_size;

  row_ = 0;
  // A new content stream starts with no font selected; 0 matches no font and forces the next text
  // to choose one.
  last_font_ = 0;
  last_size_ = 0;

  if (header_active_ && !replaying_) {
    // The header's own font choices end with the header: the page keeps the font chosen
    // for it.
    int page_font = font_;
    double page_size = size_;
    // Keeps place from starting another page for a header row beyond the last line, which would
    // replay the header again without end.
    replaying_ = true;
    for (const HeaderCall& call : header_) {
      switch (call.kind) {
        case HeaderCall::Text:
          place(call.align, call.text, call.row, call.column, call.units, call.exact, call.effect);
          break;
        case HeaderCall::Box:
          box(call.top, call.left, call.bottom, call.right, call.border, call.shade, call.units);
          break;
        case HeaderCall::Font:
          set_font(call.family, call.style, call.size);
          break;
      }
    }
    replaying_ = false;
    font_ = page_font;
    size_ = page_size;
    // Body text starts from the top again, wherever the header ended.
    row_ = 0;
    last_font_ = 0;
    last_size_ = 0;
  }
}

void PdfDocument::set_font(std::string_view family, int style, double size) {
  // While a header is recorded the choice is only stored, and the current font stays as it is.
  if (recording_) {
    HeaderCall call;
    call.kind = HeaderCall::Font;
    call.family = family;
    call.style = style;
    call.size = size;
    header_.push_back(std::move(call));
    return;
  }
  if (style < 0 || style > 3) style = 0;
  font_ = family_of(family) * 4 + style + 1;
  size_ = size;
}

// Goes back to the family's first font and adds the style, so an italic is lost: from 8,
// Helvetica-BoldOblique, bold gives 6 and normal gives 5.
void PdfDocument::bold() { font_ = (font_ - 1) / 4 * 4 + 2; }
void PdfDocument::normal() { font_ = (font_ - 1) / 4 * 4 + 1; }

// Widths are in thousandths of the font size: a sum of 2500 at size 10 is 25 points. Control bytes
// have no entry in the table and count as nothing.
double PdfDocument::text_width(std::string_view text) const {
  int family = (font_ - 1) / 4, style = (font_ - 1) % 4;
  long sum = 0;
  for (unsigned char c : text)
    if (c >= 32) sum += widths_[family][c - 32][style];
  return sum * size_ / 1000.0;
}

// Returns the number behind the /Fo name, given in order of first use and kept for the whole
// document. fonts_used_ and font_objects_ grow together, and an object number of 0 marks a font
// not yet written to the file.
int PdfDocument::use_font(int font) {
  if (std::find(fonts_on_page_.begin(), fonts_on_page_.end(), font) == fonts_on_page_.end())
    fonts_on_page_.push_back(font);
  auto it = std::find(fonts_used_.begin(), fonts_used_.end(), font);
  if (it != fonts_used_.end()) return static_cast<int>(it - fonts_used_.begin()) + 1;
  fonts_used_.push_back(font);
  font_objects_.push_back(0);
  return static_cast<int>(fonts_used_.size());
}

// PDF measures upwards from the bottom edge: row 6 at 6 lines per inch on a 792 point page lies at
// 720.
double PdfDocument::grid_y(double row) { return height_ - row * 72.0 / lpi_; }

Position PdfDocument::at_say(std::string_view text, std::optional<double> row, double column, Units units,
                             bool exact, const TextEffect& effect) {
  return place(Align::Left, text, row, column, units, exact, effect);
}

Position PdfDocument::rjust(std::string_view text, std::optional<double> row, double column, Units units,
                            bool exact, const TextEffect& effect) {
  return place(Align::Right, text, row, column, units, exact, effect);
}

Position PdfDocument::center(std::string_view text, std::optional<double> row, std::optional<double> column,
                             Units units, bool exact, const TextEffect& effect) {
  return place(Align::Center, text, row, column, units, exact, effect);
}

// Does the work for all three alignments: it finds the baseline and the start of the text in
// points, then appends the operators. Returns that start point, or zeros while a header is being
// recorded.
Position PdfDocument::place(Align align, std::string_view text, std::optional<double> row,
                            std::optional<double> column, Units units, bool exact, const TextEffect& effect) {
  if (recording_) {
    HeaderCall call;
    call.kind = HeaderCall::Text;
    call.align = align;
    // Stored with its page number mark still in it, so each replay can fill in its own page.
    call.text = text;
    call.row = row;
    call.column = column;
    call.units = units;
    call.exact = exact;
    call.effect = effect;
    header_.push_back(std::move(call));
    return {};
  }
  ensure_page();
  // Filled in before the width is measured, or right-aligned and centred text would be placed by
  // the length of the mark.
  std::string shown = replace_page_number(text, page_count_);

  double r = row.value_or(row_);
  double x = 0, y = 0;
  double lm_pt = left_margin_mm_ * MM;
  if (units == Units::R) {
    // Only grid rows break the page, and not exact ones. With a last row of 65 and a top margin of
    // 2, row 63 still fits and row 64 moves to row 1 of a new page.
    if (!exact && !replaying_ && r + top_margin_rows_ > last_row_) {
      new_page();
      r = 1;
    }
    // Kept without the margin, which is added anew for each text. The other units leave the
    // current row untouched.
    row_ = r;
    y = grid_y(exact ? r : r + top_margin_rows_);
  } else {
    y = height_ - (units == Units::M ? r * MM : r);
  }

  double width = text_width(shown);
  if (align == Align::Left) {
    // Columns share the width between the margins less 9 points: column 100 of 200 on a 612 point
    // page without margins starts at 301.5.
    double c = column.value_or(0);
    if (units == Units::R)
      x = lm_pt + c / columns_ * (width_ - 2 * lm_pt - 9);
    else
      x = units == Units::M ? c * MM : c;
  } else {
    double width_mm = width_ / MM;
    double c;
    if (column)
      c = *column;
    else
      c = units == Units::R ? columns_ / 2.0 : (units == Units::M ? width_mm / 2 : width_ / 2);
    // The point where right-aligned text ends or centred text has its middle. On the grid,
    // right-aligned text ends 1 mm before its column.
    double anchor;  // points
    if (units == Units::R) {
      double mm = left_margin_mm_ + c / columns_ * (width_mm - 2 * left_margin_mm_);
      if (align == Align::Right) mm -= 1;
      anchor = mm * MM;
    } else {
      anchor = units == Units::M ? c * MM : c;
    }
    x = align == Align::Right ? anchor - width : anchor - width / 2;
  }

  int fo = use_font(font_);
  if (effect.any()) {
    // Colour and the reversed box stay inside q/Q so the next text is drawn as usual;
    // Q also drops the font selection, hence the forced Tf next time.
    content_ += "\r\nq ";
    if (effect.color) {
      append_number(content_, effect.color->r / 255.0);
      content_ += ' ';
      append_number(content_, effect.color->g / 255.0);
      content_ += ' ';
      append_number(content_, effect.color->b / 255.0);
      content_ += " rg ";
    }
    // The black box goes in before the text, which would otherwise be covered. The white fill set
    // after it replaces a colour given in the same effect.
    if (effect.reversed) {
      content_ += "0 g ";
      append_number(content_, x - 0.5);
      content_ += ' ';
      append_number(content_, y - 2);
      content_ += ' ';
      append_number(content_, width + 1);
      content_ += ' ';
      append_number(content_, size_);
      content_ += " re f 1 g ";
    }
    content_ += "BT /Fo";
    content_ += std::to_string(fo);
    content_ += ' ';
    append_number(content_, size_);
    content_ += " Tf ";
  } else {
    content_ += "\r\nBT ";
    // The font is named only when it differs from the one last chosen in this stream, which keeps
    // pages small.
    if (font_ != last_font_ || size_ != last_size_) {
      content_ += "/Fo";
      content_ += std::to_string(fo);
      content_ += ' ';
      append_number(content_, size_);
      content_ += " Tf ";
    }
  }
  append_number(content_, x);
  content_ += ' ';
  append_number(content_, y);
  content_ += " Td ";
  append_string(content_, shown);
  content_ += " Tj ET";
  if (effect.any()) {
    // A thin filled bar 2 points below the baseline. It comes after ET, since shapes may not be
    // drawn inside a text object, and before Q, so it has the colour of the text.
    if (effect.underlined) {
      content_ += ' ';
      append_number(content_, x);
      content_ += ' ';
      append_number(content_, y - 2);
      content_ += ' ';
      append_number(content_, width);
      content_ += " 0.5 re f";
    }
    content_ += " Q";
    last_font_ = 0;
    last_size_ = 0;
  } else {
    last_font_ = font_;
    last_size_ = size_;
  }
  return {x, y};
}

double PdfDocument::new_line(int lines) {
  require_open();
  // At the foot of the page the rest of `lines` is dropped, and the text goes on at row 1 of a new
  // page.
  if (row_ + lines + top_margin_rows_ > last_row_) {
    new_page();
    row_ = 1;
  } else {
    row_ += lines;
  }
  return row_;
}

void PdfDocument::box(double top, double left, double bottom, double right, double border, double shade,
                      Units units) {
  if (recording_) {
    HeaderCall call;
    call.kind = HeaderCall::Box;
    call.top = top;
    call.left = left;
    call.bottom = bottom;
    call.right = right;
    call.border = border;
    call.shade = shade;
    call.units = units;
    header_.push_back(std::move(call));
    return;
  }
  ensure_page();
  double x1, x2, y_top, y_bottom;
  if (units == Units::D) {
    x1 = left;
    x2 = right;
    y_top = height_ - top;
    y_bottom = height_ - bottom;
  } else {
    // Every unit but points is taken as millimetres here, with both sides moved half a millimetre
    // to the right.
    x1 = (left + 0.5) * MM;
    x2 = (right + 0.5) * MM;
    y_top = height_ - top * MM;
    y_bottom = height_ - bottom * MM;
  }
  // The corners may be given in either order; the border below relies on width and height not
  // being negative.
  if (x1 > x2) std::swap(x1, x2);
  if (y_bottom > y_top) std::swap(y_bottom, y_top);
  double w = x2 - x1, h = y_top - y_bottom;
  auto rect = [this](double x, double y, double rw, double rh) {
    content_ += ' ';
    append_number(content_, x);
    content_ += ' ';
    append_number(content_, y);
    content_ += ' ';
    append_number(content_, rw);
    content_ += ' ';
    append_number(content_, rh);
    content_ += " re f";
  };
  // Each box keeps its gray inside q/Q: the text after it stays black.
  if (shade > 0) {
    content_ += "\r\nq ";
    // Shade is a percentage of black, while PDF gray runs from 0 for black to 1 for white: 25
    // becomes 0.75.
    append_number(content_, 1 - shade / 100.0);
    content_ += " g";
    rect(x1, y_bottom, w, h);
    content_ += " Q";
  }
  if (border > 0) {
    content_ += "\r\nq 0 g";
    // The border is four filled bars lying inside the box, so its outer size stays as given. Drawn
    // after the shade, it isn't covered by it.
    rect(x1, y_top - border, w, border);
    rect(x1, y_bottom, w, border);
    rect(x1, y_bottom, border, h);
    rect(x2 - border, y_bottom, border, h);
    content_ += " Q";
  }
}

// Starts an empty recording; the header recorded before is lost.
void PdfDocument::edit_on_header() {
  recording_ = true;
  header_.clear();
}

void PdfDocument::edit_off_header() {
  recording_ = false;
  // Takes effect from the next new page; the current page doesn't get the header. An empty
  // recording turns the header off.
  header_active_ = !header_.empty();
}

void PdfDocument::close_header() {
  recording_ = false;
  header_active_ = false;
  header_.clear();
}

// Objects refer to each other by number before they are written, so the numbers are worked out in
// advance. The begin_object calls must keep exactly this order: page, resources, contents, length,
// then the new fonts.
void PdfDocument::flush_page() {
  int page = static_cast<int>(object_offsets_.size());
  int resources = page + 1, contents = page + 2, length = page + 3;
  int next_font = page + 4;
  std::string fonts;
  std::vector<int> new_fonts;  // indexes into fonts_used_
  for (int font : fonts_on_page_) {
    size_t i = std::find(fonts_used_.begin(), fonts_used_.end(), font) - fonts_used_.begin();
    // A font is written once, with the first page that uses it; later pages refer to the same
    // object.
    if (font_objects_[i] == 0) {
      font_objects_[i] = next_font++;
      new_fonts.push_back(static_cast<int>(i));
    }
    fonts += " /Fo" + std::to_string(i + 1) + ' ' + std::to_string(font_objects_[i]) + " 0 R";
  }

  std::string obj;
  begin_object();
  obj = "<< /Type /Page /Parent 1 0 R /Resources " + std::to_string(resources) + " 0 R /MediaBox [ 0 0 ";
  append_number(obj, width_);
  obj += ' ';
  append_number(obj, height_);
  obj += " ] /Contents " + std::to_string(contents) + " 0 R >>\r\nendobj\r\n";
  write(obj);

  begin_object();
  obj =
      "<< /ProcSet [/PDF /Text /ImageB /ImageC] /ColorSpace << /CsRGB /DeviceRGB /CsGray "
      "/DeviceGray >>";
  if (!fonts.empty()) obj += " /Font <<" + fonts + " >>";
  obj += " >>\r\nendobj\r\n";
  write(obj);

  begin_object();
  // The length is given as a reference to the object that follows the stream.
  write("<< /Length " + std::to_string(length) + " 0 R >>\r\nstream\r\n");
  write(content_);
  write("\r\nendstream\r\nendobj\r\n");

  begin_object();
  // Counts the content alone, without the line break before "endstream".
  write(std::to_string(content_.size()) + "\r\nendobj\r\n");

  // Runs in the order in which the numbers were handed out above, so each font lands on its own.
  for (int i : new_fonts) {
    begin_object();
    write("<< /Type /Font /Subtype /Type1 /Name /Fo" + std::to_string(i + 1) + " /BaseFont /" +
          FONT_NAMES[fonts_used_[i] - 1] + " /Encoding /WinAnsiEncoding >>\r\nendobj\r\n");
  }
  page_objects_.push_back(page);
  content_.clear();
  fonts_on_page_.clear();
}

void PdfDocument::close() {
  require_open();
  // A document without any drawn page still gets one (blank) page: an empty page tree is
  // not a document that viewers open.
  if (!content_.empty() || page_objects_.empty()) {
    // Starting the page may replay a header, in which case the content is no longer empty and
    // needs no filler.
    if (page_count_ == 0) new_page();
    if (content_.empty()) content_ = "\r\n";
    flush_page();
  }

  // Object 1 is written by hand, because begin_object would give it a new number. Its place was
  // reserved in open, as each page already names it as parent and the list of pages is complete
  // only now.
  uint64_t pages_offset = offset_;
  std::string obj = "1 0 obj\r\n<< /Type /Pages /Count " + std::to_string(page_objects_.size()) + " /Kids [";
  for (int p : page_objects_) obj += ' ' + std::to_string(p) + " 0 R";
  obj += " ] >>\r\nendobj\r\n";
  write(obj);
  object_offsets_[1] = pages_offset;

  // A clock in the options takes the place of the system time, which makes the output repeatable.
  std::time_t now = options_.clock ? options_.clock() : std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char date[32];
  std::snprintf(date, sizeof date, "%04d%02d%02d%02d%02d%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                tm.tm_hour, tm.tm_min, tm.tm_sec);
  int info = begin_object();
  write(std::string("<< /Producer () /Title () /Author () /Creator () /Subject () /Keywords () "
                    "/CreationDate (D:") +
        date + ") >>\r\nendobj\r\n");
  int outlines = begin_object();
  write("<< /Type /Outlines /Count 0 >>\r\nendobj\r\n");
  int catalog = begin_object();
  write("<< /Type /Catalog /Pages 1 0 R /Outlines " + std::to_string(outlines) + " 0 R >>\r\nendobj\r\n");

  uint64_t xref = offset_;
  size_t size = object_offsets_.size();
  std::string table = "xref\r\n0 " + std::to_string(size) + "\r\n0000000000 65535 f\r\n";
  for (size_t n = 1; n < size; n++) {
    char entry[24];
    // Each entry must be exactly 20 bytes, line end included, because readers find entry n by
    // multiplying.
    std::snprintf(entry, sizeof entry, "%010llu 00000 n\r\n",
                  static_cast<unsigned long long>(object_offsets_[n]));
    table += entry;
  }
  table += "trailer\r\n<< /Size " + std::to_string(size) + " /Root " + std::to_string(catalog) +
           " 0 R /Info " + std::to_string(info) + " 0 R >>\r\nstartxref\r\n" + std::to_string(xref) +
           "\r\n%%EOF\r\n";
  write(table);

  std::FILE* f = file_;
  // Cleared before the close, so neither an error nor the destructor can close the file a second
  // time.
  file_ = nullptr;
  // Buffered bytes may reach the disk only here, so a full disk can show up this late; the file is
  // then removed like after any failed write.
  if (std::fclose(f) != 0) {
    int err = errno;
    if (regular_file_) unlink(path_.c_str());
    throw engine::RtError("BASE", engine::EG_WRITE, 0, "Write error", path_, "PDFCLOSE", err);
  }
  *this = PdfDocument(std::move(options_));
}

// The process's document and the routines the report programs call.

PdfDocument& AREPORT() { return framework::P().part<PdfDocument>(); }

void PDFOPEN(const std::string& fileName, int columns, bool) { AREPORT().open(fileName, columns); }

// Empty texts, 0 lines, a negative style and a size of 0 or less mean "leave as it is". Style 0 is
// a real choice, the upright face.
void PDFNEWPAGE(std::string_view paper, std::string_view orientation, int linesPerInch,
                std::string_view fontName, int fontStyle, double fontSize) {
  PageSetup setup;
  if (!paper.empty()) setup.paper = std::string(paper);
  if (!orientation.empty()) setup.orientation = orientation[0];
  if (linesPerInch != 0) setup.lines_per_inch = linesPerInch;
  if (!fontName.empty()) setup.font_family = std::string(fontName);
  if (fontStyle >= 0) setup.font_style = fontStyle;
  if (fontSize > 0) setup.font_size = fontSize;
  AREPORT().new_page(setup);
}

void PDFSETFONT(std::string_view family, int style, double size) { AREPORT().set_font(family, style, size); }
void PDFBOLD() { AREPORT().bold(); }
void PDFNORMAL() { AREPORT().normal(); }

Position PDFATSAY(std::string_view text, std::optional<double> row, double column, Units units, bool exact,
                  const TextEffect& effect) {
  return AREPORT().at_say(text, row, column, units, exact, effect);
}

Position PDFRJUST(std::string_view text, std::optional<double> row, double column, Units units, bool exact,
                  const TextEffect& effect) {
  return AREPORT().rjust(text, row, column, units, exact, effect);
}

Position PDFCENTER(std::string_view text, std::optional<double> row, std::optional<double> column,
                   Units units, bool exact, const TextEffect& effect) {
  return AREPORT().center(text, row, column, units, exact, effect);
}

double PDFNEWLINE(int lines) { return AREPORT().new_line(lines); }

void PDFBOX(double top, double left, double bottom, double right, double border, double shade, Units units) {
  AREPORT().box(top, left, bottom, right, border, shade, units);
}

void PDFEDITONHEADER() { AREPORT().edit_on_header(); }
void PDFEDITOFFHEADER() { AREPORT().edit_off_header(); }
void PDFCLOSEHEADER() { AREPORT().close_header(); }
// Raises an error when no document is open. Afterwards only the options remain, so the next report
// starts with PDFOPEN.
void PDFCLOSE() { AREPORT().close(); }

}  // namespace docout
