// The employee pages on a fresh installation: a signed-in employer's page state, posts to
// the record pages as their forms post them, and the master read back.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/table.h"
#include "engine/value.h"
#include "tests/portal/site.h"

namespace employees_test {

using Fields = std::vector<std::pair<std::string, std::string>>;

class RecordsTest : public portal_test::SiteTest {
 protected:
  // The page state of a sign-in's main menu (the fields its "change employee" entry posts).
  Fields menu_state(const std::string& user = "ADMIN", const std::string& password = "ADMIN1") const;
  // A post to a program of the installation.
  harness::CgiResult post_to(const std::string& program, const Fields& fields) const;
  // A link with this query.
  harness::CgiResult link_to(const std::string& program, const std::string& query) const;
  // The master record of an employee number (empty when none).
  portal_test::Row employee(const std::string& number) const;
  // Sets a field of an employee's master record.
  void set_field(const std::string& number, const std::string& field, const engine::Value& v) const;
  // A row of the current payroll for the employee (the table exists once a page ran).
  void add_payroll_row(const std::string& number) const;
  // The employee's master record held locked by another process until the object goes.
  std::unique_ptr<engine::Table> hold(const std::string& number) const;
  // A blank record appended to the master and held locked, as another program does while it
  // fills a new record.
  std::unique_ptr<engine::Table> hold_new_record() const;
  // The change rows of the company, in record order.
  std::vector<portal_test::Row> changes() const { return portal_test::rows(site->data(), "ABC_CHGS"); }

  // The fields a browser posts for a form of the page (hidden, text, checked boxes,
  // selected options), with `changes` put over them and `button` pressed.
  static Fields form_post(const std::string& page, const std::string& form, const Fields& changes = {},
                          const std::string& button = {});
};

// Replaces or adds the fields.
Fields with(Fields base, const Fields& changes);

}  // namespace employees_test
