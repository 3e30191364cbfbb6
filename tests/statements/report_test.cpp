// The report layer: its file form, loading by name, number formats, and the PDF it
// writes, read back with qpdf and poppler.
#include "statements/report.h"

#include <gtest/gtest.h>

#include <fstream>

#include "engine/error.h"
#include "framework/text.h"
#include "statements/stub_template.h"
#include "statements/stub_values.h"
#include "tests/docout/tools.h"

namespace statements {
namespace {

using docout_test::bbox_words;
using docout_test::find_word;
using docout_test::quote;
using docout_test::run;
using docout_test::ScratchDir;
using docout_test::Word;

// PDF lengths are in points, 72 to the inch, and templates are in millimetres, so this factor
// converts between them: a 220 mm page is 220 * 72 / 25.4 = 623.62 points wide.
constexpr double MM = 72.0 / 25.4;

// Binary mode keeps the bytes as given. The stream is a temporary that closes at the end of the
// statement, so the text is in the file before a test loads it.
void write_file(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Asks for both a zero exit status and the success sentence of qpdf. Both are EXPECT checks, so a
// test goes on to its own checks after a failure here, with the tool's output in the log.
void expect_clean(const std::string& path) {
  auto check = run("qpdf --check " + quote(path));
  EXPECT_EQ(check.status, 0) << check.out;
  EXPECT_NE(check.out.find("No syntax or stream encoding errors found"), std::string::npos) << check.out;
}

TEST(ReportTemplate, TheStubTemplateHoldsItsObjectsAndSurvivesItsFile) {
  const ReportTemplate& t = stub_template();
  EXPECT_EQ(t.version, "4.12.1");
  EXPECT_EQ(t.datasets, std::vector<std::string>{"STUB"});
  EXPECT_EQ(t.page_name, "Page1");
  EXPECT_DOUBLE_EQ(t.page_width, 220);
  EXPECT_DOUBLE_EQ(t.page_height, 297);
  EXPECT_EQ(t.margin_left + t.margin_top + t.margin_right + t.margin_bottom, 0);
  EXPECT_EQ(t.page_font, "Courier New");
  int texts = 0, captions = 0, rects = 0, lines = 0;
  // Counts the texts bound to each field. A field without a text reads as 0 through operator[], so
  // the loop over stub_fields() catches a missing binding as well as a double one.
  std::map<std::string, int> bound;
  for (const ReportObject& o : t.objects) {
    if (const auto* x = std::get_if<TextObject>(&o)) {
      ++texts;
      EXPECT_EQ(x->font, "Arial");
      // An empty field marks a fixed caption; of the 291 texts 20 are captions, which leaves 271
      // bound ones.
      if (x->field.empty())
        ++captions;
      else
        bound[x->field]++;
    } else if (std::holds_alternative<RectObject>(o)) {
      ++rects;
    } else {
      ++lines;
    }
  }
  EXPECT_EQ(texts, 291);
  EXPECT_EQ(captions, 20);
  EXPECT_EQ(rects, 8);
  EXPECT_EQ(lines, 12);
  for (const engine::FieldSpec& f : stub_fields()) EXPECT_EQ(bound[f.name], 1) << f.name;

  // The built-in text must already be in the writer's own form, since parsing and writing it has
  // to give the same bytes back.
  std::string text = FR3_MEM_WAGELEAF_VELNOR1();
  ReportTemplate back = parse_template(text);
  EXPECT_EQ(write_template(back), text);
  ASSERT_EQ(back.objects.size(), t.objects.size());
  // Returns a reference into back, so it holds as long as back does. An unknown field throws,
  // which fails the test instead of reading a wrong object.
  auto text_of = [&](const std::string& field) -> const TextObject& {
    for (const ReportObject& o : back.objects)
      if (const auto* x = std::get_if<TextObject>(&o); x && x->field == field) return *x;
    throw std::out_of_range(field);
  };
  // Year to date formatted from row 3 on; row 26 without thousands separators.
  EXPECT_EQ(text_of("R13").format, "");
  EXPECT_EQ(text_of("R23").format, "");
  EXPECT_EQ(text_of("R33").format, "%2.2n");
  EXPECT_EQ(text_of("R263").format, "%2.2f");
  EXPECT_EQ(text_of("R513").format, "%2.2n");
  EXPECT_EQ(text_of("R512").format, "");
  EXPECT_EQ(text_of("R263").align, Align::Right);
  EXPECT_NEAR(text_of("R511").top, 215.2, 1e-9);
  EXPECT_NEAR(text_of("L191").top, 137.7, 1e-9);
}

TEST(ReportTemplate, TextsMarkupAndDamage) {
  ReportTemplate t;
  t.version = "1";
  t.script = "a < b & \"c\"";
  t.datasets = {"D"};
  TextObject x;
  x.name = "T";
  // The length is given because the literal ends in a real NUL that the plain constructor would
  // stop at: 22 counts the \x01 and that NUL. Markup characters, a byte above 0x7F and control
  // bytes must all survive the file.
  x.text = std::string("Tom & \"Jerry\" <caf\xE9>\x01\0", 22);
  t.objects.emplace_back(x);
  ReportTemplate back = parse_template(write_template(t));
  EXPECT_EQ(back.script, t.script);
  EXPECT_EQ(std::get<TextObject>(back.objects[0]).text, x.text);

  // One kind of damage per entry, from empty input to a wrong closing tag. All must end in
  // std::invalid_argument, the one exception the fuzz target accepts as a refusal.
  const char* damaged[] = {
      "",
      "<report>",
      "<page/>",
      "<report><page><text left=\"x\"/></page></report>",
      "<report><page><text align=\"up\"/></page></report>",
      "<report><page><text data=\"STUB\"/></page></report>",
      "<report><page><circle/></page></report>",
      "<report><page/><page/></report>",
      "<report></report>",
      "<report><page><text value=\"&nbsp;\"/></page></report>",
      "<report><page></pages></report>",
  };
  for (const char* d : damaged) EXPECT_THROW(parse_template(d), std::invalid_argument) << d;
  std::string deep = "<report>";
  for (int i = 0; i < 20; ++i) deep += "<page>";
  EXPECT_THROW(parse_template(deep), std::invalid_argument);
  // 1e7 is a well-formed number, so being numeric is not enough for a page width to be accepted.
  EXPECT_THROW(parse_template("<report><page width=\"1e7\"/></report>"), std::invalid_argument);
}

TEST(ReportFormat, NumbersWithAndWithoutSeparators) {
  // An empty optional means no formatting took place, either because the text is no number or
  // because the format is not supported. The digits before the point are a minimum width: 5 with
  // %8.2f gets four blanks before 5.00, while a width of 2 pads nothing here.
  struct Case {
    const char *text, *format;
    std::optional<std::string> out;
  } cases[] = {
      {"     1234.50", "%2.2n", "1,234.50"},
      {"  1234567.891", "%2.2n", "1,234,567.89"},
      {"     -1234.5", "%2.2n", "-1,234.50"},
      {"       12.00", "%2.2n", "12.00"},
      {"   123456.00", "%2.2n", "123,456.00"},
      {"     1234.50", "%2.2f", "1234.50"},
      {"5", "%8.2f", "    5.00"},
      {"    USED", "%2.2n", std::nullopt},
      {"", "%2.2n", std::nullopt},
      {"1", "%d", std::nullopt},
      {"1", "%2.2x", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(format_number(c.text, c.format), c.out) << c.text << " " << c.format;
}

TEST(ReportLoad, BuiltInByNameFileByPathAndTheMessages) {
  ScratchDir dir;
  register_stub_templates();
  register_builtin_template("FR3_MEM_EMPTY_ONE", [] { return std::string(); });
  Report r;
  // Blanks around the name, its case and the extension do not matter. Success is an empty
  // optional; otherwise the result is the message.
  EXPECT_EQ(FR3_LOAD(r, " wageleaf_velnor1.fr3 "), std::nullopt);
  EXPECT_EQ(r.report_template().objects.size(), stub_template().objects.size());
  // The routine is registered but returns empty text, and that is reported the same way as a name
  // without a routine.
  EXPECT_EQ(FR3_LOAD(r, "empty_one.fr3"), "FR3 not registred: EMPTY_ONE");

  // A path names no routine: the file is read, its name matched in any case.
  std::string file = write_stub_template_file(dir.path());
  EXPECT_EQ(file, dir / "wageleaf_velnor1.fr3");
  Report fromFile;
  // The file was written under a lower-case name, so on a case-sensitive file system this passes
  // if the loader matches names itself.
  EXPECT_EQ(FR3_LOAD(fromFile, dir / "WAGELEAF_VELNOR1.FR3"), std::nullopt);
  EXPECT_EQ(write_template(fromFile.report_template()), FR3_MEM_WAGELEAF_VELNOR1());

  EXPECT_EQ(FR3_LOAD(r, dir / "none.fr3"), "FR3 not found: " + framework::ascii_upper(dir / "none.fr3"));
  write_file(dir / "bad.fr3", "<report><page>");
  auto bad = FR3_LOAD(r, dir / "bad.fr3");
  ASSERT_TRUE(bad);
  // Tests just the start of the message, as more text may follow the path.
  EXPECT_EQ(bad->rfind("FR3 cannot be read: " + framework::ascii_upper(dir / "bad.fr3"), 0), 0u) << *bad;
  // A failed load leaves the template that was loaded.
  EXPECT_EQ(r.report_template().objects.size(), stub_template().objects.size());
}

// One object of each kind on a page of its own size, read back from the PDF.
TEST(ReportPdf, ObjectsStandWhereTheTemplateSays) {
  ScratchDir dir;
  ReportTemplate t;
  t.page_width = 220;
  t.page_height = 297;
  auto text = [](std::string name, double left, double top, double width, Align align, std::string value) {
    TextObject x;
    x.name = std::move(name);
    x.left = left;
    x.top = top;
    x.width = width;
    x.height = 4.2;
    x.align = align;
    x.text = std::move(value);
    return x;
  };
  t.objects.emplace_back(text("left", 20, 20, 50, Align::Left, "Leftword"));
  t.objects.emplace_back(text("right", 20, 30, 50, Align::Right, "Rightword   "));
  t.objects.emplace_back(text("centre", 20, 40, 50, Align::Center, "Middle"));
  // 12 px bold: clipped to what fits 20 mm.
  TextObject clipped = text("clipped", 20, 50, 20, Align::Left, "Visible Hiddenpart Gone");
  clipped.size = 12;
  clipped.bold = true;
  t.objects.emplace_back(clipped);
  TextObject bound = text("bound", 100, 20, 40, Align::Right, "");
  // The data set is bound below as "stub", so this also checks that data set names match in any
  // case.
  bound.dataset = "STUB";
  bound.field = "AMOUNT";
  bound.format = "%2.2n";
  t.objects.emplace_back(bound);
  // Nothing is bound under OTHER, so this text must print nothing; the count of six words at the
  // end proves it.
  TextObject unbound = bound;
  unbound.top = 30;
  unbound.dataset = "OTHER";
  t.objects.emplace_back(unbound);
  t.objects.emplace_back(RectObject{"box", 10, 10, 150, 60, 0.75});
  // A zero height makes a horizontal rule, and a zero width in the next object a vertical one.
  t.objects.emplace_back(LineObject{"rule", 10, 15, 150, 0, 0.75});
  t.objects.emplace_back(LineObject{"bar", 90, 10, 0, 60, 0.75});

  Report r;
  r.load(t);
  r.set_property("showprogress", "false");
  EXPECT_EQ(r.property("showprogress"), "false");
  // The report is given the address of this object, so it has to stay alive until export_pdf
  // returns.
  MapDataSet data;
  data.values["AMOUNT"] = "   1234567.50";
  r.bind("stub", &data);
  std::string path = dir / "objects.pdf";
  r.export_pdf(path);
  expect_clean(path);
  auto info = run("pdfinfo " + quote(path));
  EXPECT_NE(info.out.find("623.62 x 841.89 pts"), std::string::npos) << info.out;

  std::vector<Word> words = bbox_words(path);
  const Word* left = find_word(words, "Leftword");
  ASSERT_NE(left, nullptr);
  // Text starts 0.5 mm inside its box, hence 20.5 for a left edge of 20. Right-aligned text ends
  // at 20 + 50 - 0.5 = 69.5, and centred text has its middle at 20 + 25 = 45. The tolerance is in
  // points.
  EXPECT_NEAR(left->x_min, 20.5 * MM, 0.5);
  EXPECT_GT(left->y_min, 20 * MM);
  EXPECT_LT(left->y_max, 24.2 * MM);
  const Word* right = find_word(words, "Rightword");
  ASSERT_NE(right, nullptr);
  EXPECT_NEAR(right->x_max, 69.5 * MM, 0.5);  // aligned on its last letter, not its blanks
  const Word* middle = find_word(words, "Middle");
  ASSERT_NE(middle, nullptr);
  EXPECT_NEAR((middle->x_min + middle->x_max) / 2, 45 * MM, 0.5);
  // Cut at the last character that fits: "Visible Hidd" of 9 points bold in 19 mm.
  EXPECT_NE(find_word(words, "Visible"), nullptr);
  EXPECT_NE(find_word(words, "Hidd"), nullptr);
  EXPECT_EQ(find_word(words, "Gone"), nullptr);
  // The cut must remove the characters from the page text, not just hide them from view.
  for (const Word& w : words) EXPECT_EQ(w.text.find("Hidden"), std::string::npos) << w.text;
  const Word* amount = find_word(words, "1,234,567.50");
  ASSERT_NE(amount, nullptr);
  EXPECT_NEAR(amount->x_max, 139.5 * MM, 0.5);
  // Shows that the amount comes from the bound text at 20 mm and not from its copy at 30 mm.
  EXPECT_LT(amount->y_max, 25 * MM);
  EXPECT_EQ(words.size(), 6u);

  // The rectangle and the rules are drawn as filled shapes in black.
  std::string pdf = docout_test::slurp(path);
  // Searches the raw bytes of the file, so the page's drawing operators have to be stored
  // uncompressed for this to match.
  EXPECT_NE(pdf.find(" re f"), std::string::npos);
}

// The folder does not exist, so the export must throw and must not create the folder or the file.
TEST(ReportPdf, AFileThatCannotBeWrittenLeavesNothing) {
  ScratchDir dir;
  Report r;
  r.load(stub_template());
  EXPECT_THROW(r.export_pdf(dir / "missing-folder/stub.pdf"), engine::RtError);
  EXPECT_FALSE(std::filesystem::exists(dir / "missing-folder/stub.pdf"));
}

}  // namespace
}  // namespace statements
