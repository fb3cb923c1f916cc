// The element tree of the program's XML files: elements with ordered, owned child elements,
// ordered attributes (a name may repeat) and optional character data.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "foundation/guid.h"

namespace quelmo {

class EkxXMLException : public std::runtime_error {
 public:
  // `line` is the 1-based line of the file the error is about, 0 when it is about no line.
  explicit EkxXMLException(const std::string& message, int line = 0)
      : std::runtime_error(message), line_(line) {}
  int Line() const { return line_; }

 private:
  int line_;
};

class EkxXMLAttributeNotFoundException : public EkxXMLException {
 public:
  using EkxXMLException::EkxXMLException;
};

// A name of XML 1.0 (bytes of multi-byte UTF-8 characters count as name characters): the only
// element and attribute names the reader takes and the writer writes.
bool IsXMLName(std::string_view name);

class TkxXMLAttribute {
 public:
  TkxXMLAttribute(std::string name, std::string value)
      : name_(std::move(name)), value_(std::move(value)) {}

  // Fixed at creation: the element finds its attributes by name through an index.
  const std::string& Name() const { return name_; }
  const std::string& GetValue() const { return value_; }
  void SetValue(std::string value) { value_ = std::move(value); }
  // The value as a decimal integer, as wide as AddIntegerAttribute writes; 0 when it is not
  // one (or does not fit in 64 bits).
  std::int64_t GetAsInteger() const;

 private:
  std::string name_;
  std::string value_;
};

class TkxXMLNode {
 public:
  explicit TkxXMLNode(std::string name, TkxXMLNode* parent = nullptr)
      : name_(std::move(name)), parent_(parent) {}
  virtual ~TkxXMLNode();
  TkxXMLNode(const TkxXMLNode&) = delete;
  TkxXMLNode& operator=(const TkxXMLNode&) = delete;

  const std::string& Name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  // The enclosing element; nullptr for a document or a free-standing element.
  TkxXMLNode* Parent() const { return parent_; }
  const std::string& CData() const { return cdata_; }
  void SetCData(std::string cdata) { cdata_ = std::move(cdata); }
  bool HasCData() const { return has_cdata_; }
  void SetHasCData(bool has_cdata) { has_cdata_ = has_cdata; }
  // Adds a character data section's text to CData and sets HasCData.
  void AppendCData(std::string_view text);
  // The explicit nesting level; 0 means GetLevel computes it.
  int Level() const { return level_; }
  void SetLevel(int level) { level_ = level; }
  // False for an element whose closing tag a damaged file never reached (see
  // TkxXMLFile::LoadReadablePartFromFile): its attributes, text and children may be cut short.
  bool IsComplete() const { return complete_; }
  void SetComplete(bool complete) { complete_ = complete; }

  // Appends a new child element and returns it.
  TkxXMLNode* AddNode(std::string name);
  // Appends an attribute, also when one of that name exists, and returns it.
  TkxXMLAttribute* AddAttribute(std::string name, std::string value);
  TkxXMLAttribute* AddIntegerAttribute(std::string name, std::int64_t value);
  // Stores the GUID in its braced upper-case text form, "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".
  TkxXMLAttribute* AddGUIDAttribute(std::string name, const TGUID& guid);

  // The first child after `after` (from the first child when nullptr) whose name equals `name`
  // without regard to ASCII case; nullptr when none. Passing the previous result iterates.
  TkxXMLNode* FindNode(std::string_view name, const TkxXMLNode* after = nullptr) const;
  // The first attribute whose name equals `name` without regard to ASCII case. When there is
  // none: nullptr, or with `must_exist` EkxXMLAttributeNotFoundException.
  TkxXMLAttribute* FindAttribute(std::string_view name, bool must_exist = false) const;

  int GetNodeCount() const { return static_cast<int>(nodes_.size()); }
  TkxXMLNode* GetNode(int index) const;
  int GetAttributeCount() const { return static_cast<int>(attributes_.size()); }
  TkxXMLAttribute* GetAttribute(int index) const;

  // Level when set; else 0 at the top (no parent, or the parent is a document), else one more
  // than the parent's.
  int GetLevel() const;

  // The element and its subtree as the lines of a file: an opening line, a character data
  // line, the children's lines, a closing line. A nameless node writes only its children.
  // Raises EkxXMLException for a name that is not a valid XML name and for text that a file
  // cannot hold (NUL), so nothing is written that would not read back the same.
  std::vector<std::string> GetLines() const;

  // Frees the children and attributes and drops the character data.
  virtual void Clear();
  void ClearNodes() { nodes_.clear(); }
  void ClearAttributes();

 private:
  void AppendLines(std::vector<std::string>& lines) const;

  std::string name_;
  TkxXMLNode* parent_;
  std::vector<std::unique_ptr<TkxXMLNode>> nodes_;
  std::vector<std::unique_ptr<TkxXMLAttribute>> attributes_;
  // The first attribute of each ASCII-lower-case name, over the first indexed_attributes_
  // attributes; FindAttribute extends it, so looking up every attribute of a large element stays
  // linear.
  mutable std::unordered_map<std::string, std::size_t> attribute_index_;
  mutable std::size_t indexed_attributes_ = 0;
  std::string cdata_;
  bool has_cdata_ = false;
  bool complete_ = true;
  int level_ = 0;
  // The place among the parent's children, so FindNode goes on after a child without a search.
  std::size_t index_in_parent_ = 0;
};

}  // namespace quelmo
