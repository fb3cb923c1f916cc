// TJsonValue: the small JSON tree the driver reports in, written compactly and read back by tests.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quelmo::test {

// Null, a boolean, an integer, a string, an array or an object. Objects keep their members in
// insertion order, so reports read in the order they were built.
class TJsonValue {
 public:
  enum class Kind : std::uint8_t { Null, Boolean, Integer, String, Array, Object };

  TJsonValue() = default;
  TJsonValue(std::nullptr_t) {}
  TJsonValue(bool value) : kind_(Kind::Boolean), integer_(value ? 1 : 0) {}
  TJsonValue(std::int64_t value) : kind_(Kind::Integer), integer_(value) {}
  TJsonValue(int value) : TJsonValue(static_cast<std::int64_t>(value)) {}
  TJsonValue(std::uint64_t value) : TJsonValue(static_cast<std::int64_t>(value)) {}
  TJsonValue(std::string value) : kind_(Kind::String), text_(std::move(value)) {}
  TJsonValue(const char* value) : TJsonValue(std::string(value)) {}
  // A text or JSON null.
  TJsonValue(const std::optional<std::string>& value)
      : TJsonValue(value ? TJsonValue(*value) : TJsonValue()) {}

  static TJsonValue Array() { return TJsonValue(Kind::Array); }
  static TJsonValue Object() { return TJsonValue(Kind::Object); }

  Kind GetKind() const { return kind_; }
  bool IsNull() const { return kind_ == Kind::Null; }
  bool AsBoolean() const { return integer_ != 0; }
  std::int64_t AsInteger() const { return integer_; }
  const std::string& AsString() const { return text_; }

  // Arrays.
  TJsonValue& Append(TJsonValue value);
  const std::vector<TJsonValue>& Items() const { return items_; }
  std::size_t Size() const { return kind_ == Kind::Object ? members_.size() : items_.size(); }
  const TJsonValue& operator[](std::size_t index) const { return items_.at(index); }

  // Objects: Set replaces a member of that name or appends it.
  TJsonValue& Set(const std::string& name, TJsonValue value);
  bool Has(const std::string& name) const { return Find(name) != nullptr; }
  const TJsonValue* Find(const std::string& name) const;
  // The member; raises std::out_of_range naming it when there is none.
  const TJsonValue& operator[](const std::string& name) const;
  const std::vector<std::pair<std::string, TJsonValue>>& Members() const { return members_; }

  // Compact JSON; strings escaped (control characters as \u00XX), UTF-8 passed through.
  std::string Write() const;
  // Reads what Write writes (and any JSON without numbers other than integers); raises
  // std::runtime_error at the first fault.
  static TJsonValue Read(const std::string& text);

 private:
  explicit TJsonValue(Kind kind) : kind_(kind) {}
  void WriteTo(std::string& out) const;

  Kind kind_ = Kind::Null;
  std::int64_t integer_ = 0;
  std::string text_;
  std::vector<TJsonValue> items_;
  std::vector<std::pair<std::string, TJsonValue>> members_;
};

}  // namespace quelmo::test
