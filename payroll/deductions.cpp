/*
 * Works out for a deduction slot what a new paycheck gets, what a store keeps and how the pages
 * show it. deduction_slot gathers the paycheck, employee and company values and derives proposal,
 * kind, default amount and comment; detail_cell and dialog_cell turn that slot into fields without
 * going back to the records. Amounts posted from those fields are meant for deduction_rule, where
 * the posted kind decides whether they count.
 */
#include "payroll/deductions.h"
#include "framework/text.h"

namespace payroll {
namespace {

// detail_cell and dialog_cell test this text for a leading "Sche", so a new wording that starts
// that way would change how a slot is drawn.
std::string comment_of(const DeductionSlot& s) {
  if (s.limit_exceeded) return "Limit Exceeded";
  switch (s.method) {
    case 'P':
      return s.percent.str(6, 2) + (s.n == 1 ? "% of Gross Pay" : " % of Gross Pay");
    case 'G':
    case 'D':
      if (!s.amount.is_zero() && !s.percent.is_zero())
        return "$" + std::string(framework::trim(s.amount.str(10, 2))) + " or " +
               std::string(framework::trim(s.percent.str(6, 2))) + "% Disp Inc";
      if (!s.percent.is_zero()) return s.percent.str(6, 2) + "% of Disposable Income";
      return s.amount.str(10, 2) + "Scheduled Amount";
    case 'H':
      return s.amount.str(10, 2) + " Per Hour";
    case ' ':
      return s.has_proposal() ? "Scheduled Amount" : std::string();
    default:
      return {};
  }
}

}  // namespace

// With a limit of 500 and 450 taken, an amount of 100 is cut to 50. At exactly 500 taken the first
// limit test does not apply, but the second gives 500 - 500 = 0.
Decimal DED_LIMIT(const Decimal& amount, const Decimal& limit, const Decimal& toDate, char method) {
  if (method == ' ' || method == '\0') return Decimal();
  if (!limit.is_zero() && toDate > limit) return Decimal();
  if (!limit.is_zero() && toDate + amount > limit) return limit - toDate;
  return amount;
}

// A missing master record gives the same answer as a reached limit, and deduction_rule turns that
// answer into 0. A zero or negative limit counts as none.
bool TESTLIMITS(const Employee& emp, int n) {
  if (!emp.found) return false;
  return !(emp.lmt[n] > Decimal() && emp.tdate[n] >= emp.lmt[n]);
}

// The limit wins over any posted amount. Below it, with 25 stored and 40 posted, kind "A" gives 40
// and a blank kind keeps 25.
Decimal deduction_rule(bool withinLimit, std::string_view postedKind, const Decimal& posted,
                       const Decimal& current) {
  if (!withinLimit) return Decimal();
  if (postedKind == "A" || postedKind == "a") return posted;
  return current;
}

DeductionSlot deduction_slot(const Paycheck& row, const Employee& emp, const Company& co, int n) {
  DeductionSlot s;
  s.n = n;
  s.in_use = co.xded[n];
  s.caption = co.dname[n];
  s.company_kind = co.kind(n);
  s.method = emp.method(n);
  s.amount = emp.ded[n];
  s.percent = emp.pcnt[n];
  s.hour_rate = emp.hrate[n];
  s.limit = emp.lmt[n];
  s.to_date = emp.tdate[n];
  s.row_amount = row.ded[n];

  const bool hasLimit = s.limit > Decimal();
  if (s.method == ' ' || (!s.amount.is_zero() && !s.percent.is_zero()) || (hasLimit && s.to_date >= s.limit))
    s.proposal = Decimal();
  else if (hasLimit && s.amount + s.to_date >= s.limit)
    s.proposal = s.limit - s.to_date;
  else
    s.proposal = s.amount;

  s.limit_exceeded = (!s.amount.is_zero() || !s.percent.is_zero() || !s.hour_rate.is_zero()) && hasLimit &&
                     s.to_date >= s.limit;
  s.kind = s.method == ' ' ? 'A' : s.method;
  s.default_amount = s.row_amount;
  if (s.default_amount.is_zero() && s.method != ' ')
    s.default_amount = s.percent.is_zero() ? s.amount : s.percent;
  // Must come after limit_exceeded and proposal are set, because comment_of reads both.
  s.comment = comment_of(s);
  return s;
}

std::vector<DeductionSlot> deduction_slots(const Paycheck& row, const Employee& emp, const Company& co) {
  std::vector<DeductionSlot> v;
  v.reserve(kSlots);
  for (int n = 1; n <= kSlots; ++n) v.push_back(deduction_slot(row, emp, co, n));
  return v;
}

DetailCell detail_cell(const DeductionSlot& s) {
  DetailCell c;
  const bool nothing = !s.has_proposal() && !s.has_percent_or_amount();
  // An empty "D" slot is let through to the next test and gets no line, while an empty "P", "G" or
  // "H" slot shows as not used.
  if (!s.in_use || (nothing && s.kind != 'A' && s.kind != 'D')) {
    c.shape = CellShape::NotUsed;
    return c;
  }
  if ((s.method == 'P' || s.method == 'D') && s.percent.is_zero() && !s.has_proposal()) {
    c.shape = CellShape::NoLine;
    return c;
  }
  if (nothing) {
    c.post_kind_a = s.kind == 'A';
    // Amount and percent are zero here, so a reached limit can only concern an hour rate. The
    // figure is shown, but 0 is posted.
    if (s.limit_exceeded) {
      c.shape = CellShape::Text;
      c.value = s.default_amount;
      c.posted = Decimal();
    } else {
      c.shape = CellShape::Editable;
      c.value = c.posted = s.default_amount;
    }
    return c;
  }
  if (!s.has_proposal()) {
    c.value = c.posted = s.default_amount;
    if (s.kind == 'A') {
      c.shape = CellShape::Editable;
      c.post_kind_a = true;
      c.read_only = s.limit_exceeded;
    } else if (s.limit_exceeded) {
      c.shape = CellShape::Editable;
      c.read_only = true;
    } else {
      // A slot of 5 percent without a fixed amount ends here; the blank kind makes deduction_rule
      // keep the paycheck's own amount.
      c.shape = CellShape::Hidden;
      c.post_kind_blank = true;
    }
    return c;
  }
  c.value = c.posted = s.proposal;
  c.shape = (s.comment.rfind("Sche", 0) == 0 || s.kind == 'G' || s.kind == 'D') ? CellShape::Text
                                                                                : CellShape::Hidden;
  return c;
}

DialogCell dialog_cell(const DeductionSlot& s, const Decimal* offered) {
  DialogCell c;
  const bool nothing = !s.has_proposal() && !s.has_percent_or_amount();
  // The method as the employee's record holds it: a blank one reads as kind "A", yet an
  // unused slot the employee has nothing on gets no line.
  c.line = s.in_use || !nothing || s.method == 'A' || s.method == 'D';
  if ((s.method == 'P' || s.method == 'D') && s.percent.is_zero() && !s.has_proposal()) c.line = false;
  if (!c.line) return c;
  // offered replaces figures only. The branch still follows from the slot's own settings, so an
  // offered 0 on a slot with a proposal is drawn as a proposal of 0.
  const Decimal amount = offered ? *offered : s.default_amount;
  using Input = DialogCell::Input;
  if (nothing) {
    if (s.kind == 'A') c.posted_kind = 'A';
    if (s.limit_exceeded) {
      c.text = amount;
    } else {
      c.input = Input::Checked;
      c.value = amount;
    }
    return c;
  }
  if (!s.has_proposal()) {
    if (s.comment.rfind("Sche", 0) == 0 || s.limit_exceeded) c.text = amount;
    c.value = amount;
    if (s.kind == 'A') {
      c.input = Input::Unchecked;
      c.posted_kind = 'A';
    } else {
      c.input = Input::Hidden;
      c.posted_kind = ' ';
    }
    return c;
  }
  const Decimal proposal = offered ? *offered : s.proposal;
  if (s.comment.rfind("Sche", 0) == 0 || s.kind == 'G' || s.kind == 'D') c.text = proposal;
  c.input = Input::Hidden;
  c.value = proposal;
  return c;
}

}  // namespace payroll
