// xBase expressions: index keys, FOR conditions, filters and locate conditions.
//
// An expression is compiled once against a table's fields and then evaluated per
// record image. What it understands:
//
//   literals     'text' "text" [text], 12  1.5  .5, .T. .F. (.Y. .N.)
//   names        field names, case ignored, matched on their first ten characters
//   arithmetic   + - * / %   (C+C joins; C-C joins with the left side's trailing
//                blanks moved to the end; D±N, D−D; / and % by zero give 0)
//   comparison   == exact; = <> != # < <= > >= with xBase's non-exact string rule:
//                the left side is compared on the length of the right side, so
//                "ABC" = "AB" and anything = "" hold, "AB" = "ABC" does not
//   $            substring: "T" $ "TI"
//   logic        ! .NOT. .AND. .OR. ; ! binds looser than the comparisons, so
//                !PERIOD $ 'TI' is !(PERIOD $ 'TI')
//   functions    UPPER STR STRZERO DTOS DTOC CTOD RECNO DELETED IF IIF PADR ALLTRIM
//                TRIM RTRIM VAL LEFT SUBSTR LEN EMPTY
//
// Types are checked when compiling, so a compiled expression evaluates without
// type errors; anything it cannot compile is an RtError whose description names
// the problem and whose operation is the expression's text.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/dbf.h"
#include "engine/value.h"

namespace engine {

// One record image to evaluate against: `data` is the whole record, deletion flag
// first, laid out as the field list the expression was compiled with.
struct RecordRef {
  const char* data = nullptr;
  uint32_t recno = 0;
};

struct EvalEnv {
  int epoch = 1990;  // for CTOD
};

class Expr {
 public:
  Expr() = default;  // the empty expression: !valid()

  static Expr compile(std::string_view text, const std::vector<DbfField>& fields);

  bool valid() const { return prog_ != nullptr; }
  const std::string& text() const;
  Type type() const;
  // Width of a character result when every record gives the same (fields, PADR,
  // STR...), else -1 (TRIM and the like).
  int width() const;

  Value eval(const RecordRef& rec, const EvalEnv& env) const;
  // The expression for one record image whose record number is not known yet (a new,
  // blank record): every part that does not read RECNO() is evaluated on `rec` now and
  // kept as its value, so that eval() with that image computes only what the number
  // changes and gives what this expression gives. A part that fails to evaluate is kept as
  // it is (it fails again, where it would have).
  Expr for_record(const RecordRef& rec, const EvalEnv& env) const;
  // For conditions: throws unless the expression is logical.
  bool test(const RecordRef& rec, const EvalEnv& env) const;

  // What the result depends on, so that a field write only re-keys the tags
  // whose expressions read that field.
  bool uses_field(size_t index) const;
  bool uses_recno() const;
  bool uses_deleted() const;

  struct Program;

 private:
  std::shared_ptr<const Program> prog_;
};

}  // namespace engine
