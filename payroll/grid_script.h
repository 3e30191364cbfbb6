// The scripts of the grid's pages, as text to put into the page.
//
// Amounts are computed in the browser the way the server stores them: as decimal
// texts, rounded half away from zero on the decimal value (BigInt arithmetic), so that
// 10.05 × 0.5 shows 5.03 as the server will store it, not the 5.02 of binary floating
// point. Every value a page passes into these scripts is escaped by the page.
#pragma once

#include <string>
#include <string_view>

namespace payroll {

// PUTCOOKIE's script: getCookieVal, GetCookie, SetCookie, DeleteCookie, framed by the
// comments every grid response starts with.
std::string cookie_script();
// Writes it to the process's page; true.
bool PUTCOOKIE();

// The decimal helpers as script functions (no SCRIPT tags): decParse, decText2, round2,
// mul2, add2, isNumberText and checkNumber (field, value, message: a number with blanks
// only around it, else the field set to "   0" and the message alerted), for every page
// that computes amounts in the browser.
std::string decimal_functions();

// The script of the deductions dialogs: the decimal helpers, Warn1 and ValidateNum(field,
// value, message), which accepts digits, blanks before the number, one "." and the
// characters "," and "-", and otherwise sets the field to "   0" and alerts the message.
std::string deduction_dialog_script();

// The other-pay dialog's: the decimal helpers, Warn1, ValidateNum(field, value, other,
// target, message), which checks the number as above and fills value x other into the
// target (units x rate into the amount), and V1alidateNum(field, value, message), the
// check alone.
std::string other_pay_dialog_script();

// The decimal helpers (round2, mul2, add2) and the checks of every grid page: Warn1,
// V1alidateNum, Val01idateNum and formatz. Help1/Help2/closeWarn come with the page's
// help script.
std::string grid_common_script();

// The detail layouts' scripts: ChangeName, ValidateCalc, ValidateGross and the scroll
// state (ScrollIt, setcoords, getScrollXY, iditamo, dajtop, GetDivPosition,
// SetDivPosition) kept in PageX/PageY and the cookie yPos.
std::string grid_detail_script();

// The termination-check layout's Recalc8Gross.
std::string grid_termination_script();

}  // namespace payroll
