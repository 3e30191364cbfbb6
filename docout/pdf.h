// A small PDF 1.3 writer for the report documents.
//
// One document is built page by page: text is placed on a grid of rows and columns
// ("R" units), in millimetres from the top left ("M") or in points from the top left
// ("D"), in the twelve base Type 1 fonts with the WinAnsi encoding, so no font is
// embedded and Windows-1252 text goes in as it is. Each finished page is written to the
// file at once; closing writes the page tree, the information, the cross-reference table
// and the trailer. Nothing is compressed.
//
// File layout (every line ends in CRLF):
//   %PDF-1.3
//   per written page: page, resources, content stream, its length, and a font object for
//   every font used for the first time in the document
//   at close: object 1 (the page tree, reserved at open), information, outlines, catalog,
//   xref (one subsection "0 <Size>", 20-byte entries), trailer, startxref, %%EOF.
//
// Texts are drawn exactly as given: the string delimiters and the backslash are escaped,
// control bytes are written as octal escapes. Reversed, underlined and coloured text is
// asked for with a TextEffect, never by marker bytes inside the text.
//
// A file that cannot be created or written raises engine::RtError (component "BASE",
// EG_CREATE or EG_WRITE with the errno); the half-written file is removed.
#pragma once

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "docout/font_widths.h"

namespace docout {

enum class Units { R, M, D };

struct Rgb {
  uint8_t r = 0, g = 0, b = 0;
};

// Extra look of one text.
struct TextEffect {
  bool reversed = false;    // white text on a black box
  bool underlined = false;  // a 0.5-point bar under the text
  std::optional<Rgb> color;

  bool any() const { return reversed || underlined || color.has_value(); }
};

// Where a text was placed: its left end on the baseline, in points from the bottom left.
struct Position {
  double x = 0, y = 0;
};

// Choices of a new page; an empty field keeps the current value.
struct PageSetup {
  std::optional<std::string> paper;        // "LETTER", "LEGAL", "A4"…: matched by its beginning
  std::optional<char> orientation;         // 'P' or 'L'
  std::optional<int> lines_per_inch;       // 1, 2, 3, 4, 6, 8, 12, 16, 24 or 48; else 6
  std::optional<std::string> font_family;  // "Times", "Helvetica", anything else Courier
  std::optional<int> font_style;           // 0 normal, 1 bold, 2 italic, 3 bold italic
  std::optional<double> font_size;
  // A paper of its own size, width and height in points (portrait); a later `paper`
  // name gives the named paper again.
  std::optional<std::pair<double, double>> size_pt;
};

class PdfDocument {
 public:
  struct Options {
    // Folder searched (case-insensitively) for fonts.dat ("" = the working folder); the
    // built-in widths serve when there is none.
    std::string fonts_dat_dir;
    // Source of /CreationDate; the system clock when empty.
    std::function<std::time_t()> clock;
  };

  PdfDocument() = default;
  explicit PdfDocument(Options options) : options_(std::move(options)) {}
  PdfDocument(const PdfDocument&) = delete;
  PdfDocument& operator=(const PdfDocument&) = delete;
  // A document never closed leaves no file behind.
  ~PdfDocument();

  // Creates (replaces) the file and writes the header. `columns` is the grid width.
  void open(const std::string& path, int columns = 200);
  bool is_open() const { return file_ != nullptr; }

  void new_page(const PageSetup& setup = {});
  void set_font(std::string_view family = "Times", int style = 0, double size = 10);
  void bold();
  void normal();

  // Place a text by its left end, right end or centre. Without `row` the current row is
  // used; without `column` centre() takes the middle of the grid or of the page.
  Position at_say(std::string_view text, std::optional<double> row, double column, Units units = Units::R,
                  bool exact = false, const TextEffect& effect = {});
  Position rjust(std::string_view text, std::optional<double> row, double column, Units units = Units::R,
                 bool exact = false, const TextEffect& effect = {});
  Position center(std::string_view text, std::optional<double> row,
                  std::optional<double> column = std::nullopt, Units units = Units::R, bool exact = false,
                  const TextEffect& effect = {});

  // Advances the current row, beginning a new page (row 1) when the rows run out.
  double new_line(int lines = 1);

  // A shaded rectangle and/or a black border of the given thickness (points).
  void box(double top, double left, double bottom, double right, double border = 0, double shade = 0,
           Units units = Units::M);

  // The repeating header: calls made between edit_on_header() and edit_off_header() are
  // recorded instead of drawn and replayed on every new page until close_header().
  void edit_on_header();
  void edit_off_header();
  void close_header();

  // Writes the last page and the closing structures; the object is then closed.
  void close();

  // Width of a text in points in the current font.
  double text_width(std::string_view text) const;

  // State that report programs read.
  int top_margin_rows() const { return top_margin_rows_; }
  int last_row() const { return last_row_; }
  double page_width() const { return width_; }
  double page_height() const { return height_; }
  int lines_per_inch() const { return lpi_; }
  double current_row() const { return row_; }
  int page_count() const { return page_count_; }
  int font_number() const { return font_; }
  double font_size() const { return size_; }
  int columns() const { return columns_; }
  int pages_written() const { return static_cast<int>(page_objects_.size()); }

 private:
  // Resets to a fresh document (open and close); only ever moved from a closed one.
  PdfDocument& operator=(PdfDocument&&) = default;

  enum class Align { Left, Right, Center };
  struct HeaderCall {
    enum Kind { Text, Box, Font } kind = Text;
    Align align = Align::Left;
    std::string text;
    std::optional<double> row, column;
    Units units = Units::R;
    bool exact = false;
    TextEffect effect;
    double top = 0, left = 0, bottom = 0, right = 0, border = 0, shade = 0;
    std::string family;
    int style = 0;
    double size = 0;
  };

  void require_open() const;
  void ensure_page();
  Position place(Align align, std::string_view text, std::optional<double> row, std::optional<double> column,
                 Units units, bool exact, const TextEffect& effect);
  double grid_y(double row);
  int use_font(int font);
  void flush_page();
  void write(std::string_view bytes);
  int begin_object();
  void fail(int gen_code, int os_code, const char* operation);
  void discard();

  Options options_;
  std::string path_;
  std::FILE* file_ = nullptr;
  bool regular_file_ = false;  // only a regular file is removed after a failure
  uint64_t offset_ = 0;
  std::vector<uint64_t> object_offsets_;  // [n] = offset of object n; [0] unused
  std::vector<int> page_objects_;

  WidthTable widths_{};
  int columns_ = 200;
  int font_ = 1;
  double size_ = 10;
  int lpi_ = 6;
  std::string paper_ = "LETTER";
  std::optional<std::pair<double, double>> custom_size_;
  char orientation_ = 'P';
  double width_ = 612, height_ = 792;
  int page_count_ = 0;
  double row_ = 0;
  int last_font_ = 0;
  double last_size_ = 0;
  std::string content_;
  int top_margin_rows_ = 1;
  double left_margin_mm_ = 10;
  int last_row_ = 65;

  bool recording_ = false;
  bool header_active_ = false;
  bool replaying_ = false;
  std::vector<HeaderCall> header_;

  // Document-wide: Fo<n> is fonts_used_[n - 1]; its object number, 0 until written.
  std::vector<int> fonts_used_;
  std::vector<int> font_objects_;
  std::vector<int> fonts_on_page_;  // font numbers
};

// The process's document (a part of framework::P()), as the report programs use it.
PdfDocument& AREPORT();

void PDFOPEN(const std::string& fileName, int columns = 200, bool optimize = false);
// Empty texts, 0 and -1 keep the current value.
void PDFNEWPAGE(std::string_view paper = {}, std::string_view orientation = {}, int linesPerInch = 0,
                std::string_view fontName = {}, int fontStyle = -1, double fontSize = 0);
void PDFSETFONT(std::string_view family = "Times", int style = 0, double size = 10);
void PDFBOLD();
void PDFNORMAL();
Position PDFATSAY(std::string_view text, std::optional<double> row, double column, Units units = Units::R,
                  bool exact = false, const TextEffect& effect = {});
Position PDFRJUST(std::string_view text, std::optional<double> row, double column, Units units = Units::R,
                  bool exact = false, const TextEffect& effect = {});
Position PDFCENTER(std::string_view text, std::optional<double> row,
                   std::optional<double> column = std::nullopt, Units units = Units::R, bool exact = false,
                   const TextEffect& effect = {});
double PDFNEWLINE(int lines = 1);
void PDFBOX(double top, double left, double bottom, double right, double border = 0, double shade = 0,
            Units units = Units::M);
void PDFEDITONHEADER();
void PDFEDITOFFHEADER();
void PDFCLOSEHEADER();
void PDFCLOSE();

// A number as the content streams write it: at most two decimals, no blanks.
std::string pdf_number(double value);

}  // namespace docout
