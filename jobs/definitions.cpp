/*
 * Keeps the list of job numbers and their descriptions: reads it from a post, stores it, and shows
 * it for editing. The page numbers its fields from 1 and posts their count as jlines, which is how
 * the post is turned back into entries. Saving looks each number up in the definitions table, then
 * changes the record found or adds a new one, and collects the numbers it could not lock. A
 * missing definitions table is allowed throughout: saving does nothing and the lists come back
 * empty.
 */
#include "jobs/definitions.h"

#include <set>

#include "common/locking.h"
#include "common/pages.h"
#include "common/tables.h"
#include "framework/escape.h"
#include "framework/text.h"
#include "payroll/paycheck.h"

namespace jobs {

using framework::html_attr;
using framework::html_text;

namespace {

// Unlike a trimmed read, this keeps blanks, so leading blanks in a description survive.
std::string value(const framework::FieldList& posted, const std::string& name) {
  const std::string* v = posted.find(name);
  return !v || *v == framework::kNil ? std::string() : *v;
}

// Accepts 1 to 9999 in up to four digits, with blanks around them: " 42 " and "0042" give 42,
// while "0", "12a", "-5" and "" give nothing. The length test also keeps the sum small.
std::optional<long> job_number(std::string_view text) {
  text = framework::trim(text);
  if (text.empty() || text.size() > 4) return std::nullopt;
  long n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + (c - '0');
  }
  if (n < 1 || n > 9999) return std::nullopt;
  return n;
}

// The definition of a job number: the first whose key begins with STR(n,4); 0 when none.
uint32_t find_job(engine::Table& jm, long number) {
  common::KeepPlace keep(jm);
  // Job 42 is sought as "  42", right-aligned in four places, so it cannot match 420. A missing
  // order counts as not found.
  if (!jm.set_order("jobmfile") || !jm.seek(engine::Value(Decimal(number).str(4, 0)))) return 0;
  return jm.recno();
}

}  // namespace

std::vector<JobEntry> posted_jobs(const framework::FieldList& posted) {
  std::vector<JobEntry> out;
  long count = static_cast<long>(Decimal::val(value(posted, "jlines")).to_int());
  // The count comes from the request, so it is capped to bound the loop.
  if (count > 9999) count = 9999;
  for (long i = 1; i <= count; ++i) {
    const std::string k = std::to_string(i);
    std::optional<long> n = job_number(value(posted, "JCode" + k));
    // A row without a usable number is dropped; the rows after it are still read.
    if (!n) continue;
    std::string desc = value(posted, "JDesc" + k);
    // Cut to 30 bytes first and then trimmed, so blanks left at the cut go too.
    out.push_back({*n, std::string(framework::trim_right(desc.substr(0, 30)))});
  }
  return out;
}

// Goes by the last entry, so the list should be in number order for the result to be free: after
// 120 comes 121. Once the last is 9999, the lowest gap is taken, so 1, 2, 4, 9999 gives 3. With no
// gap left it returns 9999, which is already in use.
long new_job_number(const std::vector<JobEntry>& entries) {
  if (entries.empty()) return 1;
  if (entries.back().number < 9999) return entries.back().number + 1;
  std::set<long> used;
  for (const JobEntry& e : entries) used.insert(e.number);
  for (long n = 1; n <= 9999; ++n)
    if (!used.count(n)) return n;
  return 9999;
}

std::string JobsSave::message() const {
  if (held.empty()) return {};
  std::string s = "Not saved, the definition is in use by another program: job";
  // The first number follows a blank and the others a comma: held 12 and 15 end the text with "job
  // 12, 15".
  for (size_t i = 0; i < held.size(); ++i) s += (i ? ", " : " ") + std::to_string(held[i]);
  return s;
}

JobsSave save_jobs(const JobTables& t, const std::vector<JobEntry>& entries) {
  JobsSave r;
  engine::Table* jm = t.J();
  if (!jm) return r;
  for (const JobEntry& e : entries) {
    // A blank description is no request to delete: a stored definition keeps its text, and a new
    // number is not added.
    if (std::string(framework::trim(e.description)).empty()) continue;
    if (uint32_t rec = find_job(*jm, e.number)) {
      jm->go_to(rec);
      // Unchanged text needs no lock, so a definition in use elsewhere is not reported unless it
      // was edited. Both sides are without trailing blanks here, as posted_jobs trims them.
      if (std::string(framework::trim_right(jm->get_string("JOBDESC"))) == e.description) continue;
      if (!common::lock_record(t.ws, kLockSeconds, t.jobm, t.sleep)) {
        // One held definition does not stop the rest; its number goes into the message.
        r.held.push_back(e.number);
        continue;
      }
      jm->put("JOBDESC", engine::Value(e.description));
      jm->commit();
      jm->unlock_record(rec);
      ++r.updated;
      continue;
    }
    engine::Table::Batch batch(*jm);  // the definition arrives with its contents
    if (!common::record_add(t.ws, kLockSeconds, t.jobm, t.sleep)) {
      r.held.push_back(e.number);
      continue;
    }
    // Remembered at once, as the unlock below needs the new record's number.
    const uint32_t rec = jm->recno();
    common::put_named(
        *jm, {{"JOBID", engine::Value(Decimal(e.number))}, {"JOBDESC", engine::Value(e.description)}});
    // The batch is completed first, then the table is committed, and the lock goes last.
    batch.commit();
    jm->commit();
    jm->unlock_record(rec);
    ++r.added;
  }
  return r;
}

// No value means no table or no such job; a job defined with a blank description gives "" instead.
std::optional<std::string> defined_job_description(const JobTables& t, long number) {
  engine::Table* jm = t.J();
  if (!jm) return std::nullopt;
  uint32_t rec = find_job(*jm, number);
  if (!rec) return std::nullopt;
  common::KeepPlace keep(*jm);
  jm->go_to(rec);
  return std::string(framework::trim(jm->get_string("JOBDESC")));
}

std::vector<JobEntry> stored_jobs(const JobTables& t) {
  std::vector<JobEntry> out;
  engine::Table* jm = t.J();
  if (!jm) return out;
  // Entries come in the order the records were added, not by job number.
  common::KeepPlace keep(*jm, common::KeepPlace::kRecordOrder);
  for (jm->go_top(); !jm->eof(); jm->skip()) {
    std::string desc = std::string(framework::trim_right(jm->get_string("JOBDESC")));
    // Definitions with a blank description are treated as absent, so they appear in neither the
    // page's list nor job_list.
    if (std::string(framework::trim(desc)).empty()) continue;
    out.push_back({static_cast<long>(jm->get_number("JOBID").to_int()), desc});
  }
  return out;
}

std::vector<Job> job_list(const JobTables& t) {
  std::vector<Job> out;
  for (const JobEntry& e : stored_jobs(t)) {
    std::string desc = std::string(framework::trim(e.description));
    out.push_back({e.number, desc, job_entry(e.number, desc)});
  }
  return out;
}

void JOB_DEFINITIONS_PAGE(const JobPage& p, const std::vector<JobEntry>& entries, std::string_view ecurrent,
                          int lines, std::string_view notice) {
  write_job_head(p, "Wagora WEB - Job Cost Definitions", "laborsplit.htm", "", notice);
  std::string s = heading_layer(p, "JobDefinitions.gif", "Job definitions");
  s += job_form_open();
  // The count must match the rows written below, since posted_jobs reads JCode and JDesc from 1 up
  // to it.
  s += job_form_fields(p, ecurrent, lines) + common::hidden_field("jlines", std::to_string(entries.size()));
  s += common::layer("buttons", 30, 240,
                     common::image_button("savenjob", "ButSave.gif", "Save") + "&nbsp;" +
                         common::image_button("addjob", "ButNewJob.gif", "New job") + "&nbsp;" +
                         common::image_button("back5tojo", "ButBackJob.gif", "Back to job cost"),
                     5);
  std::string t = "<IMG SRC=\"" + html_attr(p.picture("JobColumns.gif")) +
                  "\" BORDER=\"0\" ALT=\"Job number and description\"><BR>\r\n<TABLE class=\"review\" "
                  "CELLPADDING=\"2\">\r\n";
  for (size_t i = 0; i < entries.size(); ++i) {
    const std::string k = std::to_string(i + 1);
    const std::string number = Decimal(entries[i].number).str(4, 0);
    t += "<TR><TD><PRE>" + html_text(number) + "</PRE>" +
         common::hidden_field("JCode" + k, std::to_string(entries[i].number)) +
         "</TD><TD><INPUT TYPE=\"text\" NAME=\"JDesc" + k + "\" VALUE=\"" +
         html_attr(entries[i].description) +
         "\" SIZE=\"32\" MAXLENGTH=\"30\" onFocus=\"this.select()\"></TD></TR>\r\n";
  }
  t += "</TABLE>\r\n";
  s += common::layer("jobs", 30, 285, t, 4);
  s += "</FORM>\r\n";
  p.out.write(s);
  write_job_tail(p);
}

}  // namespace jobs
