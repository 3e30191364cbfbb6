/*
 * Gives the tests two ways into one installation: requests run through the site's programs, and
 * direct access to its data tables through the engine. A page test reads a form out of a returned
 * page with form_post, which works out what a browser would post, and sends the result back with
 * post_to. The table helpers open their own handle on each call, so a change is committed before
 * the handle goes, and a lock lasts only while its handle lives. Setup failures in these helpers
 * throw, whereas an employee or form that is not found comes back empty.
 */
#include "tests/employees/records_site.h"

#include <regex>
#include <stdexcept>

#include "common/skeleton.h"
#include "engine/workspace.h"
#include "framework/files.h"

namespace employees_test {

using namespace portal_test;

namespace {

// The attributes of a tag: NAME="v" pairs (names upper-cased) and bare flags.
std::vector<std::pair<std::string, std::string>> attributes(const std::string& tag) {
  std::vector<std::pair<std::string, std::string>> out;
  static const std::regex attr(R"re(([A-Za-z\-]+)(="([^"]*)"|=([^\s>]+))?)re");
  // Cut at the first space so the element name is not read as a bare flag; a tag without a space
  // has no attributes.
  std::string body = tag.substr(tag.find(' ') == std::string::npos ? tag.size() : tag.find(' '));
  for (auto it = std::sregex_iterator(body.begin(), body.end(), attr); it != std::sregex_iterator(); ++it) {
    std::string name = (*it)[1];
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // Tests whether the quoted group matched, not whether it is empty, because VALUE="" is a real
    // empty value. A bare flag matches neither group and gets an empty value.
    std::string value = (*it)[3].matched ? std::string((*it)[3]) : std::string((*it)[4]);
    out.emplace_back(name, decode_entities(value));
  }
  return out;
}

// Names are compared upper-cased, as attributes() returns them. The fallback stands in for an
// absent attribute only: one present but empty returns the empty text.
std::string attr(const std::vector<std::pair<std::string, std::string>>& a, const std::string& name,
                 const std::string& fallback = "") {
  for (const auto& [n, v] : a)
    if (n == name) return v;
  return fallback;
}
bool flag(const std::vector<std::pair<std::string, std::string>>& a, const std::string& name) {
  for (const auto& [n, v] : a)
    if (n == name) return true;
  return false;
}

}  // namespace

// Overwrites every field of that name in its place and appends unknown ones at the end, so the
// page's field order survives. For example, a=1 with changes a=2 and b=3 gives a=2, b=3.
Fields with(Fields base, const Fields& changes) {
  for (const auto& [n, v] : changes) {
    bool found = false;
    for (auto& [bn, bv] : base)
      if (bn == n) {
        bv = v;
        found = true;
      }
    if (!found) base.emplace_back(n, v);
  }
  return base;
}

Fields RecordsTest::menu_state(const std::string& user, const std::string& password) const {
  harness::CgiResult menu = signin(user, password);
  Fields f = hidden_fields(menu.body, "chge");
  if (f.empty()) f = hidden_fields(menu.body, "newe");
  // The minimum keeps the range valid when the sign-in gave a page with fewer than five hidden
  // fields.
  return Fields(f.begin(), f.begin() + std::min<size_t>(5, f.size()));
}

harness::CgiResult RecordsTest::post_to(const std::string& program, const Fields& fields) const {
  return site->run(program, post(fields));
}

harness::CgiResult RecordsTest::link_to(const std::string& program, const std::string& query) const {
  return site->run(program, link(query));
}

Row RecordsTest::employee(const std::string& number) const {
  for (const Row& r : rows(site->data(), "ABC_MAST"))
    if (r.at("EMP_NO") == number) return r;
  return {};
}

namespace {

engine::Settings& test_settings() {
  static engine::Settings s = [] {
    engine::Settings x;
    x.deleted_hidden = true;
    return x;
  }();
  return s;
}

std::unique_ptr<engine::Table> open_data_table(const std::string& folder, const std::string& name) {
  std::optional<std::string> path = framework::find_file_nocase(folder, name + ".dbf");
  if (!path) throw std::runtime_error("no table " + name);
  auto t = engine::Table::open(*path, engine::OpenMode::Shared, test_settings(), common::page_index_driver());
  if (!t) throw std::runtime_error("table " + name + " is held");
  return t;
}

// Leaves the table on the record found, which the callers then lock and write; on a miss it stands
// at the end.
bool seek_number(engine::Table& t, const std::string& number) {
  for (t.go_top(); !t.eof(); t.skip())
    if (t.get_string("EMP_NO") == number) return true;
  return false;
}

}  // namespace

void RecordsTest::set_field(const std::string& number, const std::string& field,
                            const engine::Value& v) const {
  auto t = open_data_table(site->data(), "ABC_MAST");
  // The seek must come first, since the lock is taken on the current record. A missing number and
  // a refused lock throw the same message.
  if (!seek_number(*t, number) || !t->lock_record()) throw std::runtime_error("no employee " + number);
  t->put(field, v);
  // Committed before the lock goes, so whoever locks the record next finds the new value.
  t->commit();
  t->unlock_all();
}

void RecordsTest::add_payroll_row(const std::string& number) const {
  auto t = open_data_table(site->data(), "ABC_TEXT");
  if (!t->append_blank()) throw std::runtime_error("append refused");
  t->put("EMP_NO", engine::Value(number));
  t->put("NAME", engine::Value("PAYROLL ROW"));
  t->put("SSNO", engine::Value("000-00-0000"));
  t->commit();
  t->unlock_all();
}

// The caller must keep the returned table: dropping it ends the hold at once.
std::unique_ptr<engine::Table> RecordsTest::hold(const std::string& number) const {
  auto t = open_data_table(site->data(), "ABC_MAST");
  if (!seek_number(*t, number) || !t->lock_record()) throw std::runtime_error("cannot hold " + number);
  return t;
}

std::unique_ptr<engine::Table> RecordsTest::hold_new_record() const {
  auto t = open_data_table(site->data(), "ABC_MAST");
  if (!t->append_blank()) throw std::runtime_error("append refused");
  // Writes the blank record out for other programs to meet, without unlocking it; its number stays
  // blank until the caller puts one.
  t->commit();
  return t;
}

Fields RecordsTest::form_post(const std::string& page, const std::string& form, const Fields& changes,
                              const std::string& button) {
  size_t at = page.find("<FORM Name=\"" + form + "\"");
  if (at == std::string::npos) return {};
  // Without a closing tag the length runs past the end, and substr then takes the rest of the
  // page.
  std::string text = page.substr(at, page.find("</FORM>", at) - at);
  Fields out;
  static const std::regex element(R"re(<(INPUT|SELECT)\b[^>]*>|</SELECT>|<OPTION\b[^>]*>)re",
                                  std::regex::icase);
  std::string select_name, first_option, chosen;
  bool in_select = false, have_choice = false;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), element); it != std::sregex_iterator();
       ++it) {
    std::string tag = (*it)[0];
    std::string upper = tag.substr(0, 8);
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    auto a = attributes(tag);
    if (upper.rfind("<INPUT", 0) == 0) {
      std::string type = attr(a, "TYPE", "text");
      for (char& c : type) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      std::string name = attr(a, "NAME");
      // Browsers post no nameless or disabled field, and a button only when pressed; the pressed
      // one is added at the end.
      if (name.empty() || flag(a, "DISABLED") || type == "image" || type == "submit") continue;
      if (type == "checkbox" || type == "radio") {
        // An unchecked box posts nothing at all, and a checked one without a VALUE posts "on".
        if (flag(a, "CHECKED")) out.emplace_back(name, attr(a, "VALUE", "on"));
      } else {
        out.emplace_back(name, attr(a, "VALUE"));
      }
    } else if (upper.rfind("<SELECT", 0) == 0) {
      in_select = true;
      have_choice = false;
      select_name = attr(a, "NAME");
      first_option.clear();
      chosen.clear();
    } else if (upper.rfind("<OPTION", 0) == 0 && in_select) {
      std::string value = attr(a, "VALUE");
      if (first_option.empty() && !have_choice) first_option = value;
      if (flag(a, "SELECTED")) {
        chosen = value;
        have_choice = true;
      }
    } else if (in_select) {
      in_select = false;
      bool any = have_choice || !first_option.empty() || text.find("<OPTION") != std::string::npos;
      if (!select_name.empty() && any) out.emplace_back(select_name, have_choice ? chosen : first_option);
    }
  }
  // Applied after the page's own fields, so a change can also add a field the form does not post,
  // such as an unchecked box, but cannot remove one.
  out = with(out, changes);
  if (!button.empty()) {
    // An image button is posted as its click position, so AllSave becomes AllSave.x and AllSave.y.
    out.emplace_back(button + ".x", "7");
    out.emplace_back(button + ".y", "7");
  }
  return out;
}

}  // namespace employees_test
