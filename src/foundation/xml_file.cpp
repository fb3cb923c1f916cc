#include "foundation/xml_file.h"

#include "foundation/file_io.h"
#include "foundation/text_encoding.h"
#include "foundation/xml_reader.h"

namespace quelmo {

namespace {

std::string DecodeFileText(std::string_view bytes) {
  const TTextEncoding encoding = DetectTextEncoding(bytes);
  if (encoding == TTextEncoding::teUnicode || encoding == TTextEncoding::teBigEndianUnicode) {
    throw EkxXMLException(
        "Error in line 1: the file is in UTF-16, which is not supported; save it as UTF-8.", 1);
  }
  // Without a mark and not UTF-8 the encoding is ANSI (Windows-1252), as such files were
  // written originally.
  return DecodeText(WithoutByteOrderMark(bytes, encoding), encoding);
}

}  // namespace

void TkxXMLFile::LoadFromFile(const std::filesystem::path& file_name) {
  Clear();
  lines_.clear();
  lines_ = SplitLines(DecodeFileText(ReadFileBytes(file_name)));
  Parse();
  file_name_ = file_name.string();
}

std::optional<EkxXMLException> TkxXMLFile::LoadReadablePartFromFile(
    const std::filesystem::path& file_name) {
  Clear();
  lines_.clear();
  try {
    lines_ = SplitLines(DecodeFileText(ReadFileBytes(file_name)));
    file_name_ = file_name.string();
    ReadLines();
  } catch (const EkxXMLException& damage) {
    return damage;
  }
  return std::nullopt;
}

void TkxXMLFile::Parse() {
  try {
    ReadLines();
  } catch (...) {
    TkxXMLNode::Clear();
    throw;
  }
}

void TkxXMLFile::ReadLines() {
  TkxXMLReader reader(*this, declaration_state_);
  for (const std::string& line : lines_) reader.ReadLine(line);
  reader.Finish();
}

std::string TkxXMLFile::SaveToString() const {
  std::string text(ByteOrderMark(TTextEncoding::teUTF8));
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
