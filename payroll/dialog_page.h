// The frame the grid's dialog pages share: the head (title, help pop-ups, the dialog's
// scripts, the grid's banner and the client line), the hidden fields of their forms,
// and the end of a page that closes the response.
//
//   write_dialog_head(c, "Wagora WEB - Deductions Data", "deduct.htm", deduction_dialog_script());
//   c.out.write("<FORM ...>" + dialog_fields(c, {"hregister", "haddendum", "hcompany"}) + ...);
//   write_dialog_end(c);
//
// Every form lists its hidden fields by name, as the dialog's counterpart expects them;
// the values are the verified page state and the grid's state of this request. A form
// that leads back to the grid carries the whole grid state (back_fields), so that the
// grid shows the same payroll again whichever dialog the user comes back from.
#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "payroll/grid_dialogs.h"
#include "payroll/review_page.h"

namespace payroll {

// The review frame of the dialog's request, with the grid's banner.
ReviewFrame dialog_frame(const DialogContext& c);

// <HTML>, the head with `title`, Help1 (`help_page`) and Help2 (qanswer.htm), `scripts`,
// the body, the container, the banner and the client line.
void write_dialog_head(const DialogContext& c, std::string_view title, std::string_view help_page,
                       std::string_view scripts);
// The end of the container, the body and the document (the dialog closes the response).
void write_dialog_end(const DialogContext& c);

// The value a dialog's form posts for a state field: hregister, haddendum, hcompany,
// xxUname, xxUpass (the page state), hworkdate, henddate, hstartdate, hfilter, cMethod,
// hwchar ("w" from the employee selection, else ""), hrecords (the grid's state), hnewdel
// ("F"). Any other name: "".
std::string dialog_value(const DialogContext& c, std::string_view name);
// Hidden fields with those values, in the order given.
std::string dialog_fields(const DialogContext& c, std::initializer_list<std::string_view> names);
// The state fields of a form back to the grid: the page state and hnewdel "F", the pay
// date, the period, the frequency, the entry method and the selection marker.
std::string back_fields(const DialogContext& c);

// The payroll of the request as the review pages and their links name it.
PayrollDates dialog_dates(const DialogContext& c);

// A script that shows `text` in a message box once the page has loaded ("" for none).
std::string dialog_notice(std::string_view text);

// ---- the dialogs of one paycheck (deductions, other pay) ----

struct DialogPaycheck {
  Paycheck row;
  Employee emp;  // its master record (found false when there is none)
  Company co;
};

// The paycheck of the pressed row button (`c.key`), read with its master record and the
// company record. When the payroll holds no paycheck of the user's departments the
// "No Employees Selected!" page is written and nothing returned; when the paycheck is
// gone (or is of another department) the request ends with the something-wrong page.
std::optional<DialogPaycheck> dialog_paycheck(DialogContext& c);

// The something-wrong page of a row button whose paycheck is gone; ends the request.
[[noreturn]] void paycheck_gone(const DialogContext& c);

// The page body of a paycheck dialog, as the layer `id`: the employee's name in large
// bold type, then `body`, then the closing rule.
std::string paycheck_layer(const DialogContext& c, std::string_view id, const Paycheck& row,
                           std::string_view body);

}  // namespace payroll
