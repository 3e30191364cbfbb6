/*
 * Copies the current record of a table, or a record made up from values, into one string and reads
 * fields out of it by offset. The RowShape comes first: it holds the field list, a name index and
 * the record length, and Rows made with it share it. The readers look a name up in the shape and
 * cut that field's bytes from the copy, so a missing field gives a blank or zero result and not an
 * error.
 */
#include "statements/row.h"

#include <algorithm>

#include "engine/error.h"
#include "framework/text.h"

namespace statements {

RowShape::RowShape(std::vector<engine::DbfField> fields) : fields_(std::move(fields)) {
  for (size_t i = 0; i < fields_.size(); ++i) {
    // Of two fields with the same key, emplace keeps the first.
    index_.emplace(engine::field_key(fields_[i].name), i);
    record_len_ = std::max<size_t>(record_len_, fields_[i].offset + fields_[i].len);
  }
}

std::shared_ptr<const RowShape> RowShape::of(const engine::Table& table) {
  auto shape = std::shared_ptr<RowShape>(new RowShape(table.fields()));
  shape->record_len_ = std::max<size_t>(shape->record_len_, table.record_len());
  return shape;
}

std::shared_ptr<const RowShape> RowShape::of(const engine::Layout& layout) {
  std::vector<engine::DbfField> fields;
  // Byte 0 of a DBF record is its deletion flag, so fields start at 1: lengths 10 and 8 give
  // offsets 1 and 11 and a record length of 19.
  uint32_t offset = 1;
  for (const engine::FieldSpec& spec : layout) {
    engine::DbfField f;
    f.name = engine::field_key(spec.name);
    f.type = spec.type;
    f.offset = offset;
    f.len = static_cast<uint16_t>(spec.len);
    f.dec = static_cast<uint8_t>(spec.dec);
    offset += f.len;
    fields.push_back(std::move(f));
  }
  return std::shared_ptr<RowShape>(new RowShape(std::move(fields)));
}

const engine::DbfField* RowShape::find(std::string_view name) const {
  auto it = index_.find(engine::field_key(name));
  return it == index_.end() ? nullptr : &fields_[it->second];
}

Row Row::of(const engine::Table& table, std::shared_ptr<const RowShape> shape) {
  Row r;
  r.shape_ = std::move(shape);
  r.bytes_ = std::string(table.record());
  // Fills a shorter record with blanks; without this, substr() in the readers would throw for a
  // field that starts past the end.
  r.bytes_.resize(r.shape_->record_len(), ' ');
  r.recno_ = table.recno();
  return r;
}

Row Row::of(std::shared_ptr<const RowShape> shape,
            const std::vector<std::pair<std::string_view, engine::Value>>& values) {
  Row r;
  r.shape_ = std::move(shape);
  r.bytes_.assign(r.shape_->record_len(), ' ');
  for (const auto& [name, value] : values) {
    const engine::DbfField* f = r.shape_->find(name);
    if (!f)
      throw engine::RtError("BASE", engine::EG_NOVAR, 0, "Variable does not exist: " + std::string(name), {},
                            "FIELD");
    engine::encode_field(*f, value, r.bytes_.data(), {});
  }
  return r;
}

std::string_view Row::text(std::string_view name) const {
  const engine::DbfField* f = shape_ ? shape_->find(name) : nullptr;
  if (!f) return {};
  // The view points into bytes_, so it holds only while this Row lives unchanged.
  return std::string_view(bytes_).substr(f->offset, f->len);
}

std::string Row::trimmed(std::string_view name) const { return std::string(framework::trim(text(name))); }

Decimal Row::number(std::string_view name) const {
  const engine::DbfField* f = shape_ ? shape_->find(name) : nullptr;
  if (!f) return Decimal();
  std::string_view bytes = std::string_view(bytes_).substr(f->offset, f->len);
  if (f->type == 'N' || f->type == 'F') return Decimal::from_field(bytes);
  return Decimal::val(framework::trim(bytes));
}

bool Row::logical(std::string_view name) const {
  std::string_view t = text(name);
  return !t.empty() && (t[0] == 'T' || t[0] == 't' || t[0] == 'Y' || t[0] == 'y');
}

engine::Date Row::date(std::string_view name, int epoch) const {
  return engine::Date::ctod(text(name), epoch);
}

std::string Row::stored(std::string_view name) const {
  const engine::DbfField* f = shape_ ? shape_->find(name) : nullptr;
  if (!f) return {};
  return number(name).str(f->len, f->dec);
}

}  // namespace statements
