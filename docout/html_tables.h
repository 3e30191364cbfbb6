// Reading the report tables back out of a captured report page.
//
// The report pages follow fixed HTML conventions (title and company classes, bold tags,
// background colours, rule lines, column spans, alignment words); the workbook export
// turns them into sheet rows and cells. Data values in the pages are escaped, so the cell
// texts are decoded here.
//
// How a page is read:
//   1. Known sloppy spots are mended ("</TD><TR>", "</TR><TD"), filler texts dropped.
//   2. Each <TABLE ...> starts a segment that ends before the next <TABLE, <STYLE or
//      </TABLE>; a segment holding an <INPUT (the button and form tables) is dropped.
//   3. The <TH> cells of a segment make its first row (bold, header mark).
//   4. Each <TR> is a row, each <TD> in it a cell up to the next </TD> or <TD.
// Case is ignored everywhere.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace docout {

struct HtmlCell {
  std::string text;  // Windows-1252, tags of the conventions removed, entities decoded
  bool bold = false;
  bool rule = false;  // the cell holds a horizontal rule (its text is empty)
  int colspan = 1;
  std::string align = "left";  // "left", "center" or "right"
  int width_px = 0;            // 0: no width given
  std::string color;           // text colour as written ("brown", "#B40404"), or empty
  std::string bgcolor;         // the cell's or else the row's background colour
  bool header = false, title = false, company = false;
};

using HtmlRow = std::vector<HtmlCell>;
using HtmlTable = std::vector<HtmlRow>;

// The tables of a page, in page order; tables without rows are left out.
std::vector<HtmlTable> EXTRACTTABLEDATA(std::string_view html);

// True when the text is a money amount: an optional "$", one to three digits, groups of
// a comma and three digits, optionally a point and two digits. `number` gets its value.
bool ISDOLLARAMOUNT(std::string_view text, double& number);

// The character entities of escaped page text (&amp; &lt; &gt; &quot; &#39; &apos;
// &nbsp; and numeric ones) back to Windows-1252; a character the code page lacks becomes
// "?", and an unknown entity stays as written.
std::string decode_entities(std::string_view text);

}  // namespace docout
