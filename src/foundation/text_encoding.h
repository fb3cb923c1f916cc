// Text encodings of files: byte-order-mark detection, the encoding choice list of file
// dialogs, and reading and writing text files. Text in memory is UTF-8; UTF-8 and UTF-16 are
// converted here, the other encodings through iconv. "ANSI" is Windows-1252.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace quelmo {

class ETextEncodingError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class TTextEncoding {
  teANSI,
  teASCII,
  teUnicode,  // UTF-16 little-endian
  teBigEndianUnicode,
  teUTF7,
  teUTF8,
};

// One entry of an encoding choice list; "[autodetect]" carries no encoding.
struct TEncodingListItem {
  std::string name;
  std::optional<TTextEncoding> encoding;
};
using TEncodingList = std::vector<TEncodingListItem>;

// Clears the list, then "[autodetect]" when asked, "ANSI", "Unicode", "Big Endian Unicode",
// "UTF-8".
void FillEncodingList(TEncodingList& list, bool with_autodetect);

// The index of the entry carrying `encoding`, -1 when none. A missing list or encoding fails
// an assertion.
int GetEncodingIndex(const TEncodingList* list, std::optional<TTextEncoding> encoding);

// "ANSI", "ASCII", "Unicode", "Big Endian Unicode", "UTF-7" or "UTF-8".
std::string EncodingToName(TTextEncoding encoding);

// The byte-order mark written before text of this encoding; empty for the 8-bit encodings.
std::string_view ByteOrderMark(TTextEncoding encoding);
// The bytes without the encoding's byte-order mark when they begin with it.
std::string_view WithoutByteOrderMark(std::string_view bytes, TTextEncoding encoding);

// How much of a file DetectFileEncoding reads.
inline constexpr std::size_t kEncodingDetectionBytes = 64 * 1024;

// From the byte-order mark at the start of the file (UTF-8, UTF-16 LE or BE). Without one,
// UTF-8 when the first kEncodingDetectionBytes are well-formed UTF-8 (plain ASCII and an empty
// file too: text on Linux is UTF-8, and a file taken for ANSI would later be saved so); else
// ANSI. An unreadable file raises EFOpenError (file_io.h) with the system's reason.
TTextEncoding DetectFileEncoding(const std::filesystem::path& file_name);
// The same rule over text already in memory, all of it looked at.
TTextEncoding DetectTextEncoding(std::string_view bytes);

// Every byte belongs to a well-formed UTF-8 sequence.
bool IsWellFormedUTF8(std::string_view bytes);

// Bytes (without a byte-order mark) to UTF-8, and back. UTF-8 passes unchanged. Bytes that are
// not valid in the encoding, or characters the encoding cannot hold, raise ETextEncodingError:
// nothing is silently replaced.
std::string DecodeText(std::string_view bytes, TTextEncoding encoding);
std::string EncodeText(std::string_view text, TTextEncoding encoding);

struct TTextFileContent {
  std::string text;  // UTF-8, without the byte-order mark
  TTextEncoding encoding;
  bool byte_order_mark = false;  // the file began with the encoding's mark
};

// Reads a text file in the given encoding, or the one detected from the whole file (as
// DetectFileEncoding) when none is given; a leading byte-order mark of that encoding is dropped
// (and noted, so a save can write it again). The whole file or an error: EFOpenError (also
// when memory runs out) or ETextEncodingError.
TTextFileContent ReadTextFile(const std::filesystem::path& file_name,
                              std::optional<TTextEncoding> encoding = std::nullopt);

// Writes the text in the encoding, with its byte-order mark when `with_bom` is set, replacing
// the file atomically (WriteFileAtomically). Raises ETextEncodingError or EFCreateError.
void WriteTextFile(const std::filesystem::path& file_name, std::string_view text,
                   TTextEncoding encoding, bool with_bom = true);

}  // namespace quelmo
