// An installation for the portal's end-to-end tests: laid out by the installation tool
// in a fresh folder, with data folders made by the bureau data tool, and the programs
// run through the CGI harness as the web server runs them (working folder, settings).
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "proof/proof.h"
#include "tests/harness/cgi_harness.h"

namespace portal_test {

class Site {
 public:
  // Years: two digits each; empty for this year only.
  explicit Site(std::vector<std::string> years = {});

  const std::string& root() const { return dir_.path(); }
  std::string yy;  // the first (or only) year
  std::string year_dir(const std::string& y = {}) const;
  std::string data(const std::string& y = {}) const;  // DATA<yy>
  std::string demo(const std::string& y = {}) const;  // DEMO<yy>

  // A program of the year's installation, run in its folder (with these changes of the
  // environment).
  harness::CgiResult run(
      const std::string& program, harness::CgiRequest req, const std::string& y = {},
      const std::vector<std::pair<std::string, std::optional<std::string>>>& env = {}) const;
  // A sign-in program of the server root, run in the web root.
  harness::CgiResult gate(const std::string& program, harness::CgiRequest req) const;

 private:
  harness::TempDir dir_;
};

// The titles of the main menu, of the refused sign-in, of the employee's pages and of the
// information page.
extern const std::string kMenu;
extern const std::string kWrong;
extern const std::string kEmployeeMenu;
extern const std::string kInfo;

// A post of these fields.
harness::CgiRequest post(std::vector<std::pair<std::string, std::string>> fields);
// A link with this query.
harness::CgiRequest link(const std::string& query);

// ---- reading pages ----
// The page's entities (&lt; &gt; &quot; &#39; &amp;) decoded.
std::string decode_entities(std::string s);
std::string title_of(const std::string& page);
bool has(const std::string& page, const std::string& text);
// The hidden fields of the form named `form` (entities decoded), in page order.
std::vector<std::pair<std::string, std::string>> hidden_fields(const std::string& page,
                                                               const std::string& form);
std::string field(const std::vector<std::pair<std::string, std::string>>& fields, const std::string& name);
// The page state of these five fields (as a menu posts them to its entries).
proof::PageStateFields state_struct(const std::vector<std::pair<std::string, std::string>>& fields);
// The form's Action.
std::string form_action(const std::string& page, const std::string& form);
// The names of the forms of a page, in order.
std::vector<std::string> form_names(const std::string& page);
// The HREF of the first link whose target begins with `prefix` (entities decoded).
std::string link_target(const std::string& page, const std::string& prefix);

// ---- reading and changing tables ----
using Row = std::map<std::string, std::string>;  // field -> trimmed text ("T"/"F" for logicals)
// Every record in record order; "" when the table does not exist.
std::vector<Row> rows(const std::string& folder, const std::string& table);
// Sets `field` of every record for which `match` holds; returns how many.
int update(const std::string& folder, const std::string& table, const std::function<bool(const Row&)>& match,
           const std::string& field, const std::string& value);

// The record number (1-based, record order) of the web user `name` (plain) of `company`;
// 0 when there is none.
uint32_t user_record(const std::string& folder, const std::string& company, const std::string& name);

// True when the table engine can open indexed tables (the page programs need it).
bool index_driver_ready();

// A fixture with a fresh installation of this year for every test.
class SiteTest : public ::testing::Test {
 protected:
  void SetUp() override;

  // An employer's sign-in, posted to the login hub as the sign-in page posts it.
  harness::CgiResult signin(const std::string& user, const std::string& password) const;
  // The path of a file of the data folder (found in any case; as named when absent).
  std::string file(const std::string& name) const;
  // A post of `form` to `program` killed at every write and with the disk full from every
  // write on (tests/harness/crash_loop.h), the data folder put back before each run; the
  // table of the data folder it changes is checked by `checker` (portal-dbf) and compared by
  // the fields named.
  void crash_everywhere(const std::string& program,
                        const std::vector<std::pair<std::string, std::string>>& form,
                        const std::string& table, const std::vector<std::string>& fields,
                        const std::string& checker) const;

  std::unique_ptr<Site> site;
};

}  // namespace portal_test
