/*
 * Turns constant tables of positions into one ReportTemplate and hands it out in three ways: as an
 * object, as file text and as a file on disk. build() runs once, on the first call of
 * stub_template(); the text is made from that object, and both the registered routine and the file
 * writer use that same text. The objects refer to the stub's values by field name, so a name here
 * must match one in stub_fields().
 */
#include "statements/stub_template.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "engine/error.h"
#include "statements/stub_values.h"

namespace statements {

namespace {

// Fonts: sizes in pixels at 96 per inch (10 px is 7.5 points).
constexpr double SMALL = 10, TAXES = 12, BOTTOM_HEAD = 15, HEAD = 16;
// Heights of the text boxes per font size.
constexpr double H_SMALL = 4.2, H_TAXES = 3.8, H_BOTTOM_HEAD = 5.4, H_HEAD = 6.0;

// Earnings rows from 48.7 to 137.7, tax rows from 47.7 to 215.2.
constexpr double EARN_TOP = 48.7, EARN_PITCH = (137.7 - 48.7) / 18;
// The divisor is one less than the number of rows, because row 1 stands at the top itself: 167.5 /
// 50 gives 3.35 mm, and row 51 lands on 47.7 + 50 * 3.35 = 215.2.
constexpr double TAX_TOP = 47.7, TAX_PITCH = (215.2 - 47.7) / 50;

struct Caption {
  const char* text;
  double left, top, width;
  bool bold = true;
  Align align = Align::Left;
};

// The fixed captions.
constexpr Caption CAPTIONS[] = {
    {"Name", 26.0, 30.0, 20},
    {"SSN #", 77.0, 30.0, 18},
    {"Dept", 102.0, 30.0, 11},
    {"W/H Status", 114.9, 30.0, 20},
    {"Pay Period", 136.9, 30.0, 25},
    {"Pay Date", 169.0, 30.0, 18},
    {"Check #", 190.0, 30.0, 20},
    {"Hours and Earnings", 51.0, 39.5, 40},
    {"Taxes and Deductions", 146.0, 39.5, 45},
    {"Description", 15.6, 43.8, 25},
    {"Hours", 52.5, 43.8, 15},
    {"Rate", 78.2, 43.8, 15},
    {"Amount", 99.0, 43.8, 20},
    {"Description", 130.0, 43.5, 28},
    {"This Period", 163.0, 43.8, 23},
    {"Year-To-Date", 187.9, 44.0, 23},
    {"--- YTD ---", 13.0, 139.8, 30, false},
    {"--- CURRENT ---", 46.0, 139.9, 25.0, false, Align::Right},
    {"DEDUCTIONS", 76.7, 139.9, 20.3, false, Align::Right},
    {"NET PAY", 103.6, 139.9, 16.4, false, Align::Right},
};

struct Frame {
  bool rect;  // else a rule
  double left, top, width, height;
};

constexpr Frame FRAMES[] = {
    {true, 7.0, 30.0, 205.0, 126.0},  // the header row and both tables
    {false, 7.0, 34.0, 204.0, 0},     // under the header captions
    {false, 70.0, 30.0, 0, 4.0},      // between the header columns
    {false, 97.0, 30.0, 0, 4.0},     {false, 113.9, 30.0, 0, 10.0},
    {false, 135.6, 30.0, 0, 10.0},   {false, 162.3, 30.0, 0, 10.0},
    {false, 187.8, 30.0, 0, 10.0},   {false, 7.0, 39.7, 205.0, 0},    // above and below the table captions
    {false, 7.0, 43.8, 205.0, 0},    {false, 122.0, 40.0, 0, 116.0},  // between the two tables
    {true, 9.0, 48.0, 37.0, 92.0},  // the four columns of the earnings table
    {true, 47.0, 48.0, 24.0, 92.0},  {true, 71.0, 48.0, 25.0, 92.0},
    {true, 96.0, 48.0, 25.0, 92.0},  {true, 122.3, 48.0, 89.0, 107.0},  // the taxes table
    {false, 160.0, 44.0, 0, 111.0},                                     // between its columns
    {false, 186.6, 44.0, 0, 111.0},  {true, 9.0, 140.0, 112.0, 15.0},   // the summary
    {true, 6.8, 157.0, 205.0, 38.0},                                    // the messages
};

// The name may point into a temporary string, as it does in the loops of build(): data() copies it
// before that string changes or goes away.
struct Field {
  const char* name;
  double left, top, width;
  double size = SMALL;
  bool bold = false;
  Align align = Align::Left;
};

constexpr Field HEADER[] = {
    {"TITLE", 8.0, 15.4, 140, HEAD, true},
    {"TOPRIGHT", 159.0, 19.0, 55, HEAD, true},
    {"ADDR", 8.0, 20.1, 100},
    {"ADDR1", 8.0, 24.3, 100},
    {"NAME", 10.0, 34.8, 59.5},
    {"SSN", 71.8, 34.8, 25},
    {"DEPT", 98.8, 34.8, 15},
    {"STATUS", 118.8, 34.8, 16.7},
    {"PRD_END", 135.7, 34.8, 33.4},
    {"DATE", 169.3, 34.8, 19.4},
    {"CHECK", 188.8, 34.8, 22},
};

// M11 to M14 form the upper line and M21 to M24 the lower, under the captions YTD, CURRENT,
// DEDUCTIONS and NET PAY. summary_block() decides which of the two lines holds the deductions and
// the net.
constexpr Field SUMMARY[] = {
    {"M11", 11.9, 144.5, 33.0, SMALL, false, Align::Right},
    {"M12", 46.0, 144.5, 25.0, SMALL, false, Align::Right},
    {"M13", 72.9, 144.5, 24.1, SMALL, false, Align::Right},
    {"M14", 98.0, 144.5, 22.0, SMALL, false, Align::Right},
    {"M21", 11.7, 149.4, 33.2, SMALL, false, Align::Right},
    {"M22", 46.7, 149.4, 24.3, SMALL, false, Align::Right},
    {"M23", 73.5, 149.4, 23.5, SMALL, false, Align::Right},
    {"M24", 98.7, 149.4, 21.3, SMALL, false, Align::Right},
};

constexpr double MESSAGE_TOPS[] = {162.1, 167.3, 172.0, 177.4, 182.7, 188.0};
// Sixteen tops for V2 to V17, so V<i> uses entry i - 2. V1 is placed on its own in build(); one
// more bottom line needs one more entry here.
constexpr double BOTTOM_TOPS[] = {204.9, 208.6, 212.1, 216.0, 219.5, 223.2, 226.9, 231.0,
                                  234.9, 238.6, 242.3, 246.4, 250.1, 254.0, 257.9, 262.2};

TextObject caption(const Caption& c, int n) {
  TextObject t;
  t.name = "Caption" + std::to_string(n);
  t.left = c.left;
  t.top = c.top;
  t.width = c.width;
  t.height = H_SMALL;
  t.size = SMALL;
  t.bold = c.bold;
  t.align = c.align;
  t.text = c.text;
  return t;
}

// Comparing doubles with == works because the sizes passed in are these same constants. Another
// size would get the height of the small font.
double height_for(double size) {
  return size == HEAD ? H_HEAD : size == BOTTOM_HEAD ? H_BOTTOM_HEAD : size == TAXES ? H_TAXES : H_SMALL;
}

// With the field set, the object's fixed text stays unused. Clipping keeps its default, so a value
// too long for its box loses the characters that do not fit.
TextObject data(const Field& f) {
  TextObject t;
  t.name = f.name;
  t.left = f.left;
  t.top = f.top;
  t.width = f.width;
  t.size = f.size;
  t.height = height_for(f.size);
  t.bold = f.bold;
  t.align = f.align;
  t.dataset = kStubDataSet;
  t.field = f.name;
  return t;
}

ReportTemplate build() {
  ReportTemplate t;
  t.version = "4.12.1";
  t.show_progress = false;
  t.datasets = {kStubDataSet};
  t.page_name = "Page1";
  t.page_width = 220;
  t.page_height = 297;
  t.page_font = "Courier New";

  int rects = 0, lines = 0;
  for (const Frame& f : FRAMES) {
    if (f.rect)
      t.objects.emplace_back(RectObject{"Rect" + std::to_string(++rects), f.left, f.top, f.width, f.height});
    else
      t.objects.emplace_back(LineObject{"Line" + std::to_string(++lines), f.left, f.top, f.width, f.height});
  }
  int n = 0;
  for (const Caption& c : CAPTIONS) t.objects.emplace_back(caption(c, ++n));

  for (const Field& f : HEADER) t.objects.emplace_back(data(f));
  std::string names[4];
  for (int row = 1; row <= kEarningsRows; ++row) {
    double top = EARN_TOP + (row - 1) * EARN_PITCH;
    // The last digit is the column, 1 to 4, so names stay distinct: row 11, column 2 is L112, and
    // row 1, column 2 is L12.
    for (int col = 1; col <= 4; ++col) names[col - 1] = "L" + std::to_string(row) + std::to_string(col);
    t.objects.emplace_back(data({names[0].c_str(), 11.7, top, 33.0}));
    // The number boxes end 0.5 mm before the right edge of their frame: 47.0 + 23.5 = 70.5 against
    // 71.0, and likewise 95.5 and 120.5.
    t.objects.emplace_back(data({names[1].c_str(), 47.0, top, 23.5, SMALL, false, Align::Right}));
    t.objects.emplace_back(data({names[2].c_str(), 72.0, top, 23.5, SMALL, false, Align::Right}));
    t.objects.emplace_back(data({names[3].c_str(), 97.0, top, 23.5, SMALL, false, Align::Right}));
  }
  for (const Field& f : SUMMARY) t.objects.emplace_back(data(f));
  for (int i = 0; i < 6; ++i) {
    std::string name = "B" + std::to_string(i + 1);
    // The box ends at 12 + 107 = 119 mm, left of the tax descriptions at 125, whose lower rows run
    // down beside the messages.
    t.objects.emplace_back(data({name.c_str(), 12.0, MESSAGE_TOPS[i], 107.0}));
  }
  for (int row = 1; row <= kTaxRows; ++row) {
    double top = TAX_TOP + (row - 1) * TAX_PITCH;
    for (int col = 1; col <= 3; ++col) names[col - 1] = "R" + std::to_string(row) + std::to_string(col);
    t.objects.emplace_back(data({names[0].c_str(), 125.0, top, 34.5, TAXES}));
    t.objects.emplace_back(data({names[1].c_str(), 161.5, top, 24.5, TAXES, false, Align::Right}));
    // The format belongs to the place on the page, not to the tax shown there. In a row with
    // "%2.2n", 1234.50 shows as 1,234.50, while a heading such as AVAIL is no number and shows
    // unchanged.
    TextObject ytd = data({names[2].c_str(), 187.5, top, 23.3, TAXES, false, Align::Right});
    // Year to date with thousands separators, but for row 26 and the two rows on top.
    if (row >= 3) ytd.format = row == 26 ? "%2.2f" : "%2.2n";
    t.objects.emplace_back(std::move(ytd));
  }
  t.objects.emplace_back(data({"V1", 8.0, 201.0, 105.0, BOTTOM_HEAD, true}));
  for (int i = 2; i <= kBottomLines; ++i) {
    std::string name = "V" + std::to_string(i);
    // The second line carries the pay date far to the right of the title.
    double width = i == 2 ? 196.0 : i <= 4 ? 106.0 : i == 5 ? 150.0 : 196.0;
    t.objects.emplace_back(data({name.c_str(), 8.0, BOTTOM_TOPS[i - 2], width}));
  }
  return t;
}

}  // namespace

// The static is initialised once, even with several threads calling, and the reference stays valid
// until the program ends.
const ReportTemplate& stub_template() {
  static const ReportTemplate t = build();
  return t;
}

std::string FR3_MEM_WAGELEAF_VELNOR1() {
  static const std::string text = write_template(stub_template());
  return text;
}

void register_stub_templates() {
  // The name must match what FR3_LOAD derives from the file name: wageleaf_velnor1.fr3 in upper
  // case, less its last four characters, after "FR3_MEM_".
  register_builtin_template("FR3_MEM_WAGELEAF_VELNOR1", FR3_MEM_WAGELEAF_VELNOR1);
}

std::string write_stub_template_file(const std::string& folder) {
  std::string path = folder + "/" + kStubTemplateFile;
  std::string temp = path + ".new";
  std::string text = FR3_MEM_WAGELEAF_VELNOR1();
  auto fail = [&](const char* op) {
    // Saved first, because unlink() may change errno.
    int err = errno;
    ::unlink(temp.c_str());
    throw engine::RtError("BASE", engine::EG_WRITE, 0, "Write error", path, op, err);
  };
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) fail("CREATE");
  size_t done = 0;
  while (done < text.size()) {
    ssize_t w = ::write(fd, text.data() + done, text.size() - done);
    // A signal before any byte was written is no failure, so the call is repeated. A short write
    // just advances done and the loop sends the rest.
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      ::close(fd);
      fail("WRITE");
    }
    done += static_cast<size_t>(w);
  }
  // close() can report a write error that came late, so it is checked before the rename, while the
  // old file is still in place.
  if (::close(fd) != 0) fail("WRITE");
  // The temporary file is in the same folder, so rename() replaces the old file in one step and a
  // reader opens either the old template or the new one.
  if (::rename(temp.c_str(), path.c_str()) != 0) fail("RENAME");
  return path;
}

}  // namespace statements
