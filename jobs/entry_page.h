// The job-cost entry page: one employee at a time, as a list of lines, each one pay
// kind worked on one job. The form "laborsplit" posts every button back to
// laborsplit.dll.
#pragma once

#include <string>
#include <vector>

#include "jobs/context.h"
#include "jobs/lines.h"
#include "jobs/lists.h"
#include "jobs/page.h"

namespace jobs {

// A line as the page shows it: its kind and job entries and its numbers as texts.
struct ShownLine {
  std::string kind_entry, job_entry;
  std::string units, rate, gross;  // "8.00", "15.50", "124.00"
};

// The stored lines of the employee, as shown (units 10 wide, rate 7 wide, gross 10 wide,
// two decimals each, trimmed).
std::vector<ShownLine> shown_lines(const std::vector<JobLine>& lines, const std::vector<PayKind>& kinds,
                                   const std::vector<Job>& jobs);
// The posted lines, as typed (after a save that was refused).
std::vector<ShownLine> shown_posted(const std::vector<PostedLine>& lines);
// The line a new row of the page starts with: regular pay, the master HOURS1 and the
// rate with gross 0.00 (a salaried employee: units and rate 0.00, the salary as gross),
// the job whose number is the employee's department, else the first job.
ShownLine default_line(const payroll::Employee& e, const std::vector<PayKind>& kinds,
                       const std::vector<Job>& jobs);

struct EntryPage {
  std::vector<Worker> workers;
  const Worker* current = nullptr;
  payroll::Employee employee;  // the current employee's master record
  std::vector<PayKind> kinds;
  std::vector<Job> jobs;
  std::vector<ShownLine> lines;
  bool may_clear_and_submit = false;
  std::string notice;  // what the page opens with (script text, already escaped)
};

void ENTRY_PAGE(const JobPage& p, const EntryPage& e);

}  // namespace jobs
