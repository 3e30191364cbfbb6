// Guessing is slowed to a few tries, through the web server: failed sign-ins are logged,
// a user name or a client address with too many of them is refused for the pause (the
// right password included) with a page that says so, and signs in again after it.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "common/scramble.h"
#include "common/webpass.h"
#include "framework/settings.h"
#include "portal/throttle.h"
#include "tests/portal/served_site.h"

namespace portal_test {
namespace {

using Fields = std::vector<std::pair<std::string, std::string>>;

const std::string kPaused = "Wagora Web - Sign-in Paused";
const std::string kStaffRefused = "Wagora Web - Forced Local User Log-off (no Local User Password)";

class Throttle : public ServedSiteTest {
 protected:
  void SetUp() override {
    SiteTest::SetUp();
    if (IsSkipped()) return;
    std::ofstream(site->root() + "/portal.conf", std::ios::app)
        << "signin_failures_per_name = 3\nsignin_failures_per_address = 6\n"
           "signin_failure_window_seconds = 600\nsignin_pause_seconds = 2\n";
    serve();
  }
  std::string title(const httplib::Result& r) const {
    return r && r->status == 200 ? title_of(r->body) : "-";
  }
  Fields employer(const std::string& user, const std::string& password) const {
    return {{"UserID", user}, {"UserPassword", password}, {"getYear", site->yy}, {"logbutton.x", "4"},
            {"xyz", "XYZ"},   {"justbegin", "T"},         {"employee", "F"}};
  }
  httplib::Result post(const Fields& f) const {
    return client().Post(program("gatehouse"), form_encode(f), "application/x-www-form-urlencoded");
  }
  std::vector<Row> weblog() const { return rows(site->data(), "weblog"); }
  void wait_out_the_pause() const { std::this_thread::sleep_for(std::chrono::milliseconds(2300)); }
};

TEST_F(Throttle, AUserNameIsPausedAfterItsFailuresAndSignsInAfterThePause) {
  for (int i = 0; i < 3; ++i) EXPECT_EQ(title(sign_in("ADMIN", "WRONG" + std::to_string(i))), kWrong) << i;
  // Each failure is in the sign-in log, without a password and marked as failed.
  std::vector<Row> log = weblog();
  ASSERT_EQ(log.size(), 3u);
  for (const Row& r : log) {
    EXPECT_EQ(r.at("LSUCCESS"), "F");
    EXPECT_EQ(r.at("USERID"), common::WEBENCRYPT("ADMIN"));
    EXPECT_EQ(r.at("PASSWORD"), "");
    EXPECT_EQ(r.at("PAYID"), "");
  }
  // Now even the right password is refused, with a page that says why and until when;
  // a refused try is not logged and does not lengthen the pause.
  httplib::Result r = sign_in("admin", "ADMIN1");
  ASSERT_EQ(title(r), kPaused);
  EXPECT_TRUE(has(r->body, "too many failed sign-ins")) << r->body;
  EXPECT_TRUE(has(r->body, "Signing in is paused until "));
  EXPECT_EQ(weblog().size(), 3u);
  // Another user of the same address is not paused.
  EXPECT_EQ(title(sign_in("CLERK", "CLERK1")), kMenu);

  wait_out_the_pause();
  EXPECT_EQ(title(sign_in("ADMIN", "ADMIN1")), kMenu);
  log = weblog();
  ASSERT_EQ(log.size(), 5u);
  EXPECT_EQ(log.back().at("LSUCCESS"), "T");
  EXPECT_EQ(log.back().at("PAYID"), "ABC");
  // The success started the name's count again: two failures do not pause it.
  for (int i = 0; i < 2; ++i) EXPECT_EQ(title(sign_in("ADMIN", "WRONG")), kWrong);
  EXPECT_EQ(title(sign_in("ADMIN", "ADMIN1")), kMenu);
}

TEST_F(Throttle, AClientAddressIsPausedAfterItsFailures) {
  // Six names, one failure each: the address reaches its limit.
  for (int i = 0; i < 6; ++i) EXPECT_EQ(title(sign_in("GUESS" + std::to_string(i), "X")), kWrong) << i;
  EXPECT_EQ(title(sign_in("CLERK", "CLERK1")), kPaused);
  // The staff password and the employee sign-in from that address too.
  EXPECT_EQ(title(post({{"hlocal", "T"}, {"fromhtm", "F"}, {"pass", "STAFF1"}, {"xyz", "XYZ"}})), kPaused);
  // Another address signs in.
  std::string other = post_from("127.0.0.2", program("gatehouse"), form_encode(employer("CLERK", "CLERK1")));
  EXPECT_EQ(title_of(other), kMenu);
  wait_out_the_pause();
  EXPECT_EQ(title(sign_in("CLERK", "CLERK1")), kMenu);
}

TEST_F(Throttle, StaffPasswordsAreCountedByAddressAndLogged) {
  Fields staff = {{"hlocal", "T"}, {"fromhtm", "F"}, {"pass", "WRONG"}, {"xyz", "XYZ"}};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(title(post(staff)), kStaffRefused) << i;
  std::vector<Row> log = rows(site->data(), "webloclg");
  ASSERT_EQ(log.size(), 6u);
  for (const Row& r : log) {
    EXPECT_EQ(r.at("PAYID"), "");
    EXPECT_EQ(r.at("LOCNAME"), "");
    EXPECT_EQ(r.at("LOCPASS"), "");
  }
  staff[2].second = "STAFF1";
  EXPECT_EQ(title(post(staff)), kPaused);
  wait_out_the_pause();
  EXPECT_EQ(title(post(staff)), "Wagora Web - Local User ID retreival");
}

TEST_F(Throttle, AnEmployeeIdIsPausedAfterItsFailures) {
  auto employee = [&](const std::string& id, const std::string& password) {
    return title(post({{"UserIDE", id},
                       {"UserPasswordE", password},
                       {"GetYearE", site->yy},
                       {"xyz", "XYZ"},
                       {"justbegin", "T"},
                       {"employee", "T"}}));
  };
  for (int i = 0; i < 3; ++i) EXPECT_EQ(employee("ABC0101", "NOPE"), kInfo) << i;
  EXPECT_EQ(employee("ABC0101", "EMP0101"), kPaused);
  EXPECT_EQ(employee("ABC0102", "EMP0102"), kEmployeeMenu);
  wait_out_the_pause();
  EXPECT_EQ(employee("ABC0101", "EMP0101"), kEmployeeMenu);
}

// The counting itself, at moments of the test's choosing.
TEST(ThrottleRulesTest, WindowLimitAndPause) {
  portal::ThrottleRules rules{
      .name_failures = 3, .address_failures = 6, .window_seconds = 60, .pause_seconds = 30};
  auto at = [](int64_t s) { return proof::Moment::from_seconds(1000000 + s); };
  portal::FailureCount c;
  c = portal::after_failure(c, 3, rules, at(0));
  c = portal::after_failure(c, 3, rules, at(10));
  EXPECT_EQ(c.count, 2);
  EXPECT_EQ(c.paused_until_ms, 0);
  // Past the window the old failures count no more.
  c = portal::after_failure(c, 3, rules, at(70));
  EXPECT_EQ(c.count, 1);
  c = portal::after_failure(c, 3, rules, at(71));
  c = portal::after_failure(c, 3, rules, at(72));
  EXPECT_EQ(c.paused_until_ms, at(102).ms);
  EXPECT_EQ(portal::FailureCount::parse(c.text()).paused_until_ms, c.paused_until_ms);
  // After the pause counting starts again.
  c = portal::after_failure(c, 3, rules, at(103));
  EXPECT_EQ(c.count, 1);
  EXPECT_EQ(c.paused_until_ms, 0);
  // No limit: nothing is counted.
  EXPECT_EQ(portal::after_failure({}, 0, rules, at(0)).count, 0);
  EXPECT_EQ(portal::FailureCount::parse(std::string("garbage")).count, 0);
}

}  // namespace
}  // namespace portal_test
