/*
 * Moves an employee's deduction slots between the tables and the web page. Reading turns the
 * master's current record and the company's captions into display rows, with gaps filled by blanks
 * or zeros. Saving takes two steps: the posted form becomes a set of optional values, and those
 * that are present are written to the employee's record under a lock. An absent value travels
 * through as an empty optional and leaves its stored field alone. The page script repeats the slot
 * count and the method texts, so they have to change together.
 */
#include "common/standingdeds.h"

#include "common/empnumbers.h"
#include "common/locking.h"
#include "common/pages.h"
#include "common/tables.h"
#include "engine/decimal.h"
#include "framework/text.h"

namespace common {

// The first letter of each text is the code kept in PCNTOF. The none entry has to stay last,
// because chosen() falls back to the last index, and has to begin with "<", which TAKE_ARR_VAR
// turns into a blank.
const std::vector<std::string> DEDUCTION_METHODS = {"Amount",      "Percent",    "Hourly Rate",
                                                    "Garnishment", "Disposable", "<< None >>"};

namespace {

// First letters of the five real methods above; choices() treats a letter outside this set as one
// to be offered by itself.
constexpr std::string_view kMethodLetters = "APHGD";

std::string slot(const char* family, int n) { return family + std::to_string(n); }

// A missing field or a table at its end counts as zero, so the tab still gets a formatted number.
engine::Decimal number_of(const engine::Table& t, const std::string& field) {
  return t.has_field(field) && !t.eof() ? t.get_number(field) : engine::Decimal();
}

// An empty text is still a posted value; only an absent name or kNil gives nothing. GO_SAVE_DED
// relies on this difference to tell a cleared input from one the page did not send.
std::optional<std::string> posted(const framework::FieldList& f, const std::string& name) {
  const std::string* v = f.find(name);
  if (!v || *v == framework::kNil) return std::nullopt;
  return *v;
}

}  // namespace

std::vector<std::string> DeductionRow::choices() const {
  std::vector<std::string> v = DEDUCTION_METHODS;
  // A stored "X" becomes a seventh choice in front of the usual six. When it is posted back,
  // TAKE_ARR_VAR takes its first letter and the code survives the save.
  if (method != ' ' && kMethodLetters.find(method) == std::string_view::npos)
    v.insert(v.begin(), std::string(1, method));
  return v;
}

// Returns an index into what choices() gives, not into DEDUCTION_METHODS: "G" is at 3, while an
// unknown "X" is at 0 because it was put in front. A blank method selects the last entry.
size_t DeductionRow::chosen() const {
  std::vector<std::string> v = choices();
  if (method == ' ') return v.size() - 1;
  for (size_t i = 0; i < v.size(); ++i)
    if (v[i].front() == method) return i;
  return v.size() - 1;
}

std::vector<DeductionRow> GET_DATA_DED(const engine::Table& master, const engine::Table& company,
                                       engine::Table* agencies) {
  std::string methods =
      master.eof() || !master.has_field("PCNTOF") ? std::string() : master.get_string("PCNTOF");
  std::string payees =
      master.eof() || !master.has_field("PAYEES") ? std::string() : master.get_string("PAYEES");
  std::string emp_no = master.eof() ? std::string() : field_text(master, "EMP_NO");

  // The agencies of the employee, one choice each.
  std::vector<std::string> agency_choices;
  if (agencies && !emp_no.empty() && agencies->has_field("EMP_NO")) {
    // Declared before set_order, so that the order and record noted are the caller's; they are put
    // back when this block ends.
    KeepPlace keep(*agencies);
    if (agencies->set_order("emp_no")) {
      // The tag keeps the records of one employee together, so the walk can stop at the first
      // different EMP_NO.
      for (agencies->seek(engine::Value(emp_no), true);
           !agencies->eof() && framework::trim_right(agencies->get_string("EMP_NO")) == emp_no;
           agencies->skip()) {
        std::string payee = field_text(*agencies, "PAYEE");
        if (payee.size() > 22) payee.resize(22);
        agency_choices.push_back(STRZERO(agencies->get_number("PAYEENO"), 3, 0) + " " + payee);
      }
    }
  }
  // The list always holds an entry, either the placeholder alone or the prompt followed by the
  // agencies found.
  if (agency_choices.empty())
    agency_choices = {"000 No Agencies Defined!"};
  else
    agency_choices.insert(agency_choices.begin(), ">>> Select the Agency!");

  std::vector<DeductionRow> rows;
  for (int n = 1; n <= DEDUCTION_SLOTS; ++n) {
    DeductionRow r;
    r.n = n;
    // Slot n is character n - 1 of PCNTOF. A short or empty text gives a blank method for the
    // slots past its end.
    r.method = static_cast<size_t>(n) <= methods.size() ? framework::ascii_upper(methods[n - 1]) : ' ';
    std::string caption =
        company.has_field(slot("DNAME", n)) ? company.get_string(slot("DNAME", n)) : std::string();
    r.caption = caption.substr(0, 15);
    r.ded = number_of(master, slot("DED", n)).str(9, 2);
    r.tdate = number_of(master, slot("TDATE", n)).str(9, 2);
    r.lmt = number_of(master, slot("LMT", n)).str(9, 2);
    r.pcnt = number_of(master, slot("PCNT", n)).str(7, 3);
    r.hrate = number_of(master, slot("HRATE", n)).str(7, 3);
    // Slot 1 starts at 0 and slot 3 at 8. The test below is needed because substr throws when its
    // start lies past the end of the text.
    size_t at = static_cast<size_t>(n - 1) * 4;
    r.payee = at < payees.size() ? payees.substr(at, 4) : std::string();
    r.agencies = agency_choices;
    rows.push_back(std::move(r));
  }
  return rows;
}

// The arrays are indexed by slot number from 1, which leaves element 0 unused.
DeductionPost TAKE_ARR_VAR(const framework::FieldList& f) {
  DeductionPost p;
  for (int n = 1; n <= DEDUCTION_SLOTS; ++n) {
    std::string k = std::to_string(n);
    if (std::optional<std::string> m = posted(f, "aray" + k)) {
      std::string_view v = framework::trim(*m);
      // "Hourly Rate" gives "H"; "<< None >>" and an empty text give a blank, which clears the
      // stored letter. An absent field leaves the optional empty instead, and the stored letter
      // stays.
      p.method[n] = v.empty() || v.front() == '<' ? ' ' : framework::ascii_upper(v.front());
    }
    p.ded[n] = posted(f, "nnDed" + k);
    p.pcnt[n] = posted(f, "nnPcnt" + k);
    p.hrate[n] = posted(f, "nnHrat" + k);
    p.lmt[n] = posted(f, "nnLmt" + k);
    p.tdate[n] = posted(f, "nnTdat" + k);
    p.payto[n] = posted(f, "Payto" + k);
  }
  return p;
}

DeductionSave GO_SAVE_DED(engine::Workspace& ws, engine::Area area, std::string_view emp_no,
                          const DeductionPost& post) {
  DeductionSave s;
  engine::Table& master = ws[area];
  engine::Area selected = ws.selected();
  // Notes the place before the seek below changes order and record; it is restored on every return
  // path.
  KeepPlace keep(master);
  // The record found must carry exactly this number once its padding is cut. The caller has to
  // pass emp_no without trailing blanks, or the comparison fails and the outcome is NotFound.
  if (emp_no.empty() || !master.set_order("emp_no") ||
      !master.seek(engine::Value(std::string(emp_no)), true) ||
      framework::trim_right(master.get_string("EMP_NO")) != emp_no) {
    s.outcome = SaveOutcome::NotFound;
    return s;
  }
  uint32_t rec = master.recno();
  if (!lock_record(ws, 3, area)) {
    s.outcome = SaveOutcome::Locked;
    ws.select(selected);
    return s;
  }
  std::vector<std::pair<size_t, engine::Value>> put;
  // Collects a value for the single write below. A field the table lacks is skipped silently; a
  // value too wide for its field is named in not_saved and left out, so that it does not hold up
  // the others. The outcome is still Saved then, and callers have to look at not_saved too.
  auto fits_put = [&](const std::string& field, engine::Value v) {
    int i = master.field_index(field);
    if (i < 0) return;
    const engine::DbfField& f = master.fields()[static_cast<size_t>(i)];
    bool fits = v.is_number() ? v.num().to_field(f.len, f.dec).has_value() : v.str().size() <= f.len;
    if (!fits) {
      s.not_saved.push_back(field);
      return;
    }
    put.emplace_back(static_cast<size_t>(i), std::move(v));
  };
  // Read only after the lock is held, since the letters of slots that were not posted are written
  // back from this text.
  std::string methods = master.has_field("PCNTOF") ? master.get_string("PCNTOF") : std::string();
  // Padding makes every slot's position exist before letters are set by index. A stored "AP" with
  // "G" posted for slot 4 becomes "AP G" and fourteen blanks. Characters beyond the eighteenth are
  // kept.
  methods.resize(std::max<size_t>(methods.size(), DEDUCTION_SLOTS), ' ');
  for (int n = 1; n <= DEDUCTION_SLOTS; ++n)
    if (post.method[n]) methods[static_cast<size_t>(n - 1)] = *post.method[n];
  fits_put("PCNTOF", engine::Value(methods));
  for (int n = 1; n <= DEDUCTION_SLOTS; ++n) {
    const std::pair<const char*, const std::optional<std::string>*> families[] = {{"DED", &post.ded[n]},
                                                                                  {"PCNT", &post.pcnt[n]},
                                                                                  {"HRATE", &post.hrate[n]},
                                                                                  {"TDATE", &post.tdate[n]},
                                                                                  {"LMT", &post.lmt[n]}};
    for (const auto& [family, value] : families) {
      if (!*value) continue;
      std::string text;
      // Thousands commas are dropped before the conversion, so "1,250.50" is read as 1250.50.
      for (char c : **value)
        if (c != ',') text += c;
      fits_put(slot(family, n), engine::Value(engine::Decimal::val(framework::trim(text))));
    }
  }
  // put_fields works on the current record, so the cursor is set to the locked one first. The
  // commit comes before the unlock, so that the lock covers the whole change.
  master.go_to(rec);
  master.put_fields(put);
  master.commit();
  master.unlock_record(rec);
  ws.select(selected);
  return s;
}

std::string JAVA_OFFSETDESK(std::string_view year) {
  std::string s = "<STYLE type=\"text/css\">\r\n.main {font-family:Arial; font-size:8pt}\r\n</STYLE>\r\n";
  s += help_script(year, "offsetdesk.htm", "qanswer.htm");
  // The script cannot see the C++ constants: its loop bound of 18 must follow DEDUCTION_SLOTS, and
  // the texts in DedAllows must match DEDUCTION_METHODS. A method it does not know blocks the
  // amount, percent and rate inputs but no other kind. With 60 in one slot, entering 45 in another
  // makes 105, and the field just left goes back to 0.000.
  s += R"JS(<SCRIPT LANGUAGE="JavaScript">
var warnwindow = null;
function Warn1(text) {
  if (warnwindow && !warnwindow.closed) warnwindow.close();
  warnwindow = window.open('', 'warnwindow', 'width=420,height=200');
  if (warnwindow) { warnwindow.document.write('<P>' + text + '</P>'); warnwindow.document.close(); }
}
function Warning() {
  alert("Before using the 'PREV' or 'NEXT' arrows\n" +
        "or choosing the Employee from the listbox,\n" +
        "please SAVE THE CURRENT EMPLOYEE DATA!");
}
function DedNumberOk(v) {
  var t = v.replace(/^\s+|\s+$/g, '').replace(/,/g, '');
  return t == '' || /^-?(\d+\.?\d*|\.\d+)$/.test(t);
}
// A field that is no number is set to 0 when it is left.
function DedNumber(f) {
  if (DedNumberOk(f.value)) return true;
  alert("Please, enter a number!\nIf you leave the wrong input,\nthe database field will be\nZEROISED!");
  f.value = '0';
  return false;
}
// The percents of all slots together may not pass 100.
function DedPercent(f) {
  if (!DedNumber(f)) return false;
  var total = 0;
  for (var n = 1; n <= 18; n++) {
    var e = f.form.elements['nnPcnt' + n];
    if (e) total += parseFloat(e.value.replace(/,/g, '')) || 0;
  }
  if (total > 100) { alert("Total Percent is greater than 100%! "); f.value = '0.000'; return false; }
  return true;
}
// Which inputs a slot's method lets take the focus.
function DedAllows(method, kind) {
  if (method == '<< None >>') return false;
  if (kind == 'Ded') return method == 'Amount' || method == 'Garnishment' || method == 'Disposable';
  if (kind == 'Pcnt') return method == 'Percent' || method == 'Garnishment' || method == 'Disposable';
  if (kind == 'Hrat') return method == 'Hourly Rate';
  return true;
}
function DedFocus(f, kind, n) {
  var m = f.form.elements['aray' + n];
  if (m && !DedAllows(m.value, kind)) { f.blur(); m.focus(); }
}
</SCRIPT>
)JS";
  return s;
}

}  // namespace common
