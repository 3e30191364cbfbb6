// The pay-stub template: where each of the 271 texts of a stub (stub_values.h) stands
// on the 220 × 297 mm page, in which font and format, and the fixed captions, boxes and
// rules around them. It holds no logic; every text comes from the stub work table,
// bound as the data set "STUB".
//
// The template is the table in stub_template.cpp. The installation writes it as the
// file wageleaf_velnor1.fr3 of each program folder (write_stub_template_file), which is
// what the pay-stub viewer loads; the same template is built in as the routine
// FR3_MEM_WAGELEAF_VELNOR1 for a load by that name.
#pragma once

#include <string>

#include "statements/report.h"

namespace statements {

inline constexpr const char* kStubTemplateFile = "wageleaf_velnor1.fr3";
inline constexpr const char* kStubDataSet = "STUB";

const ReportTemplate& stub_template();

// The template's file text.
std::string FR3_MEM_WAGELEAF_VELNOR1();

// Registers FR3_MEM_WAGELEAF_VELNOR1 with FR3_LOAD (once per process is enough; more
// calls do no harm).
void register_stub_templates();

// Writes the template file into `folder` (replacing one there). Throws engine::RtError
// when it cannot be written.
std::string write_stub_template_file(const std::string& folder);

}  // namespace statements
