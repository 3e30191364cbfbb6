// The paychecks of a job-cost payroll: one per employee, made from the employee's lines.
// Job cost has no paychecks while it is entered; the export makes them for the bureau and
// the totals page makes them to add them up, by one rule with two small differences.
//
// Per employee (a run of lines of the same EMP_NO, in table order): NAME of the first
// line, DATE of the table's first line, the request's period, SSNO (11 blanks when the
// employee is not in the master), DEPT, REGIONLEVY, PERIOD and PAYTYPE from the master,
// the deductions from the employee's payroll row. Per pay kind:
//
//   rate kinds   the units summed, the rate of the kind's last line; the amount units x
//                rate when both are not 0, otherwise, for regular pay, the sum of the
//                kind's gross and, for the other rate kinds, the last line's gross
//                  01 HOURS PAYRATE REGPAY     02 HRSOT OTRATE OTPAY
//                  12 SICKHRS SICKRATE SICK    13 VACHRS VACRATE VAC
//                  14 HOLHRS HOLRATE HOLPAY    16 HRSDT DTRATE DTPAY
//                  03..08 UNITSn RATEn PAYn    09 UNITS_OTH RATE_OTH OTHER
//   amount kinds MEALS the sum of "11", NONCASH of "15", CASH_TIPS of "17", CHRG_TIPS of
//                "18", TIPS of "10"
//
// The export: the extra kinds 03..09 keep units x rate only when the summed units and the
// rate are both above 0, and otherwise take the master's units and rate for that kind
// with the last line's gross; TIPS also holds the cash and charge tips; GROSS is every pay
// amount with the tips counted once (no deduction slot added). The totals: the extra kinds
// as the other rate kinds, TIPS the "10" lines alone, a salaried employee's REGPAY the sum
// of the "01" gross; the totals family computes the gross.
#pragma once

#include <vector>

#include "common/tables.h"
#include "jobs/context.h"
#include "jobs/lines.h"
#include "payroll/paycheck.h"

namespace jobs {

enum class PaycheckFor { Export, Totals };

struct Period {
  std::string paydate;             // DATE of the table's first line
  std::string enddate, startdate;  // the request's period
};

// The paycheck of one employee's lines (all of the same EMP_NO, in table order); `emp`
// is the master record (found or not), `deductions` the payroll row's DED1..DED18 (0 when
// the employee has no row).
payroll::Paycheck job_paycheck(const std::vector<JobLine>& lines, const payroll::Employee& emp,
                               const payroll::Numbers& deductions, const Period& period, PaycheckFor what);

// The runs of lines of the same EMP_NO in table order.
std::vector<std::vector<JobLine>> employee_runs(const std::vector<JobLine>& lines);

// Every employee's paycheck of the job-cost payroll, in the order of the lines; `period`
// as the request carries it (its pay date is replaced by the first line's).
std::vector<payroll::Paycheck> job_paychecks(const JobTables& t, const std::vector<JobLine>& lines,
                                             const JobState& s, PaycheckFor what);

// DED1..DED18 of employees' payroll rows (the first by employee number; 0 when none), for
// a pass that looks up many of them: the payroll's order and position are put back once,
// when the finder goes.
class RowDeductions {
 public:
  explicit RowDeductions(engine::Table& text);
  payroll::Numbers of(std::string_view emp_no);

 private:
  engine::Table& text_;
  common::KeepPlace keep_;
};

}  // namespace jobs
