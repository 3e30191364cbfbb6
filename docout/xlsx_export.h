// The Excel workbook of a report page, made from the page itself.
//
// Every report program keeps a copy of each piece of page text it writes (the capture of
// the page output). After the report tables are written, the captured page is turned
// into a workbook: each table row becomes a sheet row, each cell a sheet cell whose look
// follows the page conventions, with one empty sheet row after each table:
//   title cell (class TitleText)  Arial Black 16, underlined, thin top border, 12.5 % gray,
//                                 merged across the sheet
//   company cell (CompanyText)    Arial Black 12, thin bottom border, 12.5 % gray, merged
//   "Selected Employee: ..."      bold, 12.5 % gray, merged across the sheet
//   bold text, BGCOLOR lightgray  bold font; 12.5 % gray (darkgray or black: 25 % gray)
//   rule (<HR>)                   6.25 % gray in a row 3.76 points high
//   text colour brown / red       the palette's brown / red
//   money with cents (7,321.05)   a number in the "#,##0.00" format; other text as text
//   WIDTH="n%" / COLSPAN=n        column width n x 7 pixels / merge across n columns
// Reports known by the "_R<id>_" in the workbook's name get their own column widths and
// merged header rows on top.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "docout/html_tables.h"
#include "docout/xl.h"

namespace docout {

// Fills the first sheet of `book` (made here) from the page; `file_name` picks the
// report's own widths and merges.
void fill_workbook(xl::Workbook& book, const std::vector<HtmlTable>& tables, std::string_view file_name,
                   bool selected_employee);

// Builds and saves the workbook of a captured page at `path` (its file name picks the
// report layout). Throws engine::RtError when the file cannot be written.
void export_workbook(std::string_view page, const std::string& path);
void export_workbook(const std::vector<std::string>& pieces, const std::string& path);

// ---- the routines of the report programs, on the current process (framework::P()) ----

// The export's process-wide name: the workbook to write, "" for none. The report frame
// sets it (for example ABC_20240131_R05_CHECK_REGISTER.XLSX, in the working folder).
struct ExportNames {
  std::string CFILEXLXS;
};
ExportNames& export_names();

// Start-up step of every report program, before its main routine: no workbook named yet,
// and every PUT piece of the page captured from here on.
void start_report_capture();

// The captured pieces joined ("" when capture is off); capture then stops.
std::string __GETBUFFERFROMVELNOR();

// The workbook of the page written so far, when CFILEXLXS names one.
void CREATEXLXS();
// Builds and saves the workbook `fileName` from the captured page; capture goes on with
// an empty list. Throws engine::RtError when the file cannot be written.
void EXTRACT(const std::string& fileName);

}  // namespace docout
