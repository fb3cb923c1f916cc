#include "foundation/xml_file.h"

#include "foundation/file_io.h"
#include "foundation/text_encoding.h"
#include "foundation/xml_reader.h"

namespace quelmo {

namespace {

// UTF-16 text that breaks off names the line of the damage: each line up to its line feed
// decodes on its own (a surrogate pair never holds a line feed).
[[noreturn]] void FailUTF16(std::string_view bytes, TTextEncoding encoding) {
  const std::string_view line_feed =
      encoding == TTextEncoding::teUnicode ? std::string_view("\n\0", 2) : std::string_view("\0\n", 2);
  int line = 1;
  for (std::size_t start = 0;; ++line) {
    std::size_t end = start;
    while (end + 1 < bytes.size() && bytes.substr(end, 2) != line_feed) end += 2;
    try {
      DecodeText(bytes.substr(start, end + 2 - start), encoding);
    } catch (const ETextEncodingError&) {
      break;
    }
    if (end + 2 >= bytes.size()) break;
    start = end + 2;
  }
  throw EkxXMLException("Error in line " + std::to_string(line) + ": the file is not valid UTF-16.",
                        line);
}

std::string DecodeFileText(std::string_view bytes) {
  // Without a mark and not UTF-8 the encoding is ANSI (Windows-1252), as such files were
  // written originally; a mark of UTF-16 gives that.
  const TTextEncoding encoding = DetectTextEncoding(bytes);
  const std::string_view text = WithoutByteOrderMark(bytes, encoding);
  try {
    return DecodeText(text, encoding);
  } catch (const ETextEncodingError&) {
    if (encoding == TTextEncoding::teUnicode || encoding == TTextEncoding::teBigEndianUnicode) {
      FailUTF16(text, encoding);
    }
    throw;
  }
}

}  // namespace

void TkxXMLFile::LoadFromFile(const std::filesystem::path& file_name) {
  Clear();
  lines_.clear();
  ReadingFile(file_name, [&] {
    lines_ = SplitLines(DecodeFileText(ReadFileBytes(file_name)));
    Parse();
  });
  file_name_ = file_name.string();
}

std::optional<EkxXMLException> TkxXMLFile::LoadReadablePartFromFile(
    const std::filesystem::path& file_name) {
  Clear();
  lines_.clear();
  try {
    ReadingFile(file_name, [&] {
      lines_ = SplitLines(DecodeFileText(ReadFileBytes(file_name)));
      file_name_ = file_name.string();
      ReadLines();
    });
  } catch (const EkxXMLException& damage) {
    return damage;
  } catch (const EFOpenError&) {
    Clear();  // a tree cut short by memory is no part of the file
    throw;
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
