// The workers' compensation figures of a date range (CALC_WC_LIAB): per class the wages
// subject to the insurance and the premium, and the totals the insurance form shows.
//
// The pay history's checks of the range (of one employee when `employee` is given) are
// gathered; each class met is listed once, with its description from <code>_WCID ("Invalid
// WC Code found" when the class is not there) and the WCRATE of its first check in class,
// date and employee order. A check with a rate adds FWSAL - TIPS - OTPAY/3 - DTPAY/2 (the
// two parts rounded to cents) to its class's subject wages and that times WCRATE / 100 to
// its premium; a check without one adds its GROSS to the exempt wages. Every check adds its
// GROSS to the gross.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/date.h"
#include "engine/decimal.h"
#include "engine/table.h"

namespace common {

struct WcClass {
  std::string wcid;         // the class number as four characters
  std::string description;  // WCDESC, 20 characters at most
  engine::Decimal rate;     // WCRATE
  engine::Decimal subject, premium;
};

struct WcLiability {
  std::vector<WcClass> classes;  // in class-number order
  engine::Decimal subject, premium;
  engine::Decimal net_premium;  // premium × WCMODRATE / 100, to cents
  engine::Decimal paid;         // the workers' compensation payments of the range
  engine::Decimal exempt, overtime_premium, tips, gross;
};

struct WcTables {
  engine::Table* history = nullptr;   // <code>_DET
  engine::Table* classes = nullptr;   // <code>_WCID
  engine::Table* company = nullptr;   // <code>_WCCO
  engine::Table* payments = nullptr;  // <code>_WCPD
};

// The range's figures; `employee` "" for every employee. The tables' orders and records
// are kept.
WcLiability wc_liability(const WcTables& t, engine::Date from, engine::Date to,
                         std::string_view employee = {});

// CALC_WC_LIAB: the same on the process's tables, the dates as "mm/dd/yy" texts.
WcLiability CALC_WC_LIAB(std::string_view start_date, std::string_view end_date,
                         std::string_view employee = {});

}  // namespace common
