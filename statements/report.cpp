#include "statements/report.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <mutex>
#include <stdexcept>

#include "engine/error.h"
#include "engine/paths.h"
#include "engine/settings.h"
#include "framework/escape.h"
#include "framework/files.h"
#include "framework/text.h"

namespace statements {

namespace {

constexpr double MM = 72.0 / 25.4;  // points per millimetre
constexpr double PX = 0.75;         // points per pixel at 96 per inch
// Room between a text box's edges and its text, and the height of the font above its
// baseline (Arial's ascent), as the desktop report designer lays texts out.
constexpr double GAP_X_MM = 0.5;
constexpr double GAP_Y_MM = 0.25;
constexpr double ASCENT = 0.905;

// ---------------------------------------------------------------------------------
// The file form.

std::string number_text(double v) {
  char buf[32];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, std::round(v * 1000) / 1000);
  return std::string(buf, end);
}

// A value in a quoted attribute or in element content: the markup characters as the
// page escaping writes them, control bytes as character references.
void escape_into(std::string& out, std::string_view s) {
  size_t run = 0;
  for (size_t i = 0; i <= s.size(); ++i) {
    if (i < s.size() && static_cast<unsigned char>(s[i]) >= 0x20) continue;
    out += framework::html_attr(s.substr(run, i - run));
    if (i < s.size()) out += "&#" + std::to_string(static_cast<unsigned char>(s[i])) + ";";
    run = i + 1;
  }
}

class Element {
 public:
  explicit Element(std::string name) : text_("<" + std::move(name)) {}
  Element& attr(std::string_view name, std::string_view value) {
    text_ += ' ';
    text_ += name;
    text_ += "=\"";
    escape_into(text_, value);
    text_ += '"';
    return *this;
  }
  Element& attr(std::string_view name, double value) { return attr(name, number_text(value)); }
  Element& attr(std::string_view name, bool value) {
    return attr(name, std::string_view(value ? "true" : "false"));
  }
  std::string closed() const { return text_ + "/>"; }
  std::string open() const { return text_ + ">"; }

 private:
  std::string text_;
};

const char* align_name(Align a) {
  return a == Align::Right ? "right" : a == Align::Center ? "center" : "left";
}

// One element of the file: its name, attributes, the text directly inside it and its
// children.
struct Node {
  std::string name;
  std::map<std::string, std::string, std::less<>> attrs;
  std::string text;
  std::vector<Node> children;
};

class Parser {
 public:
  explicit Parser(std::string_view s) : s_(s) {}

  Node document() {
    skip_misc();
    Node root = element();
    skip_misc();
    if (i_ != s_.size()) fail("text after the report element");
    return root;
  }

 private:
  [[noreturn]] void fail(const std::string& what) const {
    throw std::invalid_argument(what + " at offset " + std::to_string(i_));
  }
  bool starts(std::string_view p) const { return s_.substr(i_, p.size()) == p; }
  void skip_space() {
    while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t' || s_[i_] == '\r' || s_[i_] == '\n')) ++i_;
  }
  void skip_past(std::string_view end) {
    size_t at = s_.find(end, i_);
    if (at == std::string_view::npos) fail("unterminated markup");
    i_ = at + end.size();
  }
  // Blanks, the XML declaration and comments.
  void skip_misc() {
    for (;;) {
      skip_space();
      if (starts("<?"))
        skip_past("?>");
      else if (starts("<!--"))
        skip_past("-->");
      else
        return;
    }
  }
  std::string name() {
    size_t start = i_;
    while (i_ < s_.size() && (std::isalnum(static_cast<unsigned char>(s_[i_])) || s_[i_] == '_' ||
                              s_[i_] == '-' || s_[i_] == ':' || s_[i_] == '.'))
      ++i_;
    if (start == i_) fail("a name expected");
    return std::string(s_.substr(start, i_ - start));
  }
  std::string decoded(std::string_view raw) const {
    std::string out;
    for (size_t k = 0; k < raw.size(); ++k) {
      if (raw[k] != '&') {
        out += raw[k];
        continue;
      }
      size_t semi = raw.find(';', k);
      if (semi == std::string_view::npos) fail("an unterminated character reference");
      std::string_view ref = raw.substr(k + 1, semi - k - 1);
      if (ref == "amp")
        out += '&';
      else if (ref == "lt")
        out += '<';
      else if (ref == "gt")
        out += '>';
      else if (ref == "quot")
        out += '"';
      else if (ref == "apos")
        out += '\'';
      else if (ref.size() > 1 && ref[0] == '#') {
        int code = 0;
        bool hex = ref[1] == 'x' || ref[1] == 'X';
        std::string_view digits = ref.substr(hex ? 2 : 1);
        auto [p, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), code, hex ? 16 : 10);
        if (ec != std::errc() || p != digits.data() + digits.size() || code < 0 || code > 255)
          fail("a character reference outside Windows-1252");
        out += static_cast<char>(code);
      } else {
        fail("an unknown entity &" + std::string(ref) + ";");
      }
      k = semi;
    }
    return out;
  }
  Node element(int depth = 0) {
    // A report, its page and the page's objects: anything nested far deeper is no
    // template.
    if (depth > 8) fail("elements nested too deeply");
    if (!starts("<")) fail("an element expected");
    ++i_;
    Node n;
    n.name = name();
    for (;;) {
      skip_space();
      if (starts("/>")) {
        i_ += 2;
        return n;
      }
      if (starts(">")) {
        ++i_;
        break;
      }
      std::string a = name();
      skip_space();
      if (!starts("=")) fail("'=' expected after " + a);
      ++i_;
      skip_space();
      if (i_ >= s_.size() || (s_[i_] != '"' && s_[i_] != '\'')) fail("a quoted value expected for " + a);
      char q = s_[i_++];
      size_t end = s_.find(q, i_);
      if (end == std::string_view::npos) fail("an unterminated value of " + a);
      n.attrs[a] = decoded(s_.substr(i_, end - i_));
      i_ = end + 1;
    }
    for (;;) {
      size_t lt = s_.find('<', i_);
      if (lt == std::string_view::npos) fail("the end of " + n.name + " is missing");
      n.text += decoded(s_.substr(i_, lt - i_));
      i_ = lt;
      if (starts("<!--")) {
        skip_past("-->");
      } else if (starts("</")) {
        i_ += 2;
        if (name() != n.name) fail("mismatched end of " + n.name);
        skip_space();
        if (!starts(">")) fail("'>' expected");
        ++i_;
        return n;
      } else {
        n.children.push_back(element(depth + 1));
      }
    }
  }

  std::string_view s_;
  size_t i_ = 0;
};

std::string attr(const Node& n, std::string_view key, std::string_view fallback = {}) {
  auto it = n.attrs.find(key);
  return it == n.attrs.end() ? std::string(fallback) : it->second;
}

double number_attr(const Node& n, std::string_view key, double fallback = 0) {
  auto it = n.attrs.find(key);
  if (it == n.attrs.end()) return fallback;
  const std::string& v = it->second;
  double d = 0;
  auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), d);
  // Millimetres, pixels and points: anything beyond a million is no measure of a page.
  if (ec != std::errc() || p != v.data() + v.size() || !(std::abs(d) <= 1e6))
    throw std::invalid_argument("attribute " + std::string(key) + " of " + n.name + " is not a number: " + v);
  return d;
}

bool bool_attr(const Node& n, std::string_view key, bool fallback) {
  auto it = n.attrs.find(key);
  if (it == n.attrs.end()) return fallback;
  if (it->second == "true") return true;
  if (it->second == "false") return false;
  throw std::invalid_argument("attribute " + std::string(key) + " of " + n.name + " is not true or false");
}

template <class T>
void read_box(const Node& n, T& o) {
  o.name = attr(n, "name");
  o.left = number_attr(n, "left");
  o.top = number_attr(n, "top");
  o.width = number_attr(n, "width");
  o.height = number_attr(n, "height");
}

template <class T>
Element& write_box(Element& e, const T& o) {
  if (!o.name.empty()) e.attr("name", o.name);
  return e.attr("left", o.left).attr("top", o.top).attr("width", o.width).attr("height", o.height);
}

// ---------------------------------------------------------------------------------
// Drawing.

const char* pdf_family(std::string_view font) {
  if (framework::icontains(font, "courier")) return "Courier";
  if (framework::icontains(font, "times")) return "Times";
  return "Helvetica";
}

// The part of `text` that fits `width` points in the document's current font: the
// first characters for a left-aligned text, the last for a right-aligned one, the
// middle for a centred one.
std::string fit(const docout::PdfDocument& doc, std::string text, double width, Align align) {
  double total = doc.text_width(text);
  if (total <= width) return text;
  auto w = [&doc](char c) { return doc.text_width(std::string_view(&c, 1)); };
  size_t first = 0, last = text.size();
  bool dropEnd = true;
  while (first < last && total > width) {
    if (align == Align::Left || (align == Align::Center && dropEnd))
      total -= w(text[--last]);
    else
      total -= w(text[first++]);
    dropEnd = !dropEnd;
  }
  return text.substr(first, last - first);
}

std::mutex& builtin_mutex() {
  static std::mutex m;
  return m;
}

std::map<std::string, BuiltinTemplate>& builtins() {
  static std::map<std::string, BuiltinTemplate> m;
  return m;
}

BuiltinTemplate* find_builtin(const std::string& routine) {
  std::lock_guard lock(builtin_mutex());
  auto it = builtins().find(routine);
  return it == builtins().end() ? nullptr : &it->second;
}

}  // namespace

// ---------------------------------------------------------------------------------

std::string write_template(const ReportTemplate& t) {
  std::string out = "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\r\n";
  out += Element("report").attr("version", t.version).attr("showprogress", t.show_progress).open() + "\r\n";
  out += "  <script>";
  escape_into(out, t.script);
  out += "</script>\r\n";
  for (const std::string& d : t.datasets) out += "  " + Element("dataset").attr("name", d).closed() + "\r\n";
  out += "  " +
         Element("page")
             .attr("name", t.page_name)
             .attr("width", t.page_width)
             .attr("height", t.page_height)
             .attr("marginleft", t.margin_left)
             .attr("margintop", t.margin_top)
             .attr("marginright", t.margin_right)
             .attr("marginbottom", t.margin_bottom)
             .attr("font", t.page_font)
             .open() +
         "\r\n";
  for (const ReportObject& o : t.objects) {
    Element e("");
    if (const auto* x = std::get_if<TextObject>(&o)) {
      e = Element("text");
      write_box(e, *x).attr("font", x->font).attr("size", x->size).attr("bold", x->bold);
      e.attr("align", std::string_view(align_name(x->align)));
      if (!x->format.empty()) e.attr("format", x->format);
      e.attr("clip", x->clip);
      if (x->field.empty())
        e.attr("value", x->text);
      else
        e.attr("data", x->dataset + "." + x->field);
    } else if (const auto* r = std::get_if<RectObject>(&o)) {
      e = Element("rect");
      write_box(e, *r).attr("line", r->line);
    } else {
      const auto& l = std::get<LineObject>(o);
      e = Element("line");
      write_box(e, l).attr("line", l.line);
    }
    out += "    " + e.closed() + "\r\n";
  }
  out += "  </page>\r\n</report>\r\n";
  return out;
}

ReportTemplate parse_template(std::string_view text) {
  Node root = Parser(text).document();
  if (root.name != "report") throw std::invalid_argument("not a report template");
  ReportTemplate t;
  t.version = attr(root, "version");
  t.show_progress = bool_attr(root, "showprogress", false);
  bool page = false;
  for (const Node& n : root.children) {
    if (n.name == "script") {
      t.script = n.text;
    } else if (n.name == "dataset") {
      t.datasets.push_back(attr(n, "name"));
    } else if (n.name == "page") {
      if (page) throw std::invalid_argument("a report of more than one page");
      page = true;
      t.page_name = attr(n, "name", "Page1");
      t.page_width = number_attr(n, "width", 210);
      t.page_height = number_attr(n, "height", 297);
      t.margin_left = number_attr(n, "marginleft");
      t.margin_top = number_attr(n, "margintop");
      t.margin_right = number_attr(n, "marginright");
      t.margin_bottom = number_attr(n, "marginbottom");
      t.page_font = attr(n, "font", "Courier New");
      for (const Node& c : n.children) {
        if (c.name == "text") {
          TextObject x;
          read_box(c, x);
          x.font = attr(c, "font", "Arial");
          x.size = number_attr(c, "size", 10);
          x.bold = bool_attr(c, "bold", false);
          std::string a = attr(c, "align", "left");
          if (a == "left")
            x.align = Align::Left;
          else if (a == "right")
            x.align = Align::Right;
          else if (a == "center")
            x.align = Align::Center;
          else
            throw std::invalid_argument("unknown alignment " + a);
          x.format = attr(c, "format");
          x.clip = bool_attr(c, "clip", true);
          std::string data = attr(c, "data");
          if (data.empty()) {
            x.text = attr(c, "value");
          } else {
            size_t dot = data.find('.');
            if (dot == std::string::npos || dot == 0 || dot + 1 == data.size())
              throw std::invalid_argument("data binding is not DATASET.FIELD: " + data);
            x.dataset = data.substr(0, dot);
            x.field = data.substr(dot + 1);
          }
          t.objects.emplace_back(std::move(x));
        } else if (c.name == "rect") {
          RectObject r;
          read_box(c, r);
          r.line = number_attr(c, "line", 0.75);
          t.objects.emplace_back(std::move(r));
        } else if (c.name == "line") {
          LineObject l;
          read_box(c, l);
          l.line = number_attr(c, "line", 0.75);
          t.objects.emplace_back(std::move(l));
        } else {
          throw std::invalid_argument("unknown object " + c.name);
        }
      }
    } else {
      throw std::invalid_argument("unknown element " + n.name);
    }
  }
  if (!page) throw std::invalid_argument("a report without a page");
  return t;
}

std::string TableDataSet::field(std::string_view name) const {
  int i = table_.field_index(name);
  if (i < 0) return {};
  return std::string(table_.raw(static_cast<size_t>(i)));
}

std::string MapDataSet::field(std::string_view name) const {
  auto it = values.find(framework::ascii_upper(name));
  return it == values.end() ? std::string() : it->second;
}

std::optional<std::string> format_number(std::string_view text, std::string_view format) {
  // "%<w>.<d>n" or "%<w>.<d>f"
  if (format.size() < 5 || format[0] != '%') return std::nullopt;
  char kind = format.back();
  if (kind != 'n' && kind != 'f') return std::nullopt;
  std::string_view spec = format.substr(1, format.size() - 2);
  size_t dot = spec.find('.');
  if (dot == std::string_view::npos) return std::nullopt;
  int width = 0, decimals = 0;
  auto [p1, e1] = std::from_chars(spec.data(), spec.data() + dot, width);
  auto [p2, e2] = std::from_chars(spec.data() + dot + 1, spec.data() + spec.size(), decimals);
  if (e1 != std::errc() || p1 != spec.data() + dot || e2 != std::errc() || p2 != spec.data() + spec.size() ||
      decimals > 18 || width > 100)
    return std::nullopt;
  auto value = engine::Decimal::parse(text);
  if (!value) return std::nullopt;
  std::string digits = value->to_fixed(decimals);
  bool negative = !digits.empty() && digits[0] == '-';
  if (negative) digits.erase(0, 1);
  if (kind == 'n') {
    size_t point = digits.find('.');
    size_t intLen = point == std::string::npos ? digits.size() : point;
    std::string grouped;
    for (size_t i = 0; i < intLen; ++i) {
      if (i > 0 && (intLen - i) % 3 == 0) grouped += ',';
      grouped += digits[i];
    }
    digits = grouped + digits.substr(intLen);
  }
  if (negative) digits.insert(0, "-");
  return framework::padl(digits, std::max<size_t>(digits.size(), static_cast<size_t>(width)));
}

std::string Report::property(std::string_view name) const {
  auto it = properties_.find(name);
  return it == properties_.end() ? std::string() : it->second;
}

void Report::bind(std::string_view name, const DataSet* data) {
  std::string key = framework::ascii_upper(name);
  if (data)
    bound_[key] = data;
  else
    bound_.erase(key);
}

std::string Report::shown_text(const TextObject& t) const {
  std::string text;
  if (t.field.empty()) {
    text = t.text;
  } else {
    auto it = bound_.find(framework::ascii_upper(t.dataset));
    if (it != bound_.end()) text = it->second->field(t.field);
  }
  if (!t.format.empty())
    if (auto f = format_number(text, t.format)) text = *f;
  return text;
}

void Report::export_pdf(const std::string& path, docout::PdfDocument::Options options) const {
  const ReportTemplate& t = template_;
  docout::PdfDocument doc(std::move(options));
  doc.open(path);
  docout::PageSetup page;
  page.size_pt = std::pair{t.page_width * MM, t.page_height * MM};
  page.orientation = 'P';
  doc.new_page(page);
  // Objects stand at their places on the paper; the margins only bound the printable
  // area, which nothing here asks about.
  for (const ReportObject& o : t.objects) {
    if (const auto* x = std::get_if<TextObject>(&o)) {
      std::string text = shown_text(*x);
      if (x->align != Align::Left) text = std::string(framework::trim_right(text));
      if (framework::trim(text).empty()) continue;
      double size = x->size * PX;
      doc.set_font(pdf_family(x->font), x->bold ? 1 : 0, size);
      double inner = (x->width - 2 * GAP_X_MM) * MM;
      if (x->clip) text = fit(doc, std::move(text), inner, x->align);
      if (framework::trim(text).empty()) continue;
      double baseline = (x->top + GAP_Y_MM) * MM + ASCENT * size;
      switch (x->align) {
        case Align::Left:
          doc.at_say(text, baseline, (x->left + GAP_X_MM) * MM, docout::Units::D);
          break;
        case Align::Right:
          doc.rjust(text, baseline, (x->left + x->width - GAP_X_MM) * MM, docout::Units::D);
          break;
        case Align::Center:
          doc.center(text, baseline, (x->left + x->width / 2) * MM, docout::Units::D);
          break;
      }
    } else if (const auto* r = std::get_if<RectObject>(&o)) {
      doc.box(r->top * MM, r->left * MM, (r->top + r->height) * MM, (r->left + r->width) * MM, r->line, 0,
              docout::Units::D);
    } else {
      const auto& l = std::get<LineObject>(o);
      double half = l.line / 2;
      double top = l.top * MM, left = l.left * MM;
      if (l.height == 0)
        doc.box(top - half, left, top + half, left + l.width * MM, 0, 100, docout::Units::D);
      else
        doc.box(top, left - half, top + l.height * MM, left + half, 0, 100, docout::Units::D);
    }
  }
  doc.close();
}

void register_builtin_template(const std::string& routine, BuiltinTemplate make) {
  std::lock_guard lock(builtin_mutex());
  builtins()[framework::ascii_upper(routine)] = std::move(make);
}

std::optional<std::string> FR3_LOAD(Report& report, std::string_view name) {
  std::string given(framework::trim(name));
  std::string upper = framework::ascii_upper(given);
  std::string stem = upper.size() > 4 ? upper.substr(0, upper.size() - 4) : std::string();
  std::string text;
  std::string shown;  // the name messages give
  if (BuiltinTemplate* make = find_builtin("FR3_MEM_" + stem)) {
    text = (*make)();
    shown = stem;
    if (text.empty()) return "FR3 not registred: " + stem;
  } else {
    engine::Settings here;
    std::optional<std::string> path;
    try {
      path = engine::find_existing(here, given);
    } catch (const engine::RtError&) {
      path.reset();
    }
    std::optional<std::string> content;
    if (path) content = framework::read_whole_file(*path, 4 << 20);
    if (!content) return "FR3 not found: " + upper;
    text = std::move(*content);
    shown = upper;
  }
  try {
    report.load(parse_template(text));
  } catch (const std::invalid_argument& e) {
    return "FR3 cannot be read: " + shown + " (" + e.what() + ")";
  }
  return std::nullopt;
}

}  // namespace statements
