/*
 * Computes the texts of one pay stub from copied records, without touching a table. stub_values()
 * runs the block functions in the order in which stub_fields() lists the fields, joins their
 * results and cuts each text to its field's width. A value belongs to a field purely by position,
 * so each block returns a fixed number of texts, blank ones included, and a change to a block's
 * size or order must be made in stub_fields() too. Year-to-date amounts are summed from the
 * history records, while the employee's master record often decides whether a row appears.
 */
#include "statements/stub_values.h"

#include <unordered_map>

#include "framework/text.h"

namespace statements {

namespace {

using framework::padl;
using framework::padr;
using framework::trim;

constexpr const char* VOID_TEXT = "***   V O I D ** V O I D ** V O I D  ***";
constexpr const char* ADVICE_TEXT = "***   D I R E C T   D E P O S I T   A D V I C E  ***";
constexpr const char* DEPOSIT_VOID_TEXT = " V O I D ** V O I D ** V O I D";

std::string blanks(size_t n) { return std::string(n, ' '); }

bool is_empty(std::string_view s) { return trim(s).empty(); }

// SUBSTR(s, start, count) with a 1-based start; nothing past the end.
std::string_view substr(std::string_view s, size_t start, size_t count = std::string_view::npos) {
  // The check is needed because string_view::substr() throws for a position past the end, and a
  // start of 0 would wrap round to a huge position.
  if (start < 1 || start > s.size()) return {};
  return s.substr(start - 1, count);
}

std::string left(std::string_view s, size_t n) { return std::string(s.substr(0, n)); }
std::string right(std::string_view s, size_t n) {
  return std::string(s.size() > n ? s.substr(s.size() - n) : s);
}

// A number text with 2 decimals in `width` characters (asterisks when it does not fit).
std::string str2(const Decimal& v, int width) { return v.str(width, 2); }

// A number in its field's own width, moved to the right of 12 characters: 150 in a field of width
// 8 with 2 decimals becomes six blanks and 150.00. A missing field gives blanks, not 0.00.
std::string cell(const Row& row, std::string_view field) { return padl(row.stored(field), 12); }
std::string cell(const Decimal& v) { return padl(str2(v, 12), 12); }
std::string year_cell(const Decimal& v) { return str2(v, 12); }

// "CITY  ST  ZIP5" of a company or employee record.
std::string city_line(const Row& r) {
  // Five characters of the ZIP are kept, so 12345-6789 shows as 12345.
  return r.trimmed("CITY") + "  " + r.trimmed("STATE") + "  " + std::string(trim(left(r.text("ZIP"), 5)));
}

std::string masked_ssn(const Row& employee) {
  // Counts on an SSN stored with its dashes: in 123-45-6789 the characters 8 to 11 are 6789, which
  // gives XXX-XX-6789. A blank or missing number leaves no digits after the mask.
  return "XXX-XX-" + std::string(substr(employee.text("SSN"), 8, 4));
}

std::string status_text(const Row& employee) {
  return left(employee.text("STATUS"), 1) + "-" + left(employee.text("EXEMPT"), 2);
}

// The master's NAME "LAST, FIRST" as "FIRST  LAST".
std::string bottom_name(const Row& employee) {
  std::string_view name = employee.text("NAME");
  size_t comma = name.find(',');
  // Without a comma the whole name counts as the part after it, so it is shown as stored, followed
  // by two blanks.
  std::string_view after = comma == std::string_view::npos ? name : name.substr(comma + 1);
  std::string_view before = comma == std::string_view::npos ? std::string_view() : name.substr(0, comma);
  return std::string(trim(after)) + "  " + std::string(before);
}

std::string n(int i) { return std::to_string(i); }

struct TaxRow {
  std::string desc, current, ytd;
};

}  // namespace

// ---------------------------------------------------------------------------------
// The work table's fields.

const engine::Layout& stub_fields() {
  // The order of the calls below fixes the position of every value on the stub. The layout is
  // built once and then shared.
  static const engine::Layout fields = [] {
    engine::Layout v;
    auto c = [&v](std::string name, int len) { v.push_back({std::move(name), 'C', len, 0}); };
    const char* header[] = {"TOPRIGHT", "TITLE",  "ADDR",    "ADDR1", "NAME", "SSN",
                            "DEPT",     "STATUS", "PRD_END", "DATE",  "CHECK"};
    const int headerLen[] = {40, 50, 25, 30, 30, 13, 9, 4, 20, 12, 12};
    for (int i = 0; i < 11; ++i) c(header[i], headerLen[i]);
    for (int row = 1; row <= kEarningsRows; ++row)
      for (int col = 1; col <= 4; ++col)
        c("L" + n(row) + n(col), col == 1 && row >= 9 && row <= 16 ? 17 : 12);
    for (int row = 1; row <= 2; ++row)
      for (int col = 1; col <= 4; ++col) c("M" + n(row) + n(col), 14);
    for (int i = 1; i <= 6; ++i) c("B" + n(i), 42);
    for (int row = 1; row <= kTaxRows; ++row)
      for (int col = 1; col <= 3; ++col) {
        // The width of a description depends on the row's number, not on which tax lands there: 12
        // by default, 22 for rows 5 to 8, and 25 for rows 10 to 45 and from 47 on.
        int len = 12;
        if (col == 1 && row >= 5 && row <= 8) len = 22;
        if (col == 1 && ((row >= 10 && row <= 45) || row >= 47)) len = 25;
        c("R" + n(row) + n(col), len);
      }
    // V2 holds the title as stored (40 or more), 85 blanks and the pay date.
    for (int i = 1; i <= kBottomLines; ++i) c("V" + n(i), i == 2 ? 150 : 100);
    return v;
  }();
  return fields;
}

// Finds the position of a field with case ignored, through a map built on the first call; -1 means
// there is no such field.
int stub_field_index(std::string_view name) {
  static const std::unordered_map<std::string, int> index = [] {
    std::unordered_map<std::string, int> m;
    const engine::Layout& f = stub_fields();
    for (size_t i = 0; i < f.size(); ++i) m.emplace(f[i].name, static_cast<int>(i));
    return m;
  }();
  auto it = index.find(framework::ascii_upper(name));
  return it == index.end() ? -1 : it->second;
}

// The view points into the values passed in and must not outlive them. An unknown name, or a list
// too short to hold the field, gives an empty view.
std::string_view stub_value(const StubValues& values, std::string_view name) {
  int i = stub_field_index(name);
  if (i < 0 || static_cast<size_t>(i) >= values.size()) return {};
  return values[static_cast<size_t>(i)];
}

// ---------------------------------------------------------------------------------
// Year to date, memo deductions, other states.

Decimal CALCULATE_PRIOR(std::span<const Row> history, engine::Date payDate, std::string_view field,
                        int epoch) {
  // Adds up one field over the history records dated on or before the pay date. With 100.00 on
  // 01/05, 01/12 and 01/19 and a pay date of 01/12 the sum is 200.00. Neither the employee nor the
  // year is checked here, so the caller must pass just the records that belong in the total.
  Decimal sum;
  for (const Row& r : history)
    if (r.date("DATE", epoch) <= payDate) sum += r.number(field);
  return sum;
}

// Sums the paycheck's deductions whose company TYPE is M. text() keeps padding, so the comparison
// needs a field exactly one character wide; a missing TYPE field counts as not M.
Decimal CURR_MEMO(const Row& paycheck, const Row& company) {
  Decimal sum;
  for (int i = 1; i <= 18; ++i)
    if (company.text("TYPE" + n(i)) == "M") sum += paycheck.number("DED" + n(i));
  return sum;
}

// The same selection by the company's TYPE fields, but over the totals kept in the employee's
// record and not over the history.
Decimal YTD_MEMO(const Row& employee, const Row& company) {
  Decimal sum;
  for (int i = 1; i <= 18; ++i)
    if (company.text("TYPE" + n(i)) == "M") sum += employee.number("YTDDED" + n(i));
  return sum;
}

OtherStates GET5STATES(const Row& company, std::span<const Row> states) {
  OtherStates o;
  // The company's own state counts as number 1, so the list starts at number 2: states[0] fills
  // code[2] and states[3] fills code[5]. With fewer states the remaining codes stay unset.
  for (size_t k = 2; k <= 5; ++k)
    if (k - 1 <= states.size()) o.code[k] = states[k - 2].trimmed("STATE");
  // The unused first entry lets k index the array directly.
  const char* companyName[3] = {nullptr, "S_STAFFGATE", "S_LOCAL2"};
  // The loop over the states does not stop at a match, so the last state with an ID for this
  // locality gives the name. The company's own locality is used when no state has one.
  for (int k = 1; k <= 2; ++k) {
    std::string id = "LOC" + n(k) + "ID";
    for (const Row& r : states)
      if (!is_empty(r.text(id))) o.local[k] = std::string(r.text("STATE")) + "-" + r.trimmed(id);
    if (o.local[k].empty() && !is_empty(company.text(companyName[k])))
      o.local[k] =
          std::string(trim(std::string(company.text("S_STATE")) + " " + company.trimmed(companyName[k])));
  }
  return o;
}

// ---------------------------------------------------------------------------------
// Blocks.

std::vector<std::string> header_block(const StubInputs& in) {
  // The texts follow the order of the first eleven fields, TOPRIGHT to CHECK. TOPRIGHT holds the
  // fixed heading, while the company's name goes into the field TITLE.
  const Row& pc = in.paycheck;
  return {"Earnings Statement",
          in.company.trimmed("TITLE"),
          in.company.trimmed("ADDR"),
          city_line(in.company),
          pc.trimmed("NAME"),
          masked_ssn(in.employee),
          pc.stored("DEPT"),
          status_text(in.employee),
          std::string(pc.text("PRD_BGN")) + " - " + std::string(pc.text("PRD_END")),
          std::string(pc.text("DATE")),
          std::string(pc.text("CHECK"))};
}

// Collects the rows that have something to show and then lays them out from the top, so a kind of
// pay has no fixed row. REGULAR is added even when it is 0; the other rows need an amount that is
// not 0.
std::vector<std::string> earnings_block(const StubInputs& in) {
  const Row& pc = in.paycheck;
  std::vector<std::array<std::string, 4>> rows;
  auto paid = [&](const char* desc, const char* hours, const char* rate, const char* amount) {
    rows.push_back({desc, cell(pc, hours), cell(pc, rate), cell(pc, amount)});
  };
  auto amount_only = [&](const char* desc, const char* amount) {
    rows.push_back({desc, "", "", cell(pc, amount)});
  };

  paid("REGULAR", "HOURS", "PAYRATE", "REGPAY");
  if (!pc.number("OTPAY").is_zero()) paid("OVERTIME", "HRSOT", "OTRATE", "OTPAY");
  if (!pc.number("DTPAY").is_zero()) paid("DBL TIME", "HRSDT", "DTRATE", "DTPAY");
  if (!pc.number("CASH_TIPS").is_zero()) amount_only("CASH TIPS", "CASH_TIPS");
  if (!pc.number("CHRG_TIPS").is_zero()) amount_only("CHARGE TIPS", "CHRG_TIPS");
  if (!pc.number("MEALS").is_zero()) amount_only("MEALS", "MEALS");
  if (!pc.number("HOLPAY").is_zero()) paid("HOLIDAY", "HOLHRS", "HOLRATE", "HOLPAY");
  if (!pc.number("SICK").is_zero()) paid("SICK", "SICKHRS", "SICKRATE", "SICK");
  if (!pc.number("VAC").is_zero()) paid("VACATION", "VACHRS", "VACRATE", "VAC");
  if (!pc.number("OTHER").is_zero())
    rows.push_back(
        {padr(pc.text("COMMENT"), 17), cell(pc, "UNITS_OTH"), cell(pc, "RATE_OTH"), cell(pc, "OTHER")});
  // The descriptions of PAY3 to PAY8 are the company's own, from DPAY3 to DPAY8.
  for (int i = 3; i <= 8; ++i) {
    std::string k = n(i);
    if (!pc.number("PAY" + k).is_zero())
      rows.push_back({padr(in.company.text("DPAY" + k), 17), cell(pc, "UNITS" + k), cell(pc, "RATE" + k),
                      cell(pc, "PAY" + k)});
  }
  if (!pc.number("NONCASH").is_zero()) rows.push_back({"Non-Cash", "", "", padr(pc.stored("NONCASH"), 12)});
  if (!pc.number("TAXSICK").is_zero()) paid("SICK TAXABLE", "SICKHRS", "TXSICKRATE", "TAXSICK");
  // The sign is turned for display: an EIC of -25.00 shows as 25.00.
  if (!pc.number("EIC").is_zero()) rows.push_back({"EIC", "", "", padr(str2(-pc.number("EIC"), 8), 12)});

  // Row by row, four texts each: L<row><col> is at (row - 1) * 4 + col - 1, so L32 is at 9. The
  // block can yield at most 1 + 9 + 6 + 3 = 19 rows; rows beyond kEarningsRows would be dropped.
  std::vector<std::string> out(kEarningsRows * 4);
  for (size_t r = 0; r < rows.size() && r < kEarningsRows; ++r)
    for (size_t c = 0; c < 4; ++c) out[r * 4 + c] = std::move(rows[r][c]);
  return out;
}

std::vector<std::string> summary_block(const StubInputs& in) {
  const Row& pc = in.paycheck;
  const Row& emp = in.employee;
  engine::Date payDate = pc.date("DATE", in.epoch);
  auto ytd = [&](const char* field) { return CALCULATE_PRIOR(in.history, payDate, field, in.epoch); };
  Decimal netpay = pc.number("NETPAY"), dirpay = pc.number("DIRPAY"), manual = pc.number("MANUALPAY");
  // A manual payment, when there is one, is shown in place of the check and the direct deposit
  // together.
  Decimal net = manual.is_zero() ? netpay + dirpay : manual;
  // The amounts are padded on the right. The template aligns them on their last non-blank
  // character, so the trailing blanks do not shift them.
  auto plain = [](const Decimal& v) { return padr(v.to_fixed(2), 14); };
  auto labelled = [](const char* label, const Decimal& v) {
    return std::string(label) + padr(trim(v.to_fixed(2)), 12);
  };

  std::vector<std::string> out(8);
  // The master's two yearly totals choose the form. When they agree, one line is enough and M21 to
  // M24 stay blank; otherwise gross and taxable amounts get a line each, with the deductions and
  // the net on the lower one.
  if (emp.number("YTDGROSS") == emp.number("YFWSAL")) {
    Decimal fwsal = pc.number("FWSAL");
    // Deductions are what is left of FWSAL after the payments: 1000.00 with NETPAY 200.00, DIRPAY
    // 550.00 and no manual payment gives 250.00. Beside a direct deposit a negative NETPAY is left
    // out, since subtracting it would raise the deductions.
    Decimal deductions;
    if (dirpay.is_zero())
      deductions = fwsal - netpay - manual;
    else if (netpay.sign() > 0)
      deductions = fwsal - dirpay - manual - netpay;
    else
      deductions = fwsal - dirpay - manual;
    out[0] = plain(ytd("GROSS"));
    out[1] = plain(pc.number("GROSS"));
    out[2] = plain(deductions);
    out[3] = plain(net);
  } else {
    // Memo deductions are taken off the gross before the payments are, so they do not appear among
    // the deductions either.
    Decimal g = pc.number("GROSS") - CURR_MEMO(pc, in.company);
    Decimal deductions;
    if (dirpay.is_zero())
      deductions = g - netpay - manual;
    else if (netpay.is_zero())
      deductions = g - dirpay - manual;
    else
      deductions = g - dirpay - manual - netpay;
    out[0] = labelled("Gross ", ytd("GROSS") - YTD_MEMO(emp, in.company));
    out[1] = labelled("Gross ", g);
    // Index 4 is M21, the first text of the lower line.
    out[4] = labelled("Taxbl ", ytd("FWSAL"));
    out[5] = labelled("Taxbl ", pc.number("FWSAL"));
    out[6] = plain(deductions);
    out[7] = plain(net);
  }
  return out;
}

// Builds up to three pairs of lines and moves them up, so a missing pair leaves no gap. The first
// two pairs depend on their first line alone: MSG2 is not shown when MSG1 is blank.
std::vector<std::string> messages_block(const StubInputs& in) {
  std::vector<std::pair<std::string, std::string>> pairs;
  std::string misc1(in.program.text("MISC1")), misc2(in.program.text("MISC2"));
  if (!is_empty(misc1)) pairs.emplace_back(misc1, misc2);
  std::string msg1(in.company.text("MSG1")), msg2(in.company.text("MSG2"));
  if (!is_empty(msg1)) pairs.emplace_back(msg1, msg2);
  const Row& emp = in.employee;
  std::string fed, state;
  if (!emp.number("USADD").is_zero()) fed = "Additional Fed Tax withheld   $" + str2(emp.number("USADD"), 7);
  // The comparison is with the stored text, so a missing REGIONLEVY counts as not MD and the line
  // can appear.
  if (emp.text("REGIONLEVY") != "MD" && !emp.number("STADD").is_zero())
    state = "Additional State Tax withheld $" + str2(emp.number("STADD"), 7);
  if (!fed.empty() || !state.empty()) pairs.emplace_back(fed, state);

  // Six lines hold exactly the three possible pairs. A fourth pair would write past the end of the
  // vector.
  std::vector<std::string> out(6);
  for (size_t i = 0; i < pairs.size(); ++i) {
    out[2 * i] = pairs[i].first;
    out[2 * i + 1] = pairs[i].second;
  }
  return out;
}

std::vector<std::string> taxes_block(const StubInputs& in) {
  const Row& pc = in.paycheck;
  const Row& emp = in.employee;
  const Row& co = in.company;
  engine::Date payDate = pc.date("DATE", in.epoch);
  std::vector<TaxRow> rows;
  // The same field name is read from the paycheck and summed over the history, so the year-to-date
  // amount printed does not come from the master.
  auto add = [&](std::string desc, const std::string& field) {
    rows.push_back(
        {std::move(desc), cell(pc, field), year_cell(CALCULATE_PRIOR(in.history, payDate, field, in.epoch))});
  };
  // Shown when the paycheck's field or the master's year-to-date field is not 0.
  auto either = [&](const std::string& field, const std::string& ytdField) {
    return !pc.number(field).is_zero() || !emp.number(ytdField).is_zero();
  };
  bool multistate = co.logical("MULTISTAT");
  OtherStates other = GET5STATES(co, in.states);
  // For code NY this gives "NY  STATE TAX", padded to 16 characters.
  auto other_state = [&](int k, const char* what) { return padr(other.code[k] + "  " + what, 16); };

  add("FICA TAX", "FICA");
  add("FED TAX", "US_WH");
  add("MEDI-CARE", "MDCARE");
  if (either("ST_WH", "YTDSTWH")) add("STATE TAX", "ST_WH");
  // The company's MULTISTAT flag is part of the loop condition, so without it no row for states 2
  // to 5 is tried, whatever amounts the paycheck holds.
  for (int k = 2; k <= 5 && multistate; ++k)
    if (either("ST_WH" + n(k), "YTDSTWH" + n(k))) add(other_state(k, "STATE TAX"), "ST_WH" + n(k));
  if (either("TIPS", "YTDTIPS")) add("TOTAL TIPS", "TIPS");
  if (either("MEALS", "YTDMEALS")) add("MEALS", "MEALS");
  if (either("NONCASH", "NONCASH")) add("NON-CASH", "NONCASH");
  if (either("SDI", "YTDSDI")) add("W/C TAX", "SDI");
  for (int k = 2; k <= 5 && multistate; ++k)
    if (either("SDI" + n(k), "YTDSDIWH" + n(k))) add(other_state(k, "DI TAX"), "SDI" + n(k));
  if (either("SUI_WH", "YTDSUIWH")) add("SUI TAX", "SUI_WH");
  for (int k = 2; k <= 5 && multistate; ++k)
    if (either("SUI_WH" + n(k), "YTDSUIWH" + n(k))) add(other_state(k, "SUI TAX"), "SUI_WH" + n(k));
  for (int k = 1; k <= 2; ++k)
    if (either("LOC" + n(k) + "_WH", "YTDLC" + n(k) + "WH")) add(other.local[k], "LOC" + n(k) + "_WH");
  for (int i = 1; i <= 18; ++i)
    if (either("DED" + n(i), "YTDDED" + n(i))) add(std::string(co.text("DNAME" + n(i))), "DED" + n(i));
  if (either("FICADUE", "YFICADUE")) add("UNCOLLECTED FICA", "FICADUE");
  // A direct deposit has no year-to-date amount, and that column stays blank.
  if (!pc.number("DIRPAY").is_zero()) rows.push_back({"DIRECT DEPOSIT", cell(pc, "DIRPAY"), ""});

  // Accrued hours. The hours are the master's unless the paycheck's are named.
  if (emp.logical("PRTVSSTUB")) {
    std::string_view vacMethod = emp.text("PRT_VAC_T"), sickMethod = emp.text("PRT_SIC_T");
    auto hp = [](std::string_view m) { return m == "H" || m == "P"; };
    Decimal vacPrior = emp.number("VACPRIOR"), vacHrs = emp.number("VACHRS");
    Decimal sickPrior = emp.number("SICKPRIOR"), sickHrs = emp.number("SICKHRS");
    if (vacMethod == "A") {
      // Method A adds VAC_ACR_RT once to the prior balance: 10 prior, a rate of 40 and 8 hours
      // used leave 42.00 available. The two rows are left out when both the balance and the used
      // hours are 0.
      Decimal v = (vacPrior + emp.number("VAC_ACR_RT") - vacHrs).rounded(2);
      if (!v.is_zero() || !vacHrs.is_zero()) {
        rows.push_back({"", "    USED", "    AVAIL"});
        rows.push_back({"Vac Hours", cell(pc, "VACHRS"), cell(v)});
      }
    }
    if (sickMethod == "A") {
      Decimal s = (sickPrior + emp.number("SIC_ACR_RT") - sickHrs).rounded(2);
      if (!s.is_zero() || !sickHrs.is_zero()) {
        rows.push_back({"", "    USED", "    AVAIL"});
        rows.push_back({"Sick Hours", cell(emp, "SICKHRS"), cell(s)});
      }
    }
    // H and P share these rows. The method is a single value, so vacation appears either in this
    // form or in the one for A, not in both.
    if (hp(vacMethod)) {
      Decimal l = vacPrior + emp.number("ACC_VACHRS") - vacHrs;
      if (!l.is_zero() || !vacHrs.is_zero()) {
        rows.push_back({"== Accruals ========", "========", "========"});
        rows.push_back({"Accrued Vac Hours", cell(pc, "ACC_VACHRS"), year_cell(l)});
        rows.push_back(
            {"Used Vac Hours", year_cell(pc.number("VACHRS").rounded(2)), year_cell(vacHrs.rounded(2))});
        rows.push_back({"Avail Vac Hours", "", padl(str2(l - pc.number("VACHRS"), 10), 12)});
      }
    }
    if (hp(sickMethod)) {
      Decimal a = sickPrior + emp.number("ACC_SICHRS") - sickHrs;
      if (!a.is_zero() || !sickHrs.is_zero()) {
        rows.push_back({"Accrued Sick Hours", cell(pc, "ACC_SICHRS"),
                        year_cell(sickPrior + emp.number("ACC_SICHRS") - pc.number("SICKHRS"))});
        rows.push_back(
            {"Used Sick Hours", year_cell(pc.number("SICKHRS").rounded(2)), year_cell(sickHrs.rounded(2))});
        rows.push_back({"Avail Sick Hours", "", year_cell(a)});
      }
    }
  }

  std::vector<std::string> out(kTaxRows * 3);
  size_t at = 0;
  for (TaxRow& r : rows) {
    // Just a row blank in all three columns is skipped. A heading such as USED and AVAIL has no
    // description but keeps its place.
    if (is_empty(r.desc) && is_empty(r.current) && is_empty(r.ytd)) continue;
    // Rows beyond the table's last are dropped, which affects the accrued hours first, as they
    // were added last.
    if (at == kTaxRows) break;
    out[at * 3] = std::move(r.desc);
    out[at * 3 + 1] = std::move(r.current);
    out[at * 3 + 2] = std::move(r.ytd);
    ++at;
  }
  return out;
}

std::string masked_account(std::string_view deposit) {
  // Takes characters 32 to 49 of the deposit text and keeps the last five: 123456789 becomes
  // ********56789, 13 characters in all.
  return padl(right(trim(substr(deposit, 32, 18)), 5), 13, '*');
}

std::string deposit_line(std::string_view deposit) {
  if (is_empty(deposit)) return {};
  // Characters 50 to 60 of the deposit text are left out. The parts add up to 31 + 13 + 5 + 10 =
  // 59 characters, within the 70 allowed below.
  std::string whole = std::string(substr(deposit, 1, 31)) + masked_account(deposit) + blanks(5) +
                      std::string(substr(deposit, 61, 10));
  return blanks(15) + "TO: " + std::string(trim(left(whole, 70)));
}

// Fills the bottom of the page for a direct deposit. Entry i is the line V<i + 1>, and entries not
// set here come out as blank lines. The first five lines are for a stub that also has a check
// number.
std::vector<std::string> PRT_DIR_3RD(const StubInputs& in, bool hasCheck) {
  const Row& pc = in.paycheck;
  const Row& emp = in.employee;
  const Row& co = in.company;
  std::string name = bottom_name(emp);
  std::vector<std::string> v(kBottomLines);
  // The lines that the xBase program filled with a character of code 0 show nothing;
  // they hold a blank here, as every other empty line does.
  if (hasCheck) {
    v[0] = co.text("TITLE");
    v[1] = co.text("ADDR");
    v[2] = city_line(co);
    // One line made of columns 30 + 12 + 4 + 14 + 11 + 12 + 12 = 95 characters wide, within the
    // 100 of V5, which also has a wider box in the template than V3 and V4.
    v[4] = padr(name, 30) + padr(masked_ssn(emp), 12) + padr(pc.stored("DEPT"), 4) +
           padr(status_text(emp), 14) + padr(pc.text("PRD_END"), 11) + padr(pc.text("DATE"), 12) +
           padr(pc.text("CHECK"), 12);
  }
  v[6] = co.text("TITLE");
  v[7] = co.text("ADDR");
  v[8] = city_line(co) + blanks(5) + ADVICE_TEXT;
  v[10] = deposit_line(pc.text("DP1"));
  v[11] = deposit_line(pc.text("DP2"));
  v[12] = blanks(17) + name;
  v[13] = blanks(20) + std::string(emp.text("ADDRESS"));
  v[14] = blanks(20) + emp.trimmed("CITY") + blanks(3) + std::string(emp.text("STATE")) + blanks(3) +
          std::string(emp.text("ZIP"));
  // The void text stands in for a blank third deposit; the other three deposits simply leave their
  // line blank.
  v[15] = is_empty(pc.text("DP3")) ? blanks(45) + DEPOSIT_VOID_TEXT : deposit_line(pc.text("DP3"));
  v[16] = deposit_line(pc.text("DP4"));
  return v;
}

std::vector<std::string> bottom_block(const StubInputs& in) {
  const Row& pc = in.paycheck;
  const Row& emp = in.employee;
  const Row& co = in.company;
  Decimal netpay = pc.number("NETPAY"), dirpay = pc.number("DIRPAY");
  // Nothing is paid by check or by deposit, so the bottom part is filled in but marked void.
  // MANUALPAY plays no part in this choice.
  if (netpay.sign() <= 0 && dirpay.is_zero()) {
    std::vector<std::string> v(kBottomLines);
    if (co.logical("PRTHEAD")) v[0] = co.text("NAME");
    v[1] = std::string(co.text("TITLE")) + blanks(85) + std::string(pc.text("DATE"));
    v[2] = co.text("ADDR");
    v[3] = city_line(co);
    v[4] = bottom_name(emp);
    v[5] = emp.text("ADDRESS");
    v[6] = emp.trimmed("CITY") + blanks(3) + std::string(emp.text("STATE")) + blanks(3) +
           std::string(emp.text("ZIP")) + blanks(5) + VOID_TEXT;
    return v;
  }
  if (dirpay.sign() > 0) return PRT_DIR_3RD(in, pc.number("CHECK").sign() > 0);
  // Reached mostly with a positive NETPAY and no direct deposit: the bottom lines stay blank.
  return std::vector<std::string>(kBottomLines);
}

StubValues stub_values(const StubInputs& in) {
  StubValues out;
  out.reserve(kStubFields);
  // This order must stay that of stub_fields(). A block left out or moved would shift the values
  // after it into the wrong fields, and the cut below would then use the wrong widths.
  for (auto block : {header_block, earnings_block, summary_block, messages_block, taxes_block, bottom_block})
    for (std::string& v : block(in)) out.push_back(std::move(v));
  const engine::Layout& fields = stub_fields();
  for (size_t i = 0; i < out.size(); ++i) {
    std::string& v = out[i];
    if (v.size() > static_cast<size_t>(fields[i].len)) v.resize(static_cast<size_t>(fields[i].len));
    // A blank text becomes one space, so no value in the result is empty; shorter texts are not
    // padded to their field's width.
    if (is_empty(v)) v = " ";
  }
  return out;
}

}  // namespace statements
