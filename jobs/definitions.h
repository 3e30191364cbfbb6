// Job definitions: the company's jobs in <code>_JOBM (JOBID, SUB, WCID, JOBDESC, YTDCOST;
// tag jobmfile STR(JOBID,4)+STR(SUB,2)+STR(WCID,4)). The definitions page lists every
// job with a description and lets the user name jobs and add new ones; nothing is ever
// deleted, and a job whose description is cleared keeps its old one.
//
// The page posts one entry per line i (1 .. jlines): JCode<i> the job number, JDesc<i>
// the description (30 characters). A job is found by the first definition whose key
// begins with the number as four characters ("   7"), as the lines and the report find
// it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "jobs/context.h"
#include "jobs/lists.h"
#include "jobs/page.h"

namespace jobs {

struct JobEntry {
  long number = 0;
  std::string description;
};

// The entries of a post of the definitions page: numbers 1 to 9999 only (others are no
// entry), descriptions cut to 30 characters.
std::vector<JobEntry> posted_jobs(const framework::FieldList& posted);

// The number of a new job after `entries`: the last one's number + 1 when that is below
// 9999, else the lowest number from 1 to 9999 that no entry has; 1 for no entries.
long new_job_number(const std::vector<JobEntry>& entries);

struct JobsSave {
  int updated = 0, added = 0;
  std::vector<long> held;       // jobs whose definition another program held, or whose append failed
  std::string message() const;  // "" when every entry was saved
};
// Saves the entries with a description: an existing job gets the description, a new
// one is appended with its number and description.
JobsSave save_jobs(const JobTables& t, const std::vector<JobEntry>& entries);

// The description of a job (the first definition whose key begins with the number as
// four characters, trimmed); nothing when the job is not defined.
std::optional<std::string> defined_job_description(const JobTables& t, long number);

// The definitions of the table with a description, in table order.
std::vector<JobEntry> stored_jobs(const JobTables& t);

// The jobs a line may name (the list of the entry page): the stored definitions with a
// description, in table order, each with its entry text.
std::vector<Job> job_list(const JobTables& t);

// The definitions page with these entries.
void JOB_DEFINITIONS_PAGE(const JobPage& p, const std::vector<JobEntry>& entries, std::string_view ecurrent,
                          int lines, std::string_view notice);

}  // namespace jobs
