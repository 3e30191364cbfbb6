/*
 * Turns page text into rows of cells with regular expressions instead of a full HTML parser.
 * EXTRACTTABLEDATA mends the page with normalise, cuts it into segments and hands each to
 * read_segment, which finds rows and cells and has read_cell take the attributes and cell_text the
 * words. Entities are decoded as the very last step on a cell, so escaped data is never mistaken
 * for a tag. ISDOLLARAMOUNT stands apart and judges a single text.
 */
#include "docout/html_tables.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>

#include "docout/cp1252.h"
#include "docout/regex.h"
#include "framework/output.h"

namespace docout {

namespace {

// The page conventions, compiled once per process.
struct Patterns {
  // Mending and filler texts.
  Regex br_clear{R"(<BR CLEAR=all>)"};
  Regex td_tr{R"(</TD><TR>)"};
  // Leaves the tag open on purpose, so the attributes that follow <TD survive the replacement.
  Regex tr_td{R"(</TR><TD)"};
  Regex filler_dots{R"(    \.     )"};
  Regex filler_white{R"(<FONT COLOR="white">\.</FONT>)"};
  Regex filler_grey{R"(<FONT COLOR="lightgrey">\.</FONT>)"};
  Regex colspan_blanks{R"(COLSPAN = )"};
  Regex detail_page{R"(DETAIL QTD and YTD Earnings)"};
  Regex class_main{R"(CLASS="main")"};
  // Segments.
  Regex table_open{R"(<table\b)"};
  Regex table_end{R"(<table\b|<style\b|</table\s*>)"};
  Regex input{R"(<input\b)"};
  // Elements.
  Regex th{R"(<th\b([^>]*)>(.*?)(?=</th\s*>|<th\b|</?tr\b|</table\s*>))"};
  // A row without </TR> ends at the next <TR or at </TABLE>, neither of which is consumed, so the
  // next search can still find it.
  Regex tr{R"(<tr\b([^>]*)>(.*?)(?:</tr\s*>|(?=<tr\b)|(?=</table\s*>)))"};
  // The end of the text also closes a cell, because the content is cut off before </TR> when it
  // gets here.
  Regex td{R"(<td\b([^>]*)>(.*?)(?=</td\s*>|<td\b|\z))"};
  // Attributes and content marks.
  Regex colspan{R"(colspan\s*=\s*["']?(\d+))"};
  Regex width_pct{R"(width\s*=\s*["']?(\d+)\s*%)"};
  Regex bgcolor{R"(bgcolor\s*=\s*["']?([^"'\s>]+))"};
  // The lookbehind keeps the "color" inside "bgcolor" from being read as a text colour.
  Regex color{R"((?<![a-z])color\s*=\s*["']?([^"'\s>]+))"};
  Regex bold{R"(<b\b)"};
  Regex hr{R"(<hr\b)"};
  Regex text_tags{R"(</?b>|</?h2>|<h2 align=(?:left|center|right)>)"};
  Regex font_open{R"(<font\b[^>]*>)"};
  Regex font_close{R"(</font\s*>)"};
  Regex title_class{R"(TitleText)"};
  Regex company_class{R"(CompanyText)"};
  Regex center_word{R"(center)"};
  Regex right_word{R"(right)"};
  Regex amount{R"(\$?[0-9]{1,3}(?:,[0-9]{3})*(?:\.[0-9]{2})?)", true};
};

// Built on the first call and shared from then on, as compiling the expressions for each page
// would be wasted work.
const Patterns& patterns() {
  static const Patterns p;
  return p;
}

std::string_view trim(std::string_view s) {
  size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string_view::npos) return {};
  size_t e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

// Digits too large for an int leave the result at 0, which read_cell turns into a span of 1 or no
// width.
int number_of(std::string_view digits) {
  int n = 0;
  std::from_chars(digits.data(), digits.data() + digits.size(), n);
  return n;
}

std::string normalise(std::string_view page) {
  const Patterns& p = patterns();
  std::string html = p.br_clear.replace_all(page, "");
  html = p.td_tr.replace_all(html, "</TD></TR><TR>");
  html = p.tr_td.replace_all(html, "</TR><TR><TD");
  html = p.filler_dots.replace_all(html, "");
  // Filler dots must go while their font tags are still there; afterwards a lone "." would look
  // like cell text.
  html = p.filler_white.replace_all(html, "");
  html = p.filler_grey.replace_all(html, "");
  html = p.colspan_blanks.replace_all(html, "COLSPAN=");
  // On this page the class stands for a background, so it's rewritten as the attribute read_cell
  // looks for.
  if (p.detail_page.search(html)) html = p.class_main.replace_all(html, R"(BGCOLOR="darkgray")");
  return html;
}

std::string cell_text(std::string_view content) {
  const Patterns& p = patterns();
  // The order counts: tags are removed first, then the blanks at the ends, and entities last.
  // Decoding earlier would turn "&lt;b&gt;" in the data into a tag and lose it.
  std::string text = p.text_tags.replace_all(content, "");
  if (auto first = p.font_open.find(text); first.found) {
    // The first font tag goes wherever it occurs again; other font tags stay.
    std::string tag = text.substr(first.begin, first.end - first.begin);
    std::string kept;
    for (size_t at = 0;;) {
      size_t next = text.find(tag, at);
      if (next == std::string::npos) {
        kept.append(text, at);
        break;
      }
      kept.append(text, at, next - at);
      at = next + tag.size();
    }
    text = std::move(kept);
  }
  text = p.font_close.replace_all(text, "");
  return decode_entities(trim(text));
}

HtmlCell read_cell(std::string_view attrs, std::string_view content, std::string_view row_bg) {
  const Patterns& p = patterns();
  HtmlCell cell;
  cell.bold = p.bold.search(content);
  cell.rule = p.hr.search(content);
  if (auto m = p.colspan.find(attrs); m.found) cell.colspan = std::max(1, number_of(m.group(1)));
  // "center" is looked for before "right" anywhere in the attributes, and the title and company
  // classes below override both.
  if (p.center_word.search(attrs))
    cell.align = "center";
  else if (p.right_word.search(attrs))
    cell.align = "right";
  // Seven pixels for each percent: a width of 20% becomes 140.
  if (auto m = p.width_pct.find(attrs); m.found) cell.width_px = number_of(m.group(1)) * 7;
  if (p.title_class.search(attrs)) {
    cell.title = true;
    cell.align = "center";
  } else if (p.company_class.search(attrs)) {
    cell.company = true;
    cell.align = "center";
  }
  // Text colour is read from the content, where the font tag stands, and background from the
  // cell's own attributes.
  if (auto m = p.color.find(content); m.found) cell.color = m.group(1);
  if (auto m = p.bgcolor.find(attrs); m.found)
    cell.bgcolor = m.group(1);
  else
    cell.bgcolor = row_bg;
  if (!cell.rule) cell.text = cell_text(content);
  return cell;
}

HtmlTable read_segment(std::string_view segment) {
  const Patterns& p = patterns();
  HtmlTable table;
  HtmlRow header;
  // Header cells from anywhere in the segment are gathered into one row, which comes before all
  // data rows.
  p.th.for_each(segment, [&](const Regex::Match& m) {
    HtmlCell cell = read_cell(m.group(1), m.group(2), {});
    cell.bold = true;
    cell.header = true;
    header.push_back(std::move(cell));
  });
  if (!header.empty()) table.push_back(std::move(header));

  p.tr.for_each(segment, [&](const Regex::Match& m) {
    std::string_view attrs = m.group(1), content = m.group(2);
    std::string row_bg;
    if (auto bg = p.bgcolor.find(attrs); bg.found) row_bg = bg.group(1);
    HtmlRow row;
    p.td.for_each(content,
                  [&](const Regex::Match& c) { row.push_back(read_cell(c.group(1), c.group(2), row_bg)); });
    // A row of header cells only is the header row above.
    if (row.empty() && p.th.search(content)) return;
    // A row with no cells of either kind is kept as an empty row.
    table.push_back(std::move(row));
  });
  return table;
}

}  // namespace

std::vector<HtmlTable> EXTRACTTABLEDATA(std::string_view page) {
  const Patterns& p = patterns();
  std::string html = normalise(page);
  std::vector<HtmlTable> tables;
  std::string segment;
  for (Regex::Match open = p.table_open.find(html); open.found;) {
    // The search starts after the opening tag, or that tag would end its own segment.
    Regex::Match end = p.table_end.find(html, open.end);
    size_t stop = end.found ? end.begin : html.size();
    std::string_view piece = std::string_view(html).substr(open.begin, stop - open.begin);
    if (!p.input.search(piece)) {
      segment.assign(piece);
      // Gives a last row without </TR> the end mark its pattern needs.
      segment += "</table>";
      HtmlTable table = read_segment(segment);
      if (!table.empty()) tables.push_back(std::move(table));
    }
    // Goes on from the end mark itself, because a nested <TABLE that closed this segment opens the
    // next one. What the outer table holds after the nested one belongs to no segment.
    open = p.table_open.find(html, end.found ? end.begin : html.size());
  }
  return tables;
}

bool ISDOLLARAMOUNT(std::string_view text, double& number) {
  if (text.empty()) return false;
  Regex::Match m = patterns().amount.find(text);
  // The match must cover the whole text: "$1,234.50" gives 1234.5, while "1234" fails because only
  // "123" matches. `number` is left alone on failure.
  if (!m.found || m.begin != 0 || m.end != text.size()) return false;
  std::string digits;
  for (char c : text)
    if (c != '$' && c != ',') digits += c;
  double value = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (ec != std::errc() || end != digits.data() + digits.size()) {
    framework::DEBUGSTRING("error to convert to number: " + std::string(text));
    return false;
  }
  number = value;
  return true;
}

std::string decode_entities(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); i++) {
    char c = text[i];
    size_t semi = c == '&' ? text.find(';', i + 1) : std::string_view::npos;
    // An "&" with no ";" within ten characters is plain text.
    if (semi == std::string_view::npos || semi - i > 10) {
      out += c;
      continue;
    }
    std::string_view name = text.substr(i + 1, semi - i - 1);
    long cp = -1;
    if (name == "amp")
      cp = '&';
    else if (name == "lt")
      cp = '<';
    else if (name == "gt")
      cp = '>';
    else if (name == "quot")
      cp = '"';
    else if (name == "apos")
      cp = '\'';
    else if (name == "nbsp")
      cp = 0xA0;
    else if (name.size() >= 2 && name[0] == '#') {
      bool hex = name[1] == 'x' || name[1] == 'X';
      std::string_view digits = name.substr(hex ? 2 : 1);
      long v = 0;
      auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v, hex ? 16 : 10);
      // The digits must fill the whole entity: "&#x41;" gives "A", "&#4z;" stays as written.
      if (!digits.empty() && ec == std::errc() && end == digits.data() + digits.size()) cp = v;
    }
    if (cp < 0) {
      // Just the "&" is copied; the rest follows as ordinary characters in the next rounds.
      out += c;
      continue;
    }
    int byte = cp <= 0x10FFFF ? cp1252_from_code_point(static_cast<char32_t>(cp)) : -1;
    out += byte >= 0 ? static_cast<char>(byte) : '?';
    // Goes past the entity, so its result is not decoded again: "&amp;lt;" becomes "&lt;".
    i = semi;
  }
  return out;
}

}  // namespace docout
