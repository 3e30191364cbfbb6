// The PDF writer, checked with qpdf and poppler (pdfinfo, pdffonts, pdftotext).
#include "docout/pdf.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <cmath>
#include <regex>
#include <sstream>

#include "engine/error.h"
#include "tests/docout/tools.h"

using namespace docout;
using docout_test::bbox_words;
using docout_test::find_word;
using docout_test::quote;
using docout_test::run;
using docout_test::ScratchDir;
using docout_test::slurp;
using docout_test::Word;

namespace {

// The clock stands at noon UTC on 31 January 2024, which keeps the creation date in 2024 in any
// time zone. The font folder is the test's own, so the built-in widths serve unless a test puts a
// FONTS.DAT there.
PdfDocument::Options fixed_clock(const std::string& fonts_dir) {
  PdfDocument::Options o;
  o.fonts_dat_dir = fonts_dir;
  o.clock = [] { return std::time_t{1706702400}; };
  return o;
}

// The exit status alone is not enough for a useful message, so the warnings and the closing
// sentence of qpdf are looked at too, and its output is shown on failure.
void expect_clean(const std::string& path) {
  auto check = run("qpdf --check " + quote(path));
  EXPECT_EQ(check.status, 0) << check.out;
  EXPECT_EQ(check.out.find("WARNING"), std::string::npos) << check.out;
  EXPECT_NE(check.out.find("No syntax or stream encoding errors found"), std::string::npos) << check.out;
}

// One "Key: value" line of pdfinfo, the value without its padding.
std::string info_value(const std::string& out, const std::string& key) {
  std::istringstream lines(out);
  std::string line;
  while (std::getline(lines, line)) {
    // Position 0 is asked for, so the key must begin the line. Keys for single pages have to carry
    // pdfinfo's own padding, as in "Page    4 size".
    if (line.rfind(key + ":", 0) == 0) {
      size_t start = line.find_first_not_of(' ', key.size() + 1);
      return start == std::string::npos ? "" : line.substr(start);
    }
  }
  // Differs from the "" of a key that is present without a value, so a failed comparison shows
  // which of the two it was.
  return "<none>";
}

}  // namespace

TEST(Pdf, FileStructureIsExactAndValid) {
  ScratchDir dir;
  std::string path = dir / "ABC_20240131_R25.pdf";
  PdfDocument doc(fixed_clock(dir.path()));
  doc.open(path);
  doc.new_page({.paper = "LETTER",
                .orientation = 'P',
                .lines_per_inch = 6,
                .font_family = "Times",
                .font_style = 1,
                .font_size = 14});
  Position at = doc.at_say("Total", 10, 100, Units::R, true);
  // The position comes back unrounded, while the file has two decimals, so x is rounded before it
  // is compared.
  EXPECT_DOUBLE_EQ(std::round(at.x * 100) / 100, 301.5);
  // At 6 lines an inch a row is 12 points, and an exact row counts from the top edge: 792 - 10 x
  // 12 = 672.
  EXPECT_DOUBLE_EQ(at.y, 672);
  doc.at_say("Next", 10, 120, Units::R, true);  // same font and size: no Tf
  doc.close();
  EXPECT_FALSE(doc.is_open());

  std::string pdf = slurp(path);
  EXPECT_EQ(pdf.rfind("%PDF-1.3\r\n", 0), 0u);
  EXPECT_NE(pdf.find("\r\nBT /Fo1 14 Tf 301.5 672 Td (Total) Tj ET\r\nBT 356.13 672 Td (Next)"),
            std::string::npos)
      << pdf;
  EXPECT_NE(pdf.find("/Type /Page /Parent 1 0 R /Resources 3 0 R /MediaBox [ 0 0 612 792 ] "
                     "/Contents 4 0 R"),
            std::string::npos);
  EXPECT_NE(pdf.find("/ProcSet [/PDF /Text /ImageB /ImageC]"), std::string::npos);
  EXPECT_NE(pdf.find("/Font << /Fo1 6 0 R >>"), std::string::npos);
  EXPECT_NE(pdf.find("<< /Length 5 0 R >>\r\nstream\r\n"), std::string::npos);
  EXPECT_NE(pdf.find("6 0 obj\r\n<< /Type /Font /Subtype /Type1 /Name /Fo1 /BaseFont /Times-Bold "
                     "/Encoding /WinAnsiEncoding >>"),
            std::string::npos);
  EXPECT_NE(pdf.find("1 0 obj\r\n<< /Type /Pages /Count 1 /Kids [ 2 0 R ] >>"), std::string::npos);
  EXPECT_NE(pdf.find("<< /Producer () /Title () /Author () /Creator () /Subject () /Keywords () "
                     "/CreationDate (D:2024"),
            std::string::npos);
  EXPECT_NE(pdf.find("<< /Type /Outlines /Count 0 >>"), std::string::npos);
  EXPECT_NE(pdf.find("/Type /Catalog /Pages 1 0 R /Outlines 8 0 R"), std::string::npos);
  EXPECT_NE(pdf.find("trailer\r\n<< /Size 10 /Root 9 0 R /Info 7 0 R >>\r\nstartxref\r\n"),
            std::string::npos);
  EXPECT_EQ(pdf.substr(pdf.size() - 7), "%%EOF\r\n");

  // Every cross-reference entry points at its object; the stream length is exact.
  size_t xref = pdf.find("\r\nxref\r\n0 10\r\n") + 2;
  // find's result already has 2 added, to step over the line end before "xref", so a failed search
  // shows up as npos + 2 and not as npos.
  ASSERT_NE(xref, std::string::npos + 2);
  EXPECT_NE(pdf.find("startxref\r\n" + std::to_string(xref) + "\r\n"), std::string::npos);
  size_t entry = pdf.find("0000000000 65535 f\r\n", xref);
  // The lines "xref" and "0 10" with their line ends take 6 bytes each, so the first entry starts
  // 12 bytes on.
  ASSERT_EQ(entry, xref + 12);
  for (int n = 1; n < 10; n++) {
    // A cross-reference entry is exactly 20 bytes: ten digits of offset, a blank, five of
    // generation, a blank, the letter and a two-byte line end. Entry n therefore lies 20 x n after
    // the first.
    std::string e = pdf.substr(entry + 20 * n, 20);
    ASSERT_EQ(e.substr(10), " 00000 n\r\n") << n;
    size_t off = std::stoul(e.substr(0, 10));
    // The 8 added to the number's digits is the length of " 0 obj" with its line end.
    EXPECT_EQ(pdf.compare(off, std::to_string(n).size() + 8, std::to_string(n) + " 0 obj\r\n"), 0) << n;
  }
  // The page has a single content stream, object 4, whose length is written separately as object
  // 5. The bytes between the two marks must equal that number, without the line end before
  // "endstream".
  size_t s = pdf.find("stream\r\n") + 8, e = pdf.find("\r\nendstream");
  EXPECT_NE(pdf.find("5 0 obj\r\n" + std::to_string(e - s) + "\r\nendobj"), std::string::npos);

  expect_clean(path);
  auto info = run("pdfinfo " + quote(path));
  EXPECT_EQ(info_value(info.out, "PDF version"), "1.3") << info.out;
  EXPECT_EQ(info_value(info.out, "Page size"), "612 x 792 pts (letter)") << info.out;
  EXPECT_EQ(info_value(info.out, "Pages"), "1") << info.out;

  auto words = bbox_words(path);
  const Word* total = find_word(words, "Total");
  ASSERT_NE(total, nullptr);
  EXPECT_NEAR(total->x_min, 301.50, 0.005);
  // Baseline 672 from the bottom is 120 from the top: the word sits on it.
  EXPECT_LT(total->y_min, 120);
  EXPECT_GT(total->y_max, 120);
}

TEST(Pdf, GridRowsMarginsAndPaging) {
  ScratchDir dir;
  PdfDocument doc(fixed_clock(dir.path()));
  doc.open(dir / "grid.pdf");
  // A letter page has 66 rows of 12 points; with the top margin of one row, 65 is the last that
  // can be used.
  EXPECT_EQ(doc.last_row(), 65);
  EXPECT_EQ(doc.top_margin_rows(), 1);
  // Without the exact flag the same call lands one row lower.
  EXPECT_DOUBLE_EQ(doc.at_say("Total", 10, 100).y, 660);
  // The row is remembered as the caller gave it, although the text was drawn one row lower.
  EXPECT_DOUBLE_EQ(doc.current_row(), 10);
  // Millimetres from the top left.
  Position mm = doc.at_say("mm", 25.4, 25.4, Units::M);
  // 25.4 mm is one inch, or 72 points, and y is turned round to count from the bottom: 792 - 72 =
  // 720. Millimetres take no margin row.
  EXPECT_DOUBLE_EQ(mm.x, 72);
  EXPECT_DOUBLE_EQ(mm.y, 720);

  // new_line: row 64 + 1 + 1 passes 65: new page, row 1.
  doc.at_say("r63", 63, 0);
  // 63 + 1 + 1 is 65 and does not pass the last row, so the line stays on this page; the next call
  // does pass it.
  EXPECT_EQ(doc.new_line(), 64);
  EXPECT_EQ(doc.page_count(), 1);
  EXPECT_EQ(doc.new_line(), 1);
  EXPECT_EQ(doc.page_count(), 2);
  // A grid row past the last row starts a page of its own and lands on row 1.
  doc.at_say("p2", 1, 0);
  Position over = doc.at_say("over", 70, 0);
  EXPECT_EQ(doc.page_count(), 3);
  // Row 1 plus the margin row puts the text two rows from the top.
  EXPECT_DOUBLE_EQ(over.y, 792 - 2 * 12);
  // An exact row never breaks the page.
  doc.at_say("exact", 70, 0, Units::R, true);
  EXPECT_EQ(doc.page_count(), 3);

  // Landscape keeps the last row of the open; width and height swap.
  doc.new_page({.orientation = 'L'});
  // No paper is named, so letter stays in force and just the orientation changes.
  EXPECT_DOUBLE_EQ(doc.page_width(), 792);
  EXPECT_DOUBLE_EQ(doc.page_height(), 612);
  EXPECT_EQ(doc.last_row(), 65);
  doc.at_say("wide", 5, 10);
  doc.close();
  expect_clean(dir / "grid.pdf");
  auto info = run("pdfinfo -f 1 -l 4 " + quote(dir / "grid.pdf"));
  EXPECT_EQ(info_value(info.out, "Pages"), "4") << info.out;
  EXPECT_EQ(info_value(info.out, "Page    4 size"), "792 x 612 pts (letter)") << info.out;
}

TEST(Pdf, PaperNamesAndPitch) {
  // The table also holds input that is not taken as given: a lower-case paper name is accepted, an
  // unknown one gives letter size, and pitches of 5 and 0 fall back to 6. The last member is the
  // pitch in force afterwards.
  struct Case {
    const char* paper;
    char orientation;
    int lpi;
    double width, height;
    int lpi_after;
  } cases[] = {
      {"LETTER", 'P', 6, 612, 792, 6},     {"a4", 'P', 8, 595.44, 841.68, 8},
      {"LEG", 'P', 5, 612, 1008, 6},       {"JIS", 'P', 12, 728.64, 1031.76, 12},
      {"B5", 'L', 48, 708.48, 498.96, 48}, {"TABLOID", 'P', 6, 612, 792, 6},
      {"LEDGER", 'l', 0, 1224, 792, 6},
  };
  ScratchDir dir;
  for (const Case& c : cases) {
    PdfDocument doc(fixed_clock(dir.path()));
    doc.open(dir / "paper.pdf");
    doc.new_page({.paper = c.paper, .orientation = c.orientation, .lines_per_inch = c.lpi});
    EXPECT_NEAR(doc.page_width(), c.width, 1e-9) << c.paper;
    EXPECT_NEAR(doc.page_height(), c.height, 1e-9) << c.paper;
    EXPECT_EQ(doc.lines_per_inch(), c.lpi_after) << c.paper;
    doc.at_say("x", 1, 1);
    doc.close();
    auto info = run("pdfinfo " + quote(dir / "paper.pdf"));
    // Compared as the beginning of the value, because pdfinfo adds the paper's name in brackets
    // when it knows the size.
    EXPECT_EQ(info_value(info.out, "Page size")
                  .rfind(pdf_number(c.width) + " x " + pdf_number(c.height) + " pts", 0),
              0u)
        << c.paper << "\n"
        << info.out;
  }
}

// A paper of its own size stays for the following pages until a named paper is asked for.
TEST(Pdf, PaperOfItsOwnSize) {
  ScratchDir dir;
  std::string path = dir / "own.pdf";
  PdfDocument doc(fixed_clock(dir.path()));
  doc.open(path);
  // The size is given in points, width first.
  doc.new_page({.size_pt = std::pair{623.62, 841.89}});
  doc.at_say("own", 10, 10, Units::D);
  // Neither a size nor a paper is given, so the own size stays and is turned: 623.62 by 841.89
  // becomes 841.89 by 623.62.
  doc.new_page({.orientation = 'L'});
  EXPECT_DOUBLE_EQ(doc.page_width(), 841.89);
  doc.at_say("turned", 10, 10, Units::D);
  // Naming a paper ends the own size.
  doc.new_page({.paper = "LETTER", .orientation = 'P'});
  EXPECT_DOUBLE_EQ(doc.page_width(), 612);
  doc.at_say("letter", 10, 10, Units::D);
  doc.close();
  expect_clean(path);
  auto info = run("pdfinfo -f 1 -l 3 " + quote(path));
  EXPECT_EQ(info_value(info.out, "Page    1 size"), "623.62 x 841.89 pts") << info.out;
  EXPECT_EQ(info_value(info.out, "Page    2 size"), "841.89 x 623.62 pts") << info.out;
  EXPECT_EQ(info_value(info.out, "Page    3 size"), "612 x 792 pts (letter)") << info.out;
}

TEST(Pdf, TextComesBackAsWrittenWithNoMarkerEffects) {
  ScratchDir dir;
  std::string path = dir / "names.pdf";
  // Windows-1252: e-acute, then y-acute, thorn, y-diaeresis (253..255) at the end.
  const std::string name = "O\\Brien (Jr.) Ren\xE9 \xFD\xFE\xFF";
  // Ends in byte 255 directly after a letter, to show that the last byte of a text is drawn as a
  // character and not taken as a marker.
  const std::string tail = "Hansen\xFF";
  PdfDocument doc(fixed_clock(dir.path()));
  doc.open(path);
  doc.new_page({.font_family = "Helvetica"});
  doc.at_say(name, 5, 10);
  doc.at_say(tail, 6, 10);
  // The six bytes include a carriage return and a line feed, which must come out as the octal
  // escapes \015 and \012 and not as raw line ends inside the string.
  doc.at_say(std::string("ctl\r\nx", 6), 7, 10);
  doc.close();

  std::string pdf = slurp(path);
  // The backslash and both brackets are escaped, since they have a meaning inside a PDF string;
  // the bytes above 127 go out unchanged.
  EXPECT_NE(pdf.find("(O\\\\Brien \\(Jr.\\) Ren\xE9 \xFD\xFE\xFF) Tj"), std::string::npos);
  EXPECT_NE(pdf.find("(ctl\\015\\012x) Tj"), std::string::npos);
  // No box, bar or colour for bytes that merely end a name.
  EXPECT_EQ(pdf.find(" re f"), std::string::npos);
  EXPECT_EQ(pdf.find(" rg "), std::string::npos);
  expect_clean(path);

  auto text = run("pdftotext -layout " + quote(path) + " -");
  // pdftotext writes UTF-8, so the single byte E9 comes back as the pair C3 A9.
  EXPECT_NE(text.out.find("O\\Brien (Jr.) Ren\xC3\xA9 \xC3\xBD\xC3\xBE\xC3\xBF"), std::string::npos)
      << text.out;
  EXPECT_NE(text.out.find("Hansen\xC3\xBF"), std::string::npos) << text.out;
}

TEST(Pdf, EffectsAreAskedForExplicitly) {
  ScratchDir dir;
  std::string path = dir / "effects.pdf";
  PdfDocument doc(fixed_clock(dir.path()));
  doc.open(path);
  doc.at_say("Reversed", 5, 10, Units::R, false, {.reversed = true});
  doc.at_say("Under", 6, 10, Units::R, false, {.underlined = true});
  doc.at_say("Red", 7, 10, Units::R, false, {.color = Rgb{255, 0, 0}});
  // Plain text after three effects. In PDF the Q operator brings back the graphics state saved by
  // q, font included, so a font chosen inside the pair is lost and has to be written again.
  doc.at_say("Plain", 8, 10);
  doc.close();
  std::string pdf = slurp(path);
  EXPECT_NE(pdf.find("\r\nq 0 g "), std::string::npos);
  // The box is filled in black first, then the colour turns to white for the text; drawn the other
  // way round the box would cover the letters.
  EXPECT_NE(pdf.find(" re f 1 g BT /Fo1 10 Tf "), std::string::npos);
  EXPECT_NE(pdf.find(" 0.5 re f Q"), std::string::npos);
  EXPECT_NE(pdf.find("\r\nq 1 0 0 rg BT /Fo1 10 Tf "), std::string::npos);
  // After Q the font is chosen again.
  EXPECT_NE(pdf.find("Q\r\nBT /Fo1 10 Tf "), std::string::npos);
  expect_clean(path);
  auto text = run("pdftotext -layout " + quote(path) + " -");
  for (const char* word : {"Reversed", "Under", "Red", "Plain"})
    EXPECT_NE(text.out.find(word), std::string::npos) << word;
}

// The black box of reversed text lies behind the letters, from 2 points below the
// baseline to 2 points short of the size above it, so the white letters are read on black.
TEST(Pdf, ReversedTextIsWhiteOnItsBlackBox) {
  ScratchDir dir;
  std::string path = dir / "reversed.pdf";
  PdfDocument doc(fixed_clock(dir.path()));
  doc.open(path);
  doc.set_font("Helvetica", 1, 24);
  Position at = doc.at_say("REVERSED", 10, 20, Units::R, true, {.reversed = true});
  doc.close();
  // The box as drawn: left, bottom, width, height.
  std::smatch m;
  std::string pdf = slurp(path);
  ASSERT_TRUE(
      std::regex_search(pdf, m, std::regex("q 0 g ([0-9.]+) ([0-9.]+) ([0-9.]+) ([0-9.]+) re f 1 g")));
  // The box starts 2 points below the baseline and is as high as the font size, so with 24 points
  // it ends 22 above the baseline.
  EXPECT_NEAR(std::stod(m[2]), at.y - 2, 0.01);
  EXPECT_NEAR(std::stod(m[4]), 24, 0.01);

  // Rendered: the letters show as white on black over their whole height (24-point
  // capitals are some 17 points high), not as white on the white page.
  auto words = bbox_words(path);
  ASSERT_EQ(words.size(), 1u);
  const Word& w = words[0];
  // At 72 dots an inch one pixel is one point, so the word's box from pdftotext can be used
  // directly as pixel coordinates.
  ASSERT_EQ(run("pdftoppm -r 72 -gray -singlefile " + quote(path) + " " + quote(dir / "page")).status, 0);
  std::string pgm = slurp(dir / "page.pgm");
  std::istringstream head(pgm);
  std::string magic;
  int width = 0, height = 0, max = 0;
  head >> magic >> width >> height >> max;
  ASSERT_EQ(magic, "P5");
  // The header's last number is followed by a single white-space byte, and the pixels start right
  // after it.
  const size_t pixels = static_cast<size_t>(head.tellg()) + 1;
  int lettered_rows = 0;
  for (int y = static_cast<int>(w.y_min); y <= static_cast<int>(w.y_max) && y < height; ++y) {
    // A row counts as lettered when it has both a dark and a light pixel within the word. White
    // letters on the bare page would give no dark ones. The conditional below picks which of the
    // two flags to set.
    bool dark = false, light = false;
    for (int x = static_cast<int>(w.x_min) + 1; x < static_cast<int>(w.x_max); ++x)
      (static_cast<unsigned char>(pgm[pixels + static_cast<size_t>(y * width + x)]) < 64 ? dark : light) =
          true;
    if (dark && light) ++lettered_rows;
  }
  // Less than the 17 or so rows of a capital, which leaves room for rounding and softened edges at
  // the top and bottom.
  EXPECT_GE(lettered_rows, 14);
}

TEST(Pdf, OnlyTheFacesUsedAreListed) {
  ScratchDir dir;
  std::string path = dir / "fonts.pdf";
  PdfDocument doc(fixed_clock(dir.path()));
  doc.open(path);
  for (int page = 1; page <= 3; page++) {
    doc.new_page({.font_family = "HELVETICA", .font_style = 0, .font_size = 9});
    doc.bold();
    doc.at_say("Heading", 2, 10);
    doc.normal();
    // The marker is replaced by the number of the page it stands on, so page 2 reads "Page 2 of
    // 3".
    doc.at_say("Page #pagenumber# of 3", 3, 10);
  }
  doc.set_font("courier", 3, 8);  // chosen but never drawn with
  doc.close();
  expect_clean(path);

  auto fonts = run("pdffonts " + quote(path));
  EXPECT_NE(fonts.out.find("Helvetica-Bold"), std::string::npos) << fonts.out;
  // The blank after the name tells the plain face from Helvetica-Bold.
  EXPECT_NE(fonts.out.find("Helvetica "), std::string::npos) << fonts.out;
  EXPECT_EQ(fonts.out.find("Times"), std::string::npos) << fonts.out;
  EXPECT_EQ(fonts.out.find("Courier"), std::string::npos) << fonts.out;
  std::string pdf = slurp(path);
  size_t font_objects = 0;
  for (size_t at = pdf.find("/Type /Font"); at != std::string::npos; at = pdf.find("/Type /Font", at + 1))
    font_objects++;
  // Three pages use the two faces but share one object for each, so the count does not grow with
  // the pages.
  EXPECT_EQ(font_objects, 2u);
  // Every page names both fonts in its own resources.
  for (int page = 1; page <= 3; page++) {
    auto f = run("pdffonts -f " + std::to_string(page) + " -l " + std::to_string(page) + " " + quote(path));
    EXPECT_NE(f.out.find("Helvetica-Bold"), std::string::npos) << page;
    EXPECT_NE(f.out.find("WinAnsi"), std::string::npos) << page;
  }
  auto words = bbox_words(path);
  EXPECT_NE(find_word(words, "3", 3), nullptr);
  // This is the telling check of the page number: on page 3 the fixed "of 3" would give a "3"
  // anyway, but on page 2 a "2" can come just from the marker.
  EXPECT_NE(find_word(words, "2", 2), nullptr);
}

TEST(Pdf, RightAlignedAndCentredTexts) {
  ScratchDir dir;
  std::string path = dir / "align.pdf";
  PdfDocument doc(fixed_clock(dir.path()));
  doc.open(path);
  doc.new_page({.font_family = "Times", .font_style = 0, .font_size = 12});
  // Right edge: 10 mm + 200/200 x (215.9 - 20) mm - 1 mm = 204.9 mm.
  Position r = doc.rjust("1,234.56", 5, 200);
  double width = doc.text_width("1,234.56");
  // Six digits and two signs make 3,500 thousandths, which at 12 points is 42 points.
  EXPECT_NEAR(width, 12 * (500 * 6 + 250 * 2) / 1000.0, 1e-9);  // digits 500, comma and point 250
  EXPECT_NEAR(r.x + width, 204.9 * 72 / 25.4, 1e-9);
  Position c = doc.center("Report of New Emplyees", 4, std::nullopt);
  // Without a column the text is centred on the page: half of 612 is 306.
  EXPECT_NEAR(c.x + doc.text_width("Report of New Emplyees") / 2, 306, 1e-9);
  Position m = doc.rjust("mm", 30, 100, Units::M);
  // In millimetres the column is the right edge itself, without the margin and the 1 mm taken off
  // for grid columns.
  EXPECT_NEAR(m.x + doc.text_width("mm"), 100 * 72 / 25.4, 1e-9);
  doc.close();
  expect_clean(path);
  auto words = bbox_words(path);
  const Word* amount = find_word(words, "1,234.56");
  ASSERT_NE(amount, nullptr);
  EXPECT_NEAR(amount->x_max, 204.9 * 72 / 25.4, 0.05);
}

TEST(Pdf, BoxesShadeAndBorder) {
  ScratchDir dir;
  std::string path = dir / "box.pdf";
  PdfDocument doc(fixed_clock(dir.path()));
  doc.open(path);
  // The arguments run top, left, bottom, right, line width, shade. A shade of 25 is written as
  // grey 0.75, where 1 is white, and with a line width of 0 no border is drawn.
  doc.box(10, 10, 20, 100, 0, 25);              // mm, shifted 0.5 mm right
  doc.box(72, 72, 144, 144, 0.1, 0, Units::D);  // points from the top left
  doc.at_say("after", 30, 10);
  doc.close();
  std::string pdf = slurp(path);
  // x = 10.5 mm, y = 792 - 20 mm, w = 90 mm, h = 10 mm.
  EXPECT_NE(pdf.find("\r\nq 0.75 g 29.76 735.31 255.12 28.35 re f Q"), std::string::npos) << pdf;
  // The border is four thin filled boxes lying inside the outline: the top one starts at 792 - 72
  // - 0.1 = 719.9 and the right one at 144 - 0.1 = 143.9.
  EXPECT_NE(pdf.find("\r\nq 0 g 72 719.9 72 0.1 re f 72 648 72 0.1 re f 72 648 0.1 72 re f "
                     "143.9 648 0.1 72 re f Q"),
            std::string::npos)
      << pdf;
  expect_clean(path);
}

TEST(Pdf, RepeatingHeader) {
  ScratchDir dir;
  std::string path = dir / "header.pdf";
  PdfDocument doc(fixed_clock(dir.path()));
  doc.open(path);
  // What is drawn from here to edit_off_header becomes the header, which is repeated on the new
  // pages until close_header.
  doc.edit_on_header();
  doc.set_font("Times", 1, 14);
  doc.center("Master List", 1, std::nullopt);
  doc.edit_off_header();
  doc.new_page({.font_family = "Courier", .font_style = 0, .font_size = 9});
  EXPECT_EQ(doc.font_number(), 9);  // the header's Times-Bold 14 does not stay
  EXPECT_EQ(doc.font_size(), 9);
  doc.set_font("Times", 0, 10);
  doc.at_say("one", 5, 10);
  doc.new_page();
  // The font in use before the page break is back after the header has been drawn on the new page.
  EXPECT_EQ(doc.font_number(), 1);
  doc.at_say("two", 5, 10);
  // Called while page 2 is open: that page keeps its header, and page 3 is the first without one.
  doc.close_header();
  doc.new_page();
  doc.at_say("three", 5, 10);
  doc.close();
  expect_clean(path);
  auto words = bbox_words(path);
  EXPECT_NE(find_word(words, "Master", 1), nullptr);
  EXPECT_NE(find_word(words, "Master", 2), nullptr);
  EXPECT_EQ(find_word(words, "Master", 3), nullptr);

  // The three calls in a row, as the reports make them: no header, margins as at open.
  PdfDocument plain(fixed_clock(dir.path()));
  plain.open(dir / "plain.pdf");
  plain.edit_on_header();
  plain.edit_off_header();
  plain.close_header();
  plain.new_page();
  EXPECT_EQ(plain.top_margin_rows(), 1);
  // The same place as in a document that never touched the header calls, so the three of them
  // leave the margins alone.
  EXPECT_DOUBLE_EQ(plain.at_say("x", 10, 100, Units::R, true).y, 672);
  plain.close();
}

TEST(Pdf, EmptyDocumentStillOpens) {
  ScratchDir dir;
  PdfDocument doc(fixed_clock(dir.path()));
  doc.open(dir / "empty.pdf");
  doc.new_page();
  doc.new_page();  // nothing drawn on either
  doc.close();
  expect_clean(dir / "empty.pdf");
  auto info = run("pdfinfo " + quote(dir / "empty.pdf"));
  // Asking for a new page while nothing has been drawn adds none, yet the file still has the one
  // page it needs to be valid.
  EXPECT_EQ(info_value(info.out, "Pages"), "1") << info.out;
}

TEST(Pdf, FontsDatBesideTheProgramIsRead) {
  ScratchDir dir;
  // Every width 1000 except Times-Roman 'A' (code 65) = 100.
  std::string dat;
  // The nesting of the loops is the layout of the file: family, then character code, then style,
  // each width in two bytes with the low one first. That is 3 x 224 x 4 x 2 = 5,376 bytes.
  for (int family = 0; family < 3; family++)
    for (int code = 32; code <= 255; code++)
      for (int style = 0; style < 4; style++) {
        int w = (family == 0 && code == 65 && style == 0) ? 100 : 1000;
        dat += static_cast<char>(w & 0xFF);
        dat += static_cast<char>(w >> 8);
      }
  ASSERT_EQ(dat.size(), 5376u);
  // The stream is a temporary, so the file is closed at the end of this statement, before the
  // document looks for it.
  std::ofstream(dir / "FONTS.DAT", std::ios::binary) << dat;
  PdfDocument doc(fixed_clock(dir.path()));
  doc.open(dir / "w.pdf");
  EXPECT_DOUBLE_EQ(doc.text_width("AB"), 11);  // (100 + 1000) x 10 / 1000
  doc.close();

  // A damaged file is passed over: the built-in standard widths serve.
  std::ofstream(dir / "FONTS.DAT", std::ios::binary | std::ios::trunc) << dat.substr(0, 100);
  // A new document, so that no widths from the first one can be carried over.
  PdfDocument builtin(fixed_clock(dir.path()));
  builtin.open(dir / "w.pdf");
  EXPECT_DOUBLE_EQ(builtin.text_width("AB"), 13.89);  // Times-Roman A 722, B 667
  builtin.close();
}

TEST(Pdf, FilesThatCannotBeWrittenAreErrors) {
  ScratchDir dir;
  PdfDocument doc(fixed_clock(dir.path()));
  try {
    doc.open(dir / "missing-folder/x.pdf");
    FAIL() << "no error";
  } catch (const engine::RtError& e) {
    EXPECT_EQ(e.genCode, engine::EG_CREATE);
    EXPECT_EQ(e.osCode, ENOENT);
    EXPECT_EQ(e.operation, "PDFOPEN");
  }
  EXPECT_FALSE(doc.is_open());
  // The failed open leaves the document closed, and drawing on a closed document is an error too.
  EXPECT_THROW(doc.at_say("x", 1, 1), engine::RtError);

  // A file that stops growing (here a size limit): the error reaches the caller and the
  // half-written file is gone.
  std::string path = dir / "big.pdf";
  rlimit old{};
  getrlimit(RLIMIT_FSIZE, &old);
  // Going over the file size limit raises SIGXFSZ, which by default ends the process. With the
  // signal ignored the write fails with EFBIG instead, and that is the error under test.
  auto old_handler = signal(SIGXFSZ, SIG_IGN);
  rlimit small = old;
  // Just the soft limit is lowered; the hard limit stays, so the old value can be set again
  // without special rights.
  small.rlim_cur = 4096;
  setrlimit(RLIMIT_FSIZE, &small);
  // A flag and not FAIL() inside the try: FAIL() returns from the test and would leave the limit
  // and the signal handler changed.
  bool thrown = false;
  try {
    doc.open(path);
    // 20 pages of 59 texts come to far more than 4,096 bytes. Whether the error appears while
    // drawing or at the close does not matter, as both are inside the try.
    for (int page = 0; page < 20; page++) {
      doc.new_page();
      for (int row = 1; row < 60; row++) doc.at_say("some text to fill the page", row, 10);
    }
    doc.close();
  } catch (const engine::RtError& e) {
    thrown = true;
    EXPECT_EQ(e.genCode, engine::EG_WRITE);
    EXPECT_EQ(e.osCode, EFBIG);
  }
  // Put back before the remaining checks, so that later tests can write files of normal size.
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, old_handler);
  EXPECT_TRUE(thrown);
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_FALSE(doc.is_open());
}

// Trailing zeros are dropped, a value that rounds to nothing loses its minus sign, and a million
// is written out because PDF numbers have no exponent form.
TEST(Pdf, NumbersHaveAtMostTwoDecimals) {
  struct {
    double value;
    const char* text;
  } cases[] = {{301.5, "301.5"},    {672, "672"}, {28.3464567, "28.35"}, {-0.001, "0"},
               {-12.345, "-12.35"}, {0.1, "0.1"}, {1e6, "1000000"},      {0.05, "0.05"}};
  for (auto& c : cases) EXPECT_EQ(pdf_number(c.value), c.text) << c.value;
}

// These routines take no document: they work on the one that AREPORT() returns, so the calls must
// come between PDFOPEN and PDFCLOSE.
TEST(Pdf, ProcessDocumentRoutines) {
  ScratchDir dir;
  std::string path = dir / "ABC_20240131_R25.pdf";
  PDFOPEN(path, 200);
  PDFEDITONHEADER();
  PDFEDITOFFHEADER();
  PDFCLOSEHEADER();
  PDFNEWPAGE("LETTER", "P", 6, "Times", 1, 14);
  PDFATSAY("Terminated Employees Report", 2, 40);
  PDFSETFONT("Times", 0, 12);
  EXPECT_EQ(AREPORT().last_row(), 65);
  int row = 4;
  for (int i = 0; i < 100; i++) {
    // The same sum as in new_line: with a margin of 1 and a last row of 65, row 63 still fits and
    // row 64 starts a page. Rows 4 to 63 take 60 employees, and the other 40 go on page 2.
    if (row + 1 + AREPORT().top_margin_rows() > AREPORT().last_row()) {
      PDFNEWPAGE();
      row = 4;
    }
    PDFATSAY("Employee " + std::to_string(i), row++, 1, Units::R, true);
  }
  // Rows 70 and 71 lie past the last row, but the exact flag keeps them on the current page.
  PDFRJUST("Total", 70, 200, Units::R, true);
  PDFCENTER("centre", 71, std::nullopt, Units::R, true);
  PDFBOX(10, 10, 20, 20, 0.5);
  EXPECT_GT(PDFNEWLINE(), 0);
  PDFCLOSE();
  EXPECT_FALSE(AREPORT().is_open());
  expect_clean(path);
  auto info = run("pdfinfo " + quote(path));
  EXPECT_EQ(info_value(info.out, "Pages"), "2") << info.out;
}
