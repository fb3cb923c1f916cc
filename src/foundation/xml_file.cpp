#include "foundation/xml_file.h"

#include <array>
#include <cstdint>

#include "foundation/file_io.h"
#include "foundation/xml_reader.h"

namespace quelmo {

namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

bool IsValidUtf8(std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    auto byte = [&](size_t k) { return static_cast<unsigned char>(text[i + k]); };
    unsigned char lead = byte(0);
    size_t length = lead < 0x80           ? 1
                    : (lead >> 5) == 0x6  ? 2
                    : (lead >> 4) == 0xE  ? 3
                    : (lead >> 3) == 0x1E ? 4
                                          : 0;
    if (length == 0 || i + length > text.size()) return false;
    uint32_t code = length == 1 ? lead : lead & (0x7F >> length);
    for (size_t k = 1; k < length; ++k) {
      if ((byte(k) & 0xC0) != 0x80) return false;
      code = (code << 6) | (byte(k) & 0x3F);
    }
    static constexpr std::array<uint32_t, 5> kSmallest{0, 0, 0x80, 0x800, 0x10000};
    if (code < kSmallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
      return false;
    i += length;
  }
  return true;
}

void AppendUtf8(std::string& out, uint32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// Windows-1252, the code page of files written without a byte-order mark on the original
// platform. Bytes 0x80..0x9F differ from Latin-1; the five undefined ones map to themselves.
std::string Windows1252ToUtf8(std::string_view text) {
  static constexpr std::array<uint16_t, 32> kHigh{
      0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
      0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
      0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    AppendUtf8(out, byte >= 0x80 && byte < 0xA0 ? kHigh[byte - 0x80] : byte);
  }
  return out;
}

std::string DecodeFileText(std::string bytes) {
  if (bytes.starts_with(kUtf8Bom)) return bytes.substr(kUtf8Bom.size());
  if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF"))
    throw EkxXMLException(
        "Error in line 1: the file is in UTF-16, which is not supported; save it as UTF-8.", 1);
  if (IsValidUtf8(bytes)) return bytes;
  return Windows1252ToUtf8(bytes);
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
