// The row of tabs above an employee's pages: the record page and the setting tabs. The
// current page's tab is shown selected and is no link; every other tab links to its
// program with the employee tab query (the record page with the employee record query).
#pragma once

#include <string>
#include <string_view>

#include "employees/page.h"

namespace employees {

enum class Tab { Data, Deductions, Tax, OtherPay, DirectDeposit, W4 };

struct TabRowInput {
  Tab current = Tab::Data;
  std::string emp_no;           // the shown employee
  bool direct_deposit = false;  // the company is set up for direct deposits (DIR_DEP)
};

// The employee tab query: xxUname, xxUpass, hregister, origin "0", haddendum, hcompany
// ("#" written "_"), the employee key and the employee number (both the number).
std::string employee_tab_query(const proof::PageStateFields& state, std::string_view emp_no);
// The employee record query of the record page: the five page-state fields, the employee
// key and the employee number.
std::string employee_record_query(const proof::PageStateFields& state, std::string_view emp_no);

// The tab row; the W-4 tab only on the record page and the W-4 tab.
std::string tab_row(const PageFrame& f, const TabRowInput& in);

inline constexpr std::string_view NO_DIRECT_DEPOSIT =
    "Sorry, this Employer is not Set-up for Direct Deposits!";

}  // namespace employees
