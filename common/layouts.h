// The layouts of every table of a data folder: fields (name, type, width, decimals)
// and the index tags, as data.
//
// The opener uses them to create the tables the portal owns (weblog, webloclg, the
// current payroll, the job-cost lines) and to rebuild a missing index file; the bureau
// data tool uses them to create every other table the way the desktop product does.
// Widths that no caller depends on are this installation's defaults (see layouts.cpp);
// a data folder written by the desktop product may differ there, and readers must take
// widths from the file, never from here.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/field.h"

namespace common {

struct TableLayout {
  // "webusers", "PAYARCUS", ...; a company table by its suffix with the underscore,
  // "_MAST", and named "<code>_MAST" in the data folder.
  std::string_view name;
  engine::Layout fields;
  // The tags an index rebuild creates, in the order they are built. Tag names are
  // already cut to the ten characters a CDX stores. Empty: the table has no index of
  // the portal's making.
  std::vector<engine::TagSpec> tags;
  // Further tags the desktop product keeps in the same index file. The portal never
  // builds them; the data tool writes them so that every write path is exercised
  // against tags the portal does not know.
  std::vector<engine::TagSpec> desktop_tags;

  bool company() const { return !name.empty() && name.front() == '_'; }
  const engine::FieldSpec* field(std::string_view fieldName) const;  // ignoring case
};

// Every table, portal and bureau tables first, then the company tables.
const std::vector<TableLayout>& all_layouts();

// The layout of one table by its name ("weblog", "_MAST"; case ignored). Throws
// std::out_of_range for a name no layout has.
const TableLayout& layout_of(std::string_view name);

// "_MAST" with company "ABC" gives "ABC_MAST"; a portal or bureau name is returned as is.
std::string table_file_stem(std::string_view name, std::string_view companyCode);

// The report programs' work table (<code>_r18, <code>_r26): for n = 1 to 11 a column
// position Cn, a cell text CLINEn and its bold flag CLINEnB.
const engine::Layout& report_work_layout();

}  // namespace common
