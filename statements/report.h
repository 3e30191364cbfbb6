// A small report engine for pages whose every object stands at a fixed place: texts,
// rectangles and rules on one page, filled from a data set and written as PDF through
// the document writer (docout/pdf.h).
//
//   statements::Report report;
//   if (auto problem = statements::FR3_LOAD(report, templatePath)) ... show *problem ...
//   statements::TableDataSet stub(workTable);        // the current record
//   report.bind("STUB", &stub);
//   report.export_pdf(pdfPath);                      // one page per call
//
// A template (ReportTemplate) is plain data: the page's size in millimetres and its
// objects, each with its position and size in millimetres from the page's top left.
// A text object shows either its fixed text or one field of a bound data set, in a font
// (Arial, Courier New or Times New Roman, mapped to the PDF base fonts Helvetica,
// Courier and Times; sizes in pixels at 96 per inch), aligned left, right or centred in
// its box, optionally through a number format, and clipped to its box: characters that
// do not fit the box's width are not drawn at all, so what a reader of the PDF extracts
// is what is seen. A right- or centre-aligned text is aligned on its last non-blank
// character.
//
// Number formats (applied only to a text that reads as a number; any other text is shown
// as it is): "%<w>.<d>n" with thousands separators, "%<w>.<d>f" without; d decimals,
// at least w characters.
//
// Templates are stored in a file of this engine's own XML form (write_template() and
// parse_template() are its writer and reader): a <report> element holding <dataset>
// elements and one <page> whose <text>, <rect> and <line> elements carry their
// properties as attributes. Text is Windows-1252.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "docout/pdf.h"
#include "engine/table.h"

namespace statements {

enum class Align { Left, Right, Center };

struct TextObject {
  std::string name;
  double left = 0, top = 0, width = 0, height = 0;  // mm
  std::string font = "Arial";
  double size = 10;  // pixels at 96 per inch
  bool bold = false;
  Align align = Align::Left;
  std::string format;  // "" none
  bool clip = true;
  std::string text;     // a fixed text (used when `field` is empty)
  std::string dataset;  // with `field`: the text is that field of that data set
  std::string field;
};

struct RectObject {
  std::string name;
  double left = 0, top = 0, width = 0, height = 0;  // mm
  double line = 0.75;                               // points
};

// A horizontal rule (height 0) or a vertical one (width 0).
struct LineObject {
  std::string name;
  double left = 0, top = 0, width = 0, height = 0;  // mm
  double line = 0.75;                               // points
};

using ReportObject = std::variant<TextObject, RectObject, LineObject>;

struct ReportTemplate {
  std::string version;
  std::string script;
  bool show_progress = false;
  std::vector<std::string> datasets;
  std::string page_name = "Page1";
  double page_width = 210, page_height = 297;                                   // mm
  double margin_left = 0, margin_top = 0, margin_right = 0, margin_bottom = 0;  // mm
  std::string page_font = "Courier New";
  std::vector<ReportObject> objects;
};

// The template as this engine's file holds it, and back. parse_template() throws
// std::invalid_argument naming what it cannot read.
std::string write_template(const ReportTemplate& t);
ReportTemplate parse_template(std::string_view text);

// The fields of one record that a report shows.
class DataSet {
 public:
  virtual ~DataSet() = default;
  // The field's text as stored; "" for a field the record does not have.
  virtual std::string field(std::string_view name) const = 0;
};

// The current record of an open table.
class TableDataSet : public DataSet {
 public:
  explicit TableDataSet(const engine::Table& table) : table_(table) {}
  std::string field(std::string_view name) const override;

 private:
  const engine::Table& table_;
};

// Texts by field name (upper case).
class MapDataSet : public DataSet {
 public:
  std::map<std::string, std::string, std::less<>> values;
  std::string field(std::string_view name) const override;
};

// A number text through a format of the forms above; nullopt when the format is not
// one of them or the text is not a number.
std::optional<std::string> format_number(std::string_view text, std::string_view format);

class Report {
 public:
  void load(ReportTemplate t) { template_ = std::move(t); }
  const ReportTemplate& report_template() const { return template_; }

  // Properties of the caller's report manager that decide how a preview or a print
  // dialog would behave; a PDF export has neither, so they are kept and nothing more.
  void set_property(std::string_view name, std::string_view value) { properties_[std::string(name)] = value; }
  std::string property(std::string_view name) const;

  // Binds a data set under a name of the template's data sets (any name is accepted;
  // a text bound to a name nothing is bound to shows nothing).
  void bind(std::string_view name, const DataSet* data);
  void clear_datasets() { bound_.clear(); }

  // Prepares the page from the bound data and writes it as a one-page PDF (replacing
  // the file). Throws engine::RtError when the file cannot be written; no file is left.
  void export_pdf(const std::string& path, docout::PdfDocument::Options options = {}) const;

  // The text an object shows with the current data: bound, formatted, not yet clipped.
  std::string shown_text(const TextObject& t) const;

 private:
  ReportTemplate template_;
  std::map<std::string, std::string, std::less<>> properties_;
  std::map<std::string, const DataSet*, std::less<>> bound_;
};

// Built-in templates: a routine per name ("FR3_MEM_WAGELEAF_VELNOR1"), returning the
// template's file text ("" when it has none).
using BuiltinTemplate = std::function<std::string()>;
void register_builtin_template(const std::string& routine, BuiltinTemplate make);

// Loads a template into `report` by name: the name trimmed and upper-cased; a built-in
// template registered as "FR3_MEM_" and that name without its last four characters
// (the extension) is taken from that routine, else the file of that name is read.
// Returns nullopt when the template was loaded, else the message to show before the
// request ends: "FR3 not registred: <NAME>" for a built-in that gives no text, "FR3 not
// found: <NAME.FR3>" for a missing file, and a message naming the file for one that
// cannot be read as a template.
std::optional<std::string> FR3_LOAD(Report& report, std::string_view name);

}  // namespace statements
