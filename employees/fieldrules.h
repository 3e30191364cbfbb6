// The rules by which the employee pages read a posted form into the employee master and
// show a master record in a form. Pure functions of texts and numbers: the record page,
// the new-employee page and the settings tabs share them, and the tests take them one
// by one.
//
// Posted texts arrive as the browser sent them ("NIL" already read as ""). A rule that
// returns nothing means "the field keeps its stored value": a posted value that cannot be
// read never overwrites what is stored.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/date.h"
#include "engine/decimal.h"

namespace employees {

using engine::Decimal;

// ---- texts ----

// True when the text holds one of the 26 Latin letters, in either case.
bool holds_letter(std::string_view text);

// The text rule (address, city, phone, title): a value beginning "?" is blank; trimmed;
// every "_" becomes a blank.
std::string text_rule(std::string_view posted);
// A value beginning "?" is blank (state, ZIP); trimmed.
std::string question_blank(std::string_view posted);

// NAME: the trimmed last name upper-cased, ", ", the trimmed first name upper-cased.
std::string name_rule(std::string_view last, std::string_view first);
// The stored name's parts as the record page shows them: the text before the first ","
// (last name) and after it (first name), each trimmed.
struct NameParts {
  std::string last, first;
};
NameParts split_name(std::string_view stored);

// ---- social security numbers ----

// The digits of the text built into "ddd-dd-dddd" (digits 1-3, 4-5 and 6-9; missing
// digits leave parts short, digits past the ninth are dropped), padded with blanks to 11;
// eleven blanks when no digit is given.
std::string ssn_rule(std::string_view posted);
// Whether the text holds a digit (the new-employee page's SSN is missing without one).
bool has_digit(std::string_view text);
// The stored placeholders of "no SSN": beginning "--", or "   -  -    ".
bool ssn_placeholder(std::string_view stored);
// The SSN as the record page shows it: the placeholders blank, else trimmed.
std::string ssn_shown(std::string_view stored);

// ---- numbers ----

// A posted number: commas removed, then the leading number of the text (an empty text
// or one that begins with no number reads as 0).
Decimal posted_number(std::string_view posted);
// The number rule of the record page: the value when the text holds no letter, nothing
// (the stored value stays) when it does.
std::optional<Decimal> number_rule(std::string_view posted);

// ---- exemptions ----

// EXEMPT from the federal and state parts: each counts as two blanks when it begins with
// "?" and gets a leading blank when it is one character long; the joined text when it
// holds no letter and each part is at most two characters, else nothing.
std::optional<std::string> exemption_rule(std::string_view federal, std::string_view state);
// One part as shown: "? " when blank, else as stored.
std::string exemption_shown(std::string_view part);

// ---- dates (texts "mm/dd/yy" in the master) ----

// The date check of a posted text (see fieldrules.cpp for the rule).
bool CHECK_GOOD_DATE(std::string_view text);
// The blank date as the master stores it.
inline constexpr std::string_view BLANK_DATE = "  /  /  ";
// True when the text holds nothing but blanks and date separators ("  /  /  ", "").
bool blank_date_text(std::string_view text);
// The text read as a month/day/year date (two- or four-digit year, epoch 1990), or the
// blank date.
engine::Date read_date(std::string_view text, int epoch = 1990);
// The date rule: what a date field stores for the posted text, or nothing when the stored
// date stays (a letter in the text; a stored date and a text the check refuses or that is
// no real date). A blank text clears the field.
std::optional<std::string> date_rule(std::string_view posted, std::string_view stored, int epoch = 1990);
// The new-employee page's dates: the posted date as "mm/dd/yy", or `fallback` when it
// holds a letter or is no valid date.
std::string new_date_rule(std::string_view posted, std::string_view fallback, int epoch = 1990);

// ---- e-mail ----

// The e-mail as the form shows it: the stored address trimmed, or the prompt
// "Email:" + 33 blanks + "?" when none is stored.
std::string email_shown(std::string_view stored);
// What is stored for the posted e-mail: blank for a text beginning "?" or "EMAIL:" (any
// case, the prompt sent back), else the trimmed address; nothing when it is longer than
// the field's `width`.
std::optional<std::string> email_rule(std::string_view posted, size_t width);

// ---- choice lists ----

// A list of choices whose stored code is the first letter of each (upper-cased).
struct ChoiceList {
  std::vector<std::string> labels;
  // The entry shown for a stored code: the first whose letter equals it, else `fallback`.
  size_t shown(std::string_view stored, size_t fallback = 0) const;
  // The code a posted choice stores: its first letter upper-cased when it is the letter of
  // one of the labels, else nothing (a value the page never offered).
  std::optional<char> code(std::string_view posted) const;
};

extern const ChoiceList GENDERS;          // "Male", "Female"
extern const ChoiceList PAY_PERIODS;      // W B S M T I
extern const ChoiceList PAY_TYPES;        // "Hourly", "Salaried"
extern const ChoiceList FEDERAL_STATUS;   // "Married", "Single", "HH"
extern const ChoiceList STATE_STATUS;     // "Married", "Single", "H-HsHld"
extern const ChoiceList ACCRUAL_METHODS;  // "Never", "Hours per Hours Worked", ...

// The state status shown for a stored code: M Married, S Single, H and A H-HsHld, any
// other Single.
size_t state_status_shown(std::string_view stored);

// PERIOD from the posted pay period and termination date: "T" whenever the date is a
// valid date, else the period's code; nothing when the period was never offered.
std::optional<char> period_rule(std::string_view posted_period, std::string_view posted_end_date,
                                int epoch = 1990);

// ---- showing numbers ----

// The number with `decimals` places, trimmed ("12.50").
std::string number_text(const Decimal& n, int decimals);
// Right-aligned in `width` with `decimals` places, as STR() writes it.
std::string number_str(const Decimal& n, int width, int decimals);

}  // namespace employees
