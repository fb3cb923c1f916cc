// A document of the program's XML dialect: a nameless node whose children are the top-level
// elements. Files are written as UTF-8 with a byte-order mark and CR LF line ends, one element
// per opening line and its own closing line, upper-case tag names, 4 blanks per level. Other
// installations of the program read these files: the byte format is fixed.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/xml_node.h"

namespace quelmo {

class TkxXMLFile : public TkxXMLNode {
 public:
  static constexpr std::string_view kDeclaration =
      R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)";

  TkxXMLFile() : TkxXMLNode("") {}

  const std::string& FileName() const { return file_name_; }
  // The source lines last read (by LoadFromFile) or set for Parse.
  std::vector<std::string>& Lines() { return lines_; }
  const std::vector<std::string>& Lines() const { return lines_; }
  // 0 not known yet, 1 the first line was not an XML declaration, 2 it declared version "1.0".
  int DeclarationState() const { return declaration_state_; }

  // Clears the document, reads the file and parses it. The text is taken as UTF-8 after a UTF-8
  // byte-order mark or when it is valid UTF-8, else as Windows-1252. Raises EFOpenError when the
  // file cannot be read whole (memory included) and EkxXMLException, naming the line, when its
  // content is damaged; the document is then left empty.
  void LoadFromFile(const std::filesystem::path& file_name);
  // Reads as LoadFromFile does, but damaged content keeps the tree read before the damage, each
  // element still open there marked by IsComplete() false, and the fault is returned instead of
  // raised. Raises EFOpenError, with the document empty, when the file cannot be read whole.
  std::optional<EkxXMLException> LoadReadablePartFromFile(const std::filesystem::path& file_name);
  // Builds the element tree from Lines. On an error the tree is cleared and the error raised.
  void Parse();

  // The bytes SaveToFile writes.
  std::string SaveToString() const;
  // Writes the file safely (see WriteFileAtomically): a failure leaves the old file as it was
  // and raises EFCreateError. `permissions` as there.
  void SaveToFile(const std::filesystem::path& file_name,
                  std::optional<std::filesystem::perms> permissions = std::nullopt) const;

  // Also resets DeclarationState.
  void Clear() override;

 private:
  void ReadLines();

  std::string file_name_;
  std::vector<std::string> lines_;
  int declaration_state_ = 0;
};

}  // namespace quelmo
