// Deleting an export file (batchdrop), so that a payroll can be exported afresh: a
// direct post with the page-state fields and `rdyfile`, the name of the export.
//
// The name is only ever checked, never used as a path: it must be a plain name of the
// form of the signed-in company's own exports (its verified code, "_", four digits, an
// optional "M", ".RDY", letters in any case; exportfile.h). The file erased is the
// regular file of that name in the company's data folder, found by the name the program
// builds itself; a name of any other form, a link or a folder erases nothing. An export
// holds the payroll of every department, so only a user who may submit the payroll may
// delete one.
#pragma once

#include <string>
#include <string_view>

namespace payroll {

enum class EraseOutcome {
  Erased,
  NotAnExport,  // not the form of the company's exports
  NoFile,       // no such export in the folder
  Failed,       // the file could not be removed
};

// Erases the company `code`'s export named `posted` from `folder`.
EraseOutcome erase_export(const std::string& folder, std::string_view code, std::string_view posted);

// The program's work inside the page skeleton.
void BATCHDROP();

// The program's main routine.
int batchdrop_main(int argc, char** argv);

}  // namespace payroll
