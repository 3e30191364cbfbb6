// The federal withholding tab (withholdform): the entries of the employee's 2020 W-4 form.
//
//   w4-1  W4_NEW      the employee filed the 2020 form (check box)
//   w4-2  W4_MJOBS    Step 2: more than one job, or the spouse works (check box)
//   w4-3  W4_DEP_DED  Step 3: dependents, annual amount
//   w4-4  W4_OTH_INC  Step 4a: other income, annual
//   w4-5  W4_OTH_DED  Step 4b: deductions other than the standard one, annual
//   w4-6  USADD       Step 4c: extra withholding each pay period (the record page's
//                     federal additional tax)
//
// The page disables the four amounts while "filed" is unchecked, and disabled inputs are
// not posted: a save then stores 0 in all four, Step 4c included.
#pragma once

#include "employees/tabframe.h"
#include "engine/decimal.h"
#include "framework/request.h"

namespace employees {

struct W4Values {
  bool filed = false, multiple_jobs = false;
  engine::Decimal dependents, other_income, other_deductions, extra;
};
// What a post stores: the boxes true when the value, trimmed and lower-cased, is "on"; the
// amounts the numbers of the posted texts, 0 for an absent or non-numeric one.
W4Values w4_values(const framework::FieldList& posted);

TabProgram withholdform_program();
int withholdform_main(int argc, char** argv);

}  // namespace employees
