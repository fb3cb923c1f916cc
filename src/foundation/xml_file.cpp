#include "foundation/xml_file.h"

#include "foundation/file_io.h"
#include "foundation/text_encoding.h"
#include "foundation/xml_reader.h"

namespace quelmo {

namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

std::string DecodeFileText(std::string bytes) {
  switch (DetectTextEncoding(bytes)) {
    case TTextEncoding::teUTF8:
      return bytes.starts_with(kUtf8Bom) ? bytes.substr(kUtf8Bom.size()) : bytes;
    case TTextEncoding::teUnicode:
    case TTextEncoding::teBigEndianUnicode:
      throw EkxXMLException(
          "Error in line 1: the file is in UTF-16, which is not supported; save it as UTF-8.", 1);
    default:
      // Without a mark and not UTF-8: Windows-1252, as such files were written originally.
      return DecodeText(bytes, TTextEncoding::teANSI);
  }
}

}  // namespace

void TkxXMLFile::LoadFromFile(const std::filesystem::path& file_name) {
  Clear();
  lines_.clear();
  lines_ = SplitLines(DecodeFileText(ReadFileBytes(file_name)));
  Parse();
  file_name_ = file_name.string();
}

void TkxXMLFile::Parse() {
  try {
    TkxXMLReader reader(*this, declaration_state_);
    for (const std::string& line : lines_) reader.ReadLine(line);
    reader.Finish();
  } catch (...) {
    TkxXMLNode::Clear();
    throw;
  }
}

std::string TkxXMLFile::SaveToString() const {
  std::string text(kUtf8Bom);
  text += kDeclaration;
  text += "\r\n";
  for (const std::string& line : GetLines()) text += line + "\r\n";
  return text;
}

void TkxXMLFile::SaveToFile(const std::filesystem::path& file_name,
                            std::optional<std::filesystem::perms> permissions) const {
  WriteFileAtomically(file_name, SaveToString(), permissions);
}

void TkxXMLFile::Clear() {
  TkxXMLNode::Clear();
  declaration_state_ = 0;
}

}  // namespace quelmo
