/*
 * Builds, searches and writes the element tree. A node owns its children and attributes and holds
 * a plain pointer to its parent, so pointers from the add and find methods are valid only until
 * the owner is cleared or destroyed. Children and attributes are appended at the end and removed
 * all together, which keeps the stored child positions and the attribute index right. GetLines
 * turns a subtree into file lines through the recursive AppendLines, which checks names and text
 * as it goes.
 */
#include "foundation/xml_node.h"

#include <algorithm>
#include <charconv>

#include "foundation/ascii_text.h"
#include "foundation/file_io.h"
#include "foundation/xml_escape.h"

namespace quelmo {

namespace {

bool IsNameStart(unsigned char c) {
  // Bytes from 0x80 up belong to multi-byte UTF-8 characters and are accepted without decoding
  // them.
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':' || c >= 0x80;
}

bool IsNameChar(unsigned char c) {
  return IsNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

void CheckNoNul(std::string_view text, const std::string& what) {
  if (text.find('\0') != std::string_view::npos)
    throw EkxXMLException(what + " holds a NUL character, which an XML file cannot hold.");
}

// Line breaks of character data become line ends of the file (CR LF when written).
void AppendCDataLines(std::string_view data, std::vector<std::string>& lines) {
  std::string escaped;
  for (size_t i = 0; i < data.size(); ++i) {
    // A section cannot contain its own end mark, so the mark is split over two sections: "a]]>b"
    // becomes "<![CDATA[a]]]]><![CDATA[>b]]>", whose parts "a]]" and ">b" join to the original
    // text.
    if (data.substr(i).starts_with("]]>")) {
      escaped += "]]]]><![CDATA[>";
      i += 2;
    } else {
      escaped += data[i];
    }
  }
  // The lines get no indent, because blanks after a line break inside the section would become
  // part of the data.
  for (std::string& line : SplitLines("<![CDATA[" + escaped + "]]>"))
    lines.push_back(std::move(line));
}

}  // namespace

bool IsXMLName(std::string_view name) {
  if (name.empty() || !IsNameStart(static_cast<unsigned char>(name.front()))) return false;
  return std::all_of(name.begin(), name.end(),
                     [](char c) { return IsNameChar(static_cast<unsigned char>(c)); });
}

std::int64_t TkxXMLAttribute::GetAsInteger() const {
  std::int64_t result = 0;
  const char* first = value_.data();
  const char* last = value_.data() + value_.size();
  // std::from_chars does not accept a leading plus sign, so it is skipped here.
  if (first != last && *first == '+') ++first;
  auto [end, error] = std::from_chars(first, last, result);
  // The number must fill the whole value: "12" gives 12, while "12a", " 12" and "" give 0. A
  // caller cannot tell these from a real "0".
  if (error != std::errc() || end != last || first == last) return 0;
  return result;
}

TkxXMLNode::~TkxXMLNode() {
  // Frees the subtree without recursion, so no nesting depth can exhaust the stack.
  std::vector<std::unique_ptr<TkxXMLNode>> pending = std::move(nodes_);
  while (!pending.empty()) {
    std::unique_ptr<TkxXMLNode> node = std::move(pending.back());
    pending.pop_back();
    for (auto& child : node->nodes_) pending.push_back(std::move(child));
    // Drops the emptied pointers left by the moves. Otherwise this node's own destructor would
    // take them as pending nodes and follow a null pointer.
    node->nodes_.clear();
  }
}

void TkxXMLNode::AppendCData(std::string_view text) {
  cdata_ += text;
  has_cdata_ = true;
}

TkxXMLNode* TkxXMLNode::AddNode(std::string name) {
  nodes_.push_back(std::make_unique<TkxXMLNode>(std::move(name), this));
  // FindNode relies on this position matching the child's place in nodes_; code that inserts or
  // removes single children would have to renumber the ones behind.
  nodes_.back()->index_in_parent_ = nodes_.size() - 1;
  return nodes_.back().get();
}

TkxXMLAttribute* TkxXMLNode::AddAttribute(std::string name, std::string value) {
  attributes_.push_back(std::make_unique<TkxXMLAttribute>(std::move(name), std::move(value)));
  return attributes_.back().get();
}

TkxXMLAttribute* TkxXMLNode::AddIntegerAttribute(std::string name, std::int64_t value) {
  return AddAttribute(std::move(name), std::to_string(value));
}

TkxXMLAttribute* TkxXMLNode::AddGUIDAttribute(std::string name, const TGUID& guid) {
  return AddAttribute(std::move(name), guid.ToString());
}

TkxXMLNode* TkxXMLNode::FindNode(std::string_view name, const TkxXMLNode* after) const {
  auto it = nodes_.begin();
  if (after) {
    // A node that is not a child of this one has nothing after it here.
    const std::size_t index = after->index_in_parent_;
    // A child of another parent can have an index that is in range here, so the pointer itself is
    // compared too.
    if (index >= nodes_.size() || nodes_[index].get() != after) return nullptr;
    it = nodes_.begin() + static_cast<std::ptrdiff_t>(index) + 1;
  }
  it = std::find_if(it, nodes_.end(),
                    [name](const auto& n) { return SameTextAscii(n->name_, name); });
  return it == nodes_.end() ? nullptr : it->get();
}

TkxXMLAttribute* TkxXMLNode::FindAttribute(std::string_view name, bool must_exist) const {
  // Indexes only the attributes added since the last lookup. try_emplace keeps an existing entry,
  // so with "Id" at 0 and "ID" at 1 the key "id" stays at 0, the first one.
  for (; indexed_attributes_ < attributes_.size(); ++indexed_attributes_) {
    attribute_index_.try_emplace(LowerAscii(attributes_[indexed_attributes_]->Name()),
                                 indexed_attributes_);
  }
  const auto found = attribute_index_.find(LowerAscii(name));
  if (found != attribute_index_.end()) return attributes_[found->second].get();
  if (must_exist)
    throw EkxXMLAttributeNotFoundException("Attribute \"" + std::string(name) +
                                           "\" not found in node \"" + name_ + "\".");
  return nullptr;
}

void TkxXMLNode::ClearAttributes() {
  attributes_.clear();
  attribute_index_.clear();
  // The count must go back to 0 with the index, or attributes added later at the low positions
  // would never be indexed.
  indexed_attributes_ = 0;
}

TkxXMLNode* TkxXMLNode::GetNode(int index) const {
  if (index < 0 || index >= GetNodeCount())
    throw EkxXMLException("List index out of bounds (" + std::to_string(index) + ")");
  return nodes_[static_cast<size_t>(index)].get();
}

TkxXMLAttribute* TkxXMLNode::GetAttribute(int index) const {
  if (index < 0 || index >= GetAttributeCount())
    throw EkxXMLException("List index out of bounds (" + std::to_string(index) + ")");
  return attributes_[static_cast<size_t>(index)].get();
}

int TkxXMLNode::GetLevel() const {
  // An explicit level also shifts the descendants that have none: below an element set to 3, a
  // child computes 4.
  if (level_ != 0) return level_;
  // A document is the one node without a name and without a parent.
  if (!parent_ || (!parent_->parent_ && parent_->name_.empty())) return 0;
  return parent_->GetLevel() + 1;
}

std::vector<std::string> TkxXMLNode::GetLines() const {
  std::vector<std::string> lines;
  AppendLines(lines);
  return lines;
}

// An element "row" at level 1 with the attribute id = 5 gives "<ROW id="5">" and "</ROW>", both
// after 4 blanks, with character data and then children between them. Attribute names keep their
// case.
void TkxXMLNode::AppendLines(std::vector<std::string>& lines) const {
  // Only a document (no parent) may be nameless: a nameless element would vanish from the file.
  bool written = !name_.empty() || parent_;
  std::string indent;
  if (written) {
    if (!IsXMLName(name_))
      throw EkxXMLException("Element name \"" + name_ + "\" is not a valid XML name.");
    indent.assign(static_cast<size_t>(4 * GetLevel()), ' ');
    std::string line = indent + "<" + UpperAscii(name_);
    for (const auto& attribute : attributes_) {
      const std::string& name = attribute->Name();
      if (!IsXMLName(name))
        throw EkxXMLException("Attribute name \"" + name + "\" in element \"" + name_ +
                              "\" is not a valid XML name.");
      CheckNoNul(attribute->GetValue(), "Attribute \"" + name + "\" in element \"" + name_ + "\"");
      line += " " + name + "=\"" + XMLEncode(attribute->GetValue()) + "\"";
    }
    lines.push_back(line + ">");
    // The flag decides, not the text: an empty section is written when it is set, and text stored
    // by SetCData alone is not.
    if (has_cdata_) {
      CheckNoNul(cdata_, "Character data of element \"" + name_ + "\"");
      AppendCDataLines(cdata_, lines);
    }
  }
  for (const auto& node : nodes_) node->AppendLines(lines);
  if (written) lines.push_back(indent + "</" + UpperAscii(name_) + ">");
}

// The name, parent, explicit level and completeness mark stay as they are.
void TkxXMLNode::Clear() {
  ClearNodes();
  ClearAttributes();
  cdata_.clear();
  has_cdata_ = false;
}

}  // namespace quelmo
