// The new-employee page end to end: the empty form with the company's defaults, a new
// employee as stored, the refusals, and numbers that never clash.
#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <thread>

#include "common/webpass.h"
#include "engine/date.h"
#include "engine/io/io.h"
#include "framework/settings.h"
#include "tests/employees/records_site.h"

namespace {

using namespace portal_test;
using namespace employees_test;

const std::string kNew = "Wagora WEB - New Employe Data";

class Hireintake : public RecordsTest {
 protected:
  harness::CgiResult empty_form(const Fields& state) const { return post_to("hireintake", state); }
  // The empty form filled with a new employee's data and saved.
  harness::CgiResult add(const Fields& state, const Fields& changes) const {
    harness::CgiResult page = empty_form(state);
    return post_to("hireintake", form_post(page.body, "oldempl", with(minimal(), changes), "AllSave"));
  }
  static Fields minimal() {
    return {{"First", "john"},
            {"Last", "Newman"},
            {"Address", "5 pine st"},
            {"State", "ca"},
            {"SSN", "123456789"}};
  }
  // The text shown in the pop-up after `before`, up to the next "\x3C" (an escaped "<").
  static std::string after(const std::string& page, const std::string& before) {
    size_t at = page.find(before);
    if (at == std::string::npos) return {};
    at += before.size();
    return page.substr(at, page.find("\\x3C", at) - at);
  }
};

TEST_F(Hireintake, TheEmptyFormShowsTheCompanysDefaults) {
  harness::CgiResult r = empty_form(menu_state());
  ASSERT_EQ(title_of(r.body), kNew) << r.body.substr(0, 3000);
  EXPECT_EQ(form_action(r.body, "oldempl"), "hireintake.dll");
  Fields f = form_post(r.body, "oldempl");
  EXPECT_EQ(field(f, "payperiod"), "Weekly");  // the company's PAYPERIOD
  EXPECT_EQ(field(f, "Federalst"), "Single");
  EXPECT_EQ(field(f, "statest"), "Single");
  EXPECT_EQ(field(f, "Gender"), "Male");
  EXPECT_EQ(field(f, "vacmethod"), "Never");
  EXPECT_EQ(field(f, "fex"), "01");
  EXPECT_EQ(field(f, "Hiredate"), engine::Date::today().dtoc());
  EXPECT_EQ(field(f, "BirthDate"), "  /  /  ");
  EXPECT_EQ(field(f, "Vac_Acr_Rt"), "40.0000");
  EXPECT_EQ(field(f, "Prtvsstub"), "on");
  EXPECT_EQ(field(f, "Tipped"), "<absent>");
  EXPECT_EQ(field(f, "Department"), "   1 Sales");
  EXPECT_TRUE(has(r.body, "REMINDER"));
  // No employee list, no arrows, no tab row, no hidden employee fields.
  EXPECT_FALSE(has(r.body, "getSSN"));
  EXPECT_FALSE(has(r.body, "tab_data"));
  EXPECT_EQ(field(hidden_fields(r.body, "oldempl"), "Emp_no"), "<absent>");
}

TEST_F(Hireintake, ANewEmployeeIsStoredUnderTheNextNumberWithAnInitialPassword) {
  Fields state = menu_state();
  size_t logged = changes().size();
  harness::CgiResult r = add(state, {{"Payrate", "21.50"},
                                     {"SickPrior", "8a"},
                                     {"SUIstate", "NV"},
                                     {"Sic_Hr_Rt", "0.0115"},
                                     {"fex", "3"},
                                     {"sex", "x"},
                                     {"Email", "john_n@example.com"},
                                     {"City", "fresno"},
                                     {"Hiredate", ""},
                                     {"lastRaise", ""},
                                     {"BirthDate", "02/03/1990"}});
  ASSERT_EQ(title_of(r.body), kNew) << r.body.substr(0, 3000);
  Row e = employee("0109");
  ASSERT_FALSE(e.empty()) << r.body.substr(0, 3000);
  EXPECT_EQ(e["NAME"], "NEWMAN, JOHN");
  EXPECT_EQ(e["ADDRESS"], "5 PINE ST");
  EXPECT_EQ(e["CITY"], "FRESNO");
  EXPECT_EQ(e["STATE"], "CA");
  EXPECT_EQ(e["SSN"], "123-45-6789");
  EXPECT_EQ(e["PAYRATE"], "21.500");
  EXPECT_EQ(e["OTRATE"], "32.250");
  EXPECT_EQ(e["SICKPRIOR"], "0.00");
  EXPECT_EQ(e["SUISTATE"], "NV");
  EXPECT_EQ(e["REGIONLEVY"], "CA");
  EXPECT_EQ(e["SIC_HR_RT"], "0.0115");
  EXPECT_EQ(e["EXEMPT"], "3 0");  // " 3" and " 0"
  EXPECT_EQ(e["EMAIL"], "john_n@example.com");
  EXPECT_EQ(e["STARTDATE"], engine::Date::today().dtoc());
  EXPECT_EQ(e["LASTRAISE"], engine::Date::today().dtoc());
  EXPECT_EQ(e["BIRTHDATE"], "02/03/90");
  EXPECT_EQ(e["ENDDATE"], "/  /");
  EXPECT_EQ(e["EICTABLE"], "N");
  EXPECT_EQ(e["PERIOD"], "W");
  EXPECT_EQ(e["STATUS"], "SS");
  EXPECT_EQ(e["PRTVSSTUB"], "T");
  // The initial password: shown once, in the pop-up; stored only in its one-way form.
  std::string password = after(r.body, "initial password \\x3CB\\x3E");
  ASSERT_EQ(password.size(), 8u) << r.body.substr(0, 5000);
  EXPECT_EQ(after(r.body, "Employee web login: \\x3CB\\x3E"), "ABC0109");
  proof::ProofKey key =
      *proof::ProofKey::from_hex(framework::Settings::load(site->root() + "/portal.conf").get("secret"));
  EXPECT_EQ(common::web_pass_state(e["WEB_PASS"]), common::WebPassState::Initial);
  EXPECT_TRUE(common::web_pass_matches(key, e["WEB_PASS"], password));
  // The empty form again, with the pay rate just used; nothing in the change log.
  EXPECT_EQ(field(form_post(r.body, "oldempl"), "Payrate"), "21.50");
  EXPECT_EQ(field(form_post(r.body, "oldempl"), "First"), "");
  EXPECT_EQ(changes().size(), logged);
  // The next one after it.
  add(state, {{"SSN", "123-45-6780"}});
  EXPECT_FALSE(employee("0110").empty());
}

TEST_F(Hireintake, MissingDataOrAKnownSsnAddsNobody) {
  Fields state = menu_state();
  size_t before = rows(site->data(), "ABC_MAST").size();
  for (const auto& [name, value] :
       Fields{{"First", " "}, {"Last", ""}, {"Address", "?"}, {"State", ""}, {"SSN", "none"}}) {
    harness::CgiResult r = add(state, {{name, value}});
    EXPECT_TRUE(has(r.body, "Data NOT Complete")) << name;
    EXPECT_FALSE(has(r.body, "REMINDER")) << name;
  }
  harness::CgiResult r = add(state, {{"SSN", "585916192"}});  // BAKER's, typed without separators
  EXPECT_TRUE(has(r.body, "Employee SSN: 585-91-6192already EXISTS!")) << r.body.substr(0, 3000);
  EXPECT_EQ(rows(site->data(), "ABC_MAST").size(), before);
}

// Requests of one company seldom overlap (each opening of the company's tables packs its
// job-cost lines, which needs them alone: a request that meets another gets the
// database-problem page). Those that get through never share a number.
TEST_F(Hireintake, EmployeesAddedAtTheSameMomentNeverShareANumber) {
  Fields state = menu_state();
  Fields form = form_post(empty_form(state).body, "oldempl", minimal(), "AllSave");
  constexpr int kAdds = 6;
  std::vector<std::string> titles(kAdds);
  std::vector<std::thread> threads;
  for (int i = 0; i < kAdds; ++i)
    threads.emplace_back([&, i] {
      titles[static_cast<size_t>(i)] =
          title_of(post_to("hireintake", with(form, {{"SSN", "55566670" + std::to_string(i)}})).body);
    });
  for (std::thread& t : threads) t.join();
  int shown = 0;
  for (const std::string& t : titles) {
    EXPECT_TRUE(t == kNew || t == "Wagora Web - DATABASE Problem") << t;
    shown += t == kNew;
  }
  std::set<std::string> numbers;
  int added = 0;
  for (const Row& e : rows(site->data(), "ABC_MAST")) {
    EXPECT_TRUE(numbers.insert(e.at("EMP_NO")).second) << "twice: " << e.at("EMP_NO");
    if (e.at("SSN").rfind("555-66-670", 0) == 0) {
      ++added;
      EXPECT_EQ(e.at("NAME"), "NEWMAN, JOHN");
    }
  }
  EXPECT_EQ(added, shown);
  EXPECT_GE(added, 1);
}

// Another program appends a record while this one adds an employee: the record appended
// first is numbered first, and this one takes the number after it.
TEST_F(Hireintake, ARecordAppendedBeforeIsNumberedFirst) {
  Fields state = menu_state();
  Fields form = form_post(empty_form(state).body, "oldempl", minimal(), "AllSave");
  auto other = hold_new_record();
  std::string title;
  std::thread intake([&] { title = title_of(post_to("hireintake", form).body); });
  std::this_thread::sleep_for(std::chrono::milliseconds(800));
  // The other program numbers its record after the highest, as the desktop does, and
  // lets it go.
  other->put("EMP_NO", engine::Value("0109"));
  other->put("NAME", engine::Value("OTHER, PROGRAM"));
  other->commit();
  other.reset();
  intake.join();
  EXPECT_EQ(title, kNew);
  EXPECT_EQ(employee("0109")["NAME"], "OTHER, PROGRAM");
  EXPECT_EQ(employee("0110")["NAME"], "NEWMAN, JOHN");
}

TEST_F(Hireintake, ARecordBeingAddedElsewhereIsWaitedForThenReported) {
  Fields state = menu_state();
  harness::CgiResult page = empty_form(state);
  // Another program appended a record and is still filling it.
  auto held = hold_new_record();
  harness::CgiResult r = post_to("hireintake", form_post(page.body, "oldempl", minimal(), "AllSave"));
  EXPECT_TRUE(has(r.body, "was not added")) << r.body.substr(0, 3000);
  held.reset();
  for (const Row& e : rows(site->data(), "ABC_MAST")) EXPECT_NE(e.at("SSN"), "123-45-6789");
}

// A new employee's save killed at every write and with the disk full from every write on
// (tests/harness/crash_loop.h): the employee is in the master whole, under its number, or
// not at all; never a blank record, which would take a number and show in every list.
TEST_F(Hireintake, TheNewEmployeeIsWholeOrAbsentWhereverTheSaveStops) {
  if (!engine::io::fault_points_built()) GTEST_SKIP() << "built without the engine's fault point";
  Fields form = form_post(empty_form(menu_state()).body, "oldempl", minimal(), "AllSave");
  crash_everywhere("hireintake", form, "ABC_MAST", {"EMP_NO", "NAME", "SSN", "ADDRESS", "PAYRATE"},
                   PORTAL_DBF_PROGRAM);
}

TEST_F(Hireintake, RightsBelowNewEmployeeAreRefused) {
  // ANN (rights 9) may; CLERK (6) may; REPORTS (1) may not.
  EXPECT_EQ(title_of(empty_form(menu_state("CLERK", "CLERK1")).body), kNew);
  harness::CgiResult menu = signin("REPORTS", "REPORTS1");
  Fields f = hidden_fields(menu.body, "catalogdesk");
  ASSERT_GE(f.size(), 5u);
  EXPECT_EQ(title_of(empty_form(Fields(f.begin(), f.begin() + 5)).body), kWrong);
}

}  // namespace
