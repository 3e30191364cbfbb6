// laborsplit: job cost, one program for every button of every job-cost page.
//
// A company that pays by job (USEJOB) enters its payroll here instead of in the grid.
// The chooser opens it with the payroll query; every page posts back to it. Each request
// reads the post, carries out at most one action and writes the next page, in this order:
//
//   1. the skeleton (tables open, the sign-in and its departments verified);
//   2. savenjob: the job definitions saved;
//   3. salinclude: every salaried employee gets a regular line;
//   4. the employee list of the user's departments and the current employee: the one
//      getSSN names, else oneempl, else the first of the list (ecurrent after the
//      deductions page and its report); an employee the list does not hold is never
//      shown nor saved;
//   5. AllSave, back1tojo: the posted deductions stored;
//   6. sprev, snext: the previous or next employee (the lines are not saved by moving);
//   7. jobcnewr: the posted lines saved and one more line shown; jobcwrite: saved;
//   8. the page, the first that applies: deductions (jdeduc, after the posted lines were
//      saved; AllSave without back1tojo); the job-cost report (lprintJ); the deductions
//      report (lprintD); clearing (goclear, OkClear, ClearOne); totals (printjt); the
//      entry page, unless jobcsubm, gosubmit, jobcdeff or addjob; submission
//      (gosubmit) or its confirmation (jobcsubm); the job definitions (jobcdeff,
//      addjob).
//
// Clearing and submitting are for a user who may see every department: bureau staff, a
// company without departments, or a user whose list holds every department the company
// has. Anyone else gets links that only say so, and their posts of those buttons count
// as no button.
#pragma once

#include <functional>
#include <vector>

#include "jobs/context.h"
#include "jobs/lists.h"
#include "jobs/page.h"

namespace jobs {

// The employee list: the master's employees of the user's departments (department 0
// always) that are neither terminated nor inactive, in department order ('1') or name
// order ('2').
std::vector<Worker> worker_list(const JobTables& t, const payroll::Access& access, char order);
// The worker of an employee number in the list, or null.
const Worker* find_worker(const std::vector<Worker>& list, std::string_view emp_no);

// The pages of the actions built in their own modules, called with the request's
// context; an action without its page counts as no button.
struct JobRequest {
  const JobPage& page;
  const JobTables& tables;
  const payroll::Access& access;
  const std::vector<Worker>& workers;
  const Worker* current;
  const framework::FieldList& posted;
  bool may_clear_and_submit;
};
struct JobActions {
  std::function<void(JobRequest&)> report;        // lprintJ
  std::function<void(JobRequest&)> clearing;      // goclear, OkClear, ClearOne
  std::function<void(JobRequest&)> totals;        // printjt
  std::function<void(JobRequest&)> submit;        // gosubmit
  std::function<void(JobRequest&)> confirmation;  // jobcsubm
};

// The program's work inside the page skeleton.
void LABORSPLIT(const JobActions& actions);

// The program's main routine: the page skeleton with the payroll query and the payroll
// rights, and the actions of the buttons whose modules are built.
int laborsplit_main(int argc, char** argv);

}  // namespace jobs
