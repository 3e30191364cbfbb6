#include "server/programs.h"

#include <algorithm>
#include <array>

namespace server {
namespace {

// "choice" is the stand-in for the bureau's payroll-entry chooser (Choice.dll).
constexpr std::array<std::string_view, 56> year_list = {
    "accountadmin",
    "batchdrop",
    "batchsend",
    "catalogdesk",
    "checkappend",
    "checkdrop",
    "chequerun",
    "choice",
    "depositsetup",
    "gatehouse",
    "hireintake",
    "laborsplit",
    "leavebook",
    "lineitemview",
    "offsetdesk",
    "portalexit",
    "regionlevy",
    "sheetwipe",
    "staffedit",
    "staffpick",
    "statementdraw",
    "statementview",
    "tallybook01",
    "tallybook02",
    "tallybook03",
    "tallybook04",
    "tallybook05",
    "tallybook06",
    "tallybook07",
    "tallybook08",
    "tallybook09",
    "tallybook10",
    "tallybook11",
    "tallybook12",
    "tallybook13",
    "tallybook14",
    "tallybook15",
    "tallybook16",
    "tallybook17",
    "tallybook18",
    "tallybook19",
    // Stand-ins for reports of the bureau's desktop side (job cost, active employees,
    // employee profile).
    "tallybook20",
    "tallybook21",
    "tallybook22",
    "tallybook23",
    "tallybook24",
    "tallybook25",
    "tallybook26",
    "tallybook27",
    "tallybook28",
    "tallybook29",
    "tallyview",
    "wagesheet",
    "withholdform",
    // The stand-in for the demo-user registration program (register.dll).
    "register",
    // The stand-in for the employee's other-pay page, which the employee tabs link to.
    "sidewage",
};

constexpr std::array<std::string_view, 3> signin_list = {"demogate", "portalgate", "staffgate"};

bool contains(std::span<const std::string_view> list, std::string_view name) {
  return std::find(list.begin(), list.end(), name) != list.end();
}

}  // namespace

std::span<const std::string_view> year_programs() { return year_list; }
std::span<const std::string_view> signin_programs() { return signin_list; }
bool is_year_program(std::string_view name) { return contains(year_list, name); }
bool is_signin_program(std::string_view name) { return contains(signin_list, name); }

}  // namespace server
