// The request state of the payroll grid: which payroll (pay date, period, frequency),
// which layout, what the posting page showed, and where its requests come from.
//
// A request with a query string is a payroll query (from the chooser and the back links):
//
//   xxUname|xxUpass|hregister|code|company|marker|paydate|periodend|periodstart|rest
//
// read by the page-state query rule; the entry method is the last character of the whole
// query, and `rest` holds the frequency filter: without a "|" it is the filter and
// adding is off (NOADD); otherwise the filter is the text before the "|", the text after
// it is read as a number (NRECORDS), and when one more "|" follows, the character after
// it decides NOADD ("" or "F" sets it, anything else clears it). A query never comes
// from the employee selection.
//
// Any other request is a post of the grid, its dialogs, the action programs or the
// employee selection, read from its hidden fields with their fallbacks (GridState).
//
// Dates are kept as "MM/DD/YY", however they came ("1/22/2026" included); a pay date
// that is not a date is refused by the program before anything is written.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "framework/request.h"
#include "proof/proof.h"

namespace payroll {

struct GridState {
  bool from_query = false;
  std::string method = "A";           // NVAR2: "A" detail, "B" line, "C" termination checks
  std::string workdate;               // CWORKDATE, normalised; "" when the request's is not a date
  std::string given_workdate;         // as received, for the refusal page
  std::string enddate;                // CENDDATE, normalised or ""
  std::string startdate;              // CSTARTDATE, normalised or ""
  std::string filter;                 // CFILTER
  std::string newmark;                // the new/deleted marker as received
  bool deleted = false;               // LDELETED: the marker is "X"
  bool fsel = false;                  // LFSEL: from the employee selection
  bool noadd = true;                  // NOADD
  long records = 0;                   // NRECORDS
  std::string fromwhere = "nothing";  // CFROMWHERE
  std::string reperempl;              // CREPEREMPL
  std::string prevempl;               // CPREVEMPL
  long pagex = 0, pagey = 0;          // NNPAGEX, NNPAGEY

  bool layout_known() const { return method == "A" || method == "B" || method == "C"; }
  // The saves treat any method but "B" and "C" as the detail layout "A".
  bool detail() const { return method != "B"; }
  bool termination() const { return method == "C"; }
};

// The field names of the payroll query as the grid reads it (the page-state reader's
// format): the five page-state fields, marker, dates, then the rest.
extern const std::vector<std::string_view> GRID_QUERY;

// "MM/DD/YY" of a date text ("mm/dd/yy" or "mm/dd/yyyy"), or nothing when it is not a
// date that the two-digit form can hold (years epoch .. epoch + 99).
std::optional<std::string> normalize_date(std::string_view text, int epoch);

// The state of a request: `query` is the Query String ("NIL" or "" for none).
GridState read_grid_state(const framework::FieldList& posted, std::string_view query, int epoch);

// The frequency buttons of a post, in this order, each overriding the one before:
// all "A", weekly "W", biweekly "B", semimon "S", monthly "M", previous (the filter as
// read).
void apply_frequency_buttons(GridState& state, const framework::FieldList& posted);

}  // namespace payroll
