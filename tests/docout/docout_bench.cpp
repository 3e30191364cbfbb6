// Figures for the document output: a 40-page report PDF of 60 rows a page, and the
// workbook of a captured report page with 5,000 table rows. Run each alone
// (--benchmark_filter) to read its own peak memory from the "peak_MB" counter.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdio>
#include <string>
#include <vector>

#include "docout/pdf.h"
#include "docout/xlsx_export.h"
#include "tests/docout/tools.h"

namespace {

// Linux gives ru_maxrss in kilobytes, hence the division by 1024. It is the highest value since
// the process began and never falls, so it includes whatever ran earlier.
double peak_mb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss / 1024.0;
}

void BM_Pdf40Pages60Rows(benchmark::State& state) {
  docout_test::ScratchDir dir;
  // Each iteration writes the same file again, so the folder does not grow with the number of
  // iterations.
  std::string path = dir / "ABC_20240131_R25.pdf";
  for (auto _ : state) {
    docout::PdfDocument doc;
    doc.open(path, 200);
    for (int page = 0; page < 40; page++) {
      doc.new_page({.paper = "LETTER",
                    .orientation = 'P',
                    .lines_per_inch = 6,
                    .font_family = "Times",
                    .font_style = 1,
                    .font_size = 12});
      doc.at_say("Master List", 2, 80, docout::Units::R, true);
      doc.set_font("Times", 0, 7);
      for (int row = 0; row < 60; row++) {
        // Rows run from 5 to 64. They are placed with the exact flag, which never breaks a page,
        // so the document keeps to the 40 pages asked for.
        double r = 5 + row;
        doc.at_say(std::to_string(1000 + row), r, 1, docout::Units::R, true);
        doc.at_say("O'Brien, Ren\xE9 (Jr.)", r, 20, docout::Units::R, true);
        doc.rjust("7,321.05", r, 120, docout::Units::R, true);
        doc.rjust("1,234.50", r, 160, docout::Units::R, true);
        doc.rjust("12.00", r, 199, docout::Units::R, true);
      }
    }
    doc.close();
  }
  state.counters["peak_MB"] = peak_mb();
}
BENCHMARK(BM_Pdf40Pages60Rows)->Unit(benchmark::kMillisecond);

// Builds the page as a list of small pieces, cut in the middle of tables and rows, so the export
// has to put them together before it can read a table.
std::vector<std::string> captured_page(int rows) {
  std::vector<std::string> pieces = {
      "<HTML><BODY><TABLE WIDTH=100% BORDER=0>", "<TR><TD CLASS=\"TitleText\">Check Register</TD></TR>",
      "<TR><TD CLASS=\"CompanyText\">ABC Tools &amp; Dies</TD></TR></TABLE>",
      "<TABLE WIDTH=100% BORDER=1><TR BGCOLOR=\"lightgrey\">",
      "<TD><B><FONT COLOR=\"brown\">Empl. #</FONT></B></TD><TD><B>Employee Name</B></TD>"
      "<TD><B>Check #</B></TD><TD><B>Date</B></TD><TD ALIGN=RIGHT><B>Gross</B></TD>"
      "<TD ALIGN=RIGHT><B>Taxes</B></TD><TD ALIGN=RIGHT><B>Deductions</B></TD>"
      "<TD ALIGN=RIGHT><B>Net</B></TD></TR>"};
  for (int i = 0; i < rows; i++) {
    pieces.push_back("<TR>");
    // The remainder keeps the number at four digits: row 8999 gives 9999 and row 9000 would start
    // again at 1000.
    pieces.push_back("<TD>" + std::to_string(1000 + i % 9000) + "</TD>");
    // The entities make the export decode text in each row.
    pieces.push_back("<TD>O&#39;Brien &amp; Sons " + std::to_string(i) + "</TD>");
    pieces.push_back("<TD>" + std::to_string(50000 + i) + "</TD><TD>01/31/24</TD>");
    pieces.push_back("<TD ALIGN=RIGHT>7,321.05</TD><TD ALIGN=RIGHT>1,204.77</TD>");
    pieces.push_back("<TD ALIGN=RIGHT>150.00</TD><TD ALIGN=RIGHT>5,966.28</TD>");
    pieces.push_back("</TR>");
  }
  // 5,000 rows of 7,321.05 make 36,605,250.00. The label spans four columns and four cells follow,
  // which matches the eight headings.
  pieces.push_back(
      "<TR BGCOLOR=\"darkgray\"><TD COLSPAN=4><B>Totals</B></TD>"
      "<TD ALIGN=RIGHT>36,605,250.00</TD><TD></TD><TD></TD><TD></TD></TR>");
  pieces.push_back("</TABLE></BODY></HTML>");
  return pieces;
}

void BM_Workbook5000Rows(benchmark::State& state) {
  docout_test::ScratchDir dir;
  std::string path = dir / "ABC_20240131_R05_CHECK_REGISTER.XLSX";
  // Built once outside the timed loop, so the figure is for the export alone; the pieces still
  // count towards the peak memory.
  std::vector<std::string> pieces = captured_page(5000);
  for (auto _ : state) docout::export_workbook(pieces, path);
  state.counters["peak_MB"] = peak_mb();
}
BENCHMARK(BM_Workbook5000Rows)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
