// The state tax tab (regionlevy) and its older form (leavebook): which taxes the employee
// is exempt from (TAXOPTIONS, "Y"/"N" by position), for which state and localities the
// employee is a non-resident, and on regionlevy a few personnel attributes.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "employees/tabframe.h"
#include "framework/request.h"

namespace employees {

// The exemption check boxes by position of TAXOPTIONS (1 federal withholding, 2 FICA,
// 3 SUI, 4 FUTA, 5 state withholding, 6 to 7 local taxes 1 and 2, 8 SDI, 9 to 11 local
// taxes 3 to 5).
extern const std::array<const char*, 11> EXEMPTION_BOXES;

// TAXOPTIONS from the posted boxes: eleven "Y"/"N", a box counting only as "on"; what the
// stored text holds past the eleventh position stays.
std::string taxoptions_rule(const framework::FieldList& posted, std::string_view stored);
// Whether position n (1-based) of the stored flags shows checked: only "Y".
bool exempt_shown(std::string_view stored, size_t n);

extern const std::vector<std::string> EMPLOYMENT_TYPES;  // "1 - Normal" ...
extern const std::vector<std::string> FULL_TIME;         // "Full Time", "Part Time", "Seasonal"
extern const std::vector<std::string> ETHNICITIES;
extern const std::vector<std::string> CITIZENSHIPS;
// EMP_TYPE: the position (1 to 4) of the posted text in the list, "1" when it is not there.
std::string employment_type_rule(std::string_view posted);
// The entry shown for a stored type digit: its own, the first for a blank or another digit.
size_t employment_type_shown(std::string_view stored);

TabProgram regionlevy_program();
TabProgram leavebook_program();
int regionlevy_main(int argc, char** argv);
int leavebook_main(int argc, char** argv);

}  // namespace employees
