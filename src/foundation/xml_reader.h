// Builds an element tree from the lines of one of the program's XML files. The reader is line
// based: each line is trimmed, and its state carries over from one line to the next. It reads
// what the writer produces and the hand-made keyword files, and it raises EkxXMLException naming
// the line for input it cannot make sense of, rather than returning part of a tree.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quelmo {

class TkxXMLNode;

class TkxXMLReader {
 public:
  // Elements nested deeper than this are refused: no file of the program comes near it, and
  // a runaway depth is a damaged or hostile file.
  static constexpr int kMaxDepth = 1000;

  // Fills `document` (a nameless root). `declaration_state` follows the file's first line:
  // 1 when it is not an XML declaration, 2 when it declares version "1.0", else unchanged.
  TkxXMLReader(TkxXMLNode& document, int& declaration_state);

  void ReadLine(std::string_view line);
  // Raises when the file ended inside a tag, value, section or open element.
  void Finish();

 private:
  enum class State {
    kOutside,
    kTagName,
    kClosingName,
    kAttributes,
    kAttributeName,
    kAfterAttributeName,
    kBeforeValue,
    kAttributeValue,
    kEmptyTagEnd,
    kCData,
    kComment,
    kDeclaration,
    kProcessingInstruction,
  };

  void ReadCharacters(std::string_view line);
  // Handles the character at `i`; returns how many characters it used (at least 1).
  size_t ReadCharacter(std::string_view line, size_t i);
  size_t ReadOutside(std::string_view line, size_t i);
  void EndOfLine();
  void OpenElement();
  void CloseElement();
  [[noreturn]] void Fail(const std::string& what) const;

  TkxXMLNode& document_;
  int& declaration_state_;
  TkxXMLNode* current_;
  std::vector<int> open_lines_;  // the line each open element started on
  State state_ = State::kOutside;
  std::string token_;
  std::string attribute_name_;
  int line_number_ = 0;
  int construct_line_ = 0;  // where the tag, value or section being read started
  bool element_seen_ = false;
};

}  // namespace quelmo
