#include "common/pagestate.h"

#include "framework/escape.h"
#include "framework/process.h"
#include "framework/text.h"

namespace common {

const QueryFormat PAGE_STATE_QUERY = {"xxUname", "xxUpass", "hregister", "haddendum", "hcompany"};
const QueryFormat LOGOFF_QUERY = {"xxUname", "xxUpass", "hregister", "haddendum", "hcompany", "action"};
const QueryFormat PAYROLL_QUERY = {"xxUname", "xxUpass",   "hregister",   "haddendum", "hcompany",  "newmark",
                                   "paydate", "periodend", "periodstart", "frequency", "selection", "method"};
const QueryFormat DETAIL_QUERY = {"xxUname", "xxUpass",    "hregister", "haddendum",   "hcompany",
                                  "number",  "paydate",    "periodend", "periodstart", "frequency",
                                  "origin",  "department", "method"};
const QueryFormat EMPLOYEE_RECORD_QUERY = {"xxUname",  "xxUpass", "hregister", "haddendum",
                                           "hcompany", "hssn",    "Emp_no"};
const QueryFormat EMPLOYEE_TAB_QUERY = {"xxUname",   "xxUpass",  "hregister", "origin",
                                        "haddendum", "hcompany", "hssn",      "Emp_no"};

std::string PageState::query_value(std::string_view name) const {
  for (const auto& [n, v] : query)
    if (framework::iequals(n, name)) return v;
  return {};
}

namespace {

std::string posted(const framework::FieldList& fields, std::string_view name) {
  const std::string* v = fields.find(name);
  return !v || *v == framework::kNil ? std::string() : *v;
}

}  // namespace

PageState read_page_state(const framework::FieldList& fields, std::string_view query_string,
                          const QueryFormat& format) {
  PageState s;
  std::string xyz = posted(fields, "xyz");
  s.sign_in_post = xyz == "XYZ" || xyz == "ZYX";
  std::string_view query = framework::trim(query_string);
  if (query == framework::kNil) query = {};

  if (!query.empty() && !s.sign_in_post) {
    s.from_query = true;
    std::vector<std::string> values = proof::read_query(query, format.size());
    for (size_t i = 0; i < format.size(); ++i) s.query.emplace_back(std::string(format[i]), values[i]);
    s.xxUname = s.query_value("xxUname");
    s.xxUpass = s.query_value("xxUpass");
    s.hregister = s.query_value("hregister");
    s.haddendum = s.query_value("haddendum");
    s.hcompany = s.query_value("hcompany");
    proof::read_employee_link(s);
    return s;
  }
  s.xxUname = posted(fields, "xxUname");
  s.xxUpass = posted(fields, "xxUpass");
  s.hregister = posted(fields, "hregister");
  s.haddendum = posted(fields, "haddendum");
  s.hcompany = posted(fields, "hcompany");
  s.employee = posted(fields, "employee");
  s.UserIDE = posted(fields, "UserIDE");
  s.UserPasswordE = posted(fields, "UserPasswordE");
  s.GetYearE = posted(fields, "GetYearE");
  s.Client = posted(fields, "Client");
  s.xUserID = posted(fields, "xUserID");
  s.xUser = posted(fields, "xUser");
  s.xUserPass = posted(fields, "xUserPass");
  return s;
}

std::string entry_method(std::string_view query_string) {
  std::string_view q = framework::trim(query_string);
  if (q.empty() || q == framework::kNil) return {};
  return std::string(1, q.back());
}

// ---- writers ----

std::string page_state_query(const proof::PageStateFields& f, const std::vector<std::string>& more) {
  std::vector<std::string> v = {f.xxUname, f.xxUpass, f.hregister, f.haddendum, f.hcompany};
  v.insert(v.end(), more.begin(), more.end());
  return proof::make_query(v);
}

std::string hidden_field(std::string_view name, std::string_view value) {
  return "<INPUT TYPE=\"hidden\" NAME=\"" + framework::html_attr(name) + "\" VALUE=\"" +
         framework::html_attr(value) + "\">";
}

std::string page_state_hidden_fields(const proof::PageStateFields& f) {
  return hidden_field("xxUname", f.xxUname) + hidden_field("xxUpass", f.xxUpass) +
         hidden_field("hregister", f.hregister) + hidden_field("haddendum", f.haddendum) +
         hidden_field("hcompany", f.hcompany);
}

std::string employee_hidden_fields(const PageState& s) {
  return hidden_field("employee", s.employee) + hidden_field("GetYearE", s.GetYearE) +
         hidden_field("UserIDE", s.UserIDE) + hidden_field("UserPasswordE", s.UserPasswordE) +
         hidden_field("Client", s.Client);
}

// ---- the company name ----

std::string company_display(std::string_view hcompany) {
  std::string s(hcompany);
  for (char& c : s)
    if (c == '_' || c == '#' || c == '\'') c = ' ';
  s = framework::ascii_upper(s);
  if (s.size() > 40) s.resize(40);
  if (framework::trim(s).empty()) return "XXX???";
  return s;
}

std::string company_state_text(std::string_view title) {
  std::string s(framework::trim(title));
  for (char& c : s)
    if (c == '\'' || c == '"' || c == '[' || c == '#' || c == ' ') c = '_';
  return s;
}

// ---- the process's names ----

Session& session() { return framework::P().part<Session>(); }

PageState& READ_PAGE_STATE(const QueryFormat& format) {
  framework::Process& p = framework::P();
  Session& s = session();
  s.state = read_page_state(p.AFIELDARRAY, p.VARARRAY[framework::slot::kQueryString], format);
  const PageState& st = s.state;
  p.XUNAME = st.xxUname;
  if (st.employee == "T") {
    std::optional<proof::EmployeeIdentity> id = proof::employee_identity(st);
    p.XUPASS = id ? id->proof : std::string();
  } else {
    p.XUPASS = st.xxUpass;
  }
  p.LREGISTER = st.hregister;
  std::string code = st.haddendum;
  if (st.employee == "T" && code.empty()) {
    std::optional<proof::EmployeeIdentity> id = proof::employee_identity(st);
    if (id) code = id->company;
  }
  p.CUSERID = proof::valid_company_code(code) ? code : std::string();
  p.CADDENDUM = p.CUSERID.empty() ? std::string() : p.CUSERID + "_";
  return s.state;
}

}  // namespace common
