/*
 * Converts between file bytes and the UTF-8 text used in memory, and guesses the encoding of bytes
 * that come without one. Reading picks an encoding, strips its byte order mark and decodes;
 * writing encodes and puts the mark in front on request. UTF-8 is passed through, UTF-16 is
 * converted by hand, and the remaining encodings go through iconv with a fallback for a few
 * Windows-1252 bytes. Input that cannot be converted raises ETextEncodingError instead of being
 * replaced by substitute characters.
 */
#include "foundation/text_encoding.h"

#include <iconv.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <functional>

#include "foundation/assertion.h"
#include "foundation/code_points.h"
#include "foundation/file_io.h"
#include "foundation/utf8_text.h"

namespace quelmo {

namespace {

constexpr std::string_view kUTF8Bom = "\xEF\xBB\xBF";
constexpr std::string_view kUTF16LEBom = "\xFF\xFE";
constexpr std::string_view kUTF16BEBom = "\xFE\xFF";

[[noreturn]] void FailDecode(TTextEncoding encoding) {
  throw ETextEncodingError("The text is not valid " + EncodingToName(encoding) + " text.");
}

[[noreturn]] void FailEncode(TTextEncoding encoding) {
  throw ETextEncodingError("The text contains characters that cannot be written as " +
                           EncodingToName(encoding) + ".");
}

// The code point at `pos`, advancing past it; malformed UTF-8 cannot be written in another
// encoding and fails.
char32_t NextWellFormed(std::string_view text, size_t& pos) {
  size_t length = 0;
  char32_t c = DecodeCodePoint(text, pos, length);
  // The length tells two cases apart: kInvalidCodePoint with length 1 marks a malformed byte,
  // while the same value with a greater length is accepted as a character of the text.
  if (c == kInvalidCodePoint && length == 1) FailDecode(TTextEncoding::teUTF8);
  pos += length;
  return c;
}

std::string DecodeUTF16(std::string_view bytes, bool big_endian) {
  // A UTF-16 unit takes two bytes, so an odd count fails here; this also keeps bytes[i + 1] in
  // range in the loop below.
  if (bytes.size() % 2 != 0)
    FailDecode(big_endian ? TTextEncoding::teBigEndianUnicode : TTextEncoding::teUnicode);
  auto unit = [&](size_t i) -> char32_t {
    auto b0 = static_cast<std::uint8_t>(bytes[i]);
    auto b1 = static_cast<std::uint8_t>(bytes[i + 1]);
    return big_endian ? (b0 << 8) | b1 : (b1 << 8) | b0;
  };
  std::string out;
  out.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size(); i += 2) {
    char32_t c = unit(i);
    // A high surrogate needs a whole second unit behind it, hence the check up to i + 3.
    if (c >= 0xD800 && c <= 0xDBFF && i + 3 < bytes.size()) {
      char32_t low = unit(i + 2);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        // For example D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The extra step of
        // 2 skips the low half.
        c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
        i += 2;
      }
    }
    // A surrogate left at this point has no partner, either a high one without its low half or a
    // low one on its own, and has no UTF-8 form.
    if (c >= 0xD800 && c <= 0xDFFF) {
      FailDecode(big_endian ? TTextEncoding::teBigEndianUnicode : TTextEncoding::teUnicode);
    }
    AppendUtf8(c, out);
  }
  return out;
}

std::string EncodeUTF16(std::string_view text, bool big_endian) {
  std::string out;
  out.reserve(text.size() * 2);
  auto put = [&](char32_t unit) {
    char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
    out += big_endian ? high : low;
    out += big_endian ? low : high;
  };
  for (size_t pos = 0; pos < text.size();) {
    char32_t c = NextWellFormed(text, pos);
    if (c >= 0x10000) {
      // The reverse of the pairing in DecodeUTF16: 0x1F600 less 0x10000 is 0xF600, whose upper
      // bits 0x3D give D83D and whose lower ten bits 0x200 give DE00.
      put(0xD800 + ((c - 0x10000) >> 10));
      put(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      put(c);
    }
  }
  return out;
}

// DecodeText and EncodeText deal with UTF-8 and both UTF-16 forms before they ask for a name, so
// the default branch serves teANSI.
const char* IconvName(TTextEncoding encoding) {
  switch (encoding) {
    case TTextEncoding::teASCII:
      return "ASCII";
    case TTextEncoding::teUTF7:
      return "UTF-7";
    default:
      return "WINDOWS-1252";
  }
}

// The five bytes that Windows-1252 leaves undefined; Windows maps them to the C1 control of
// the same number, so a file holding them still reads and writes back unchanged.
bool IsWindows1252Hole(char32_t c) {
  return c == 0x81 || c == 0x8D || c == 0x8F || c == 0x90 || c == 0x9D;
}

// Converts with iconv. At an invalid sequence `fallback` may consume input itself (answering
// how many bytes it took); answering 0 makes the conversion fail.
std::string IconvConvert(std::string_view input, const char* from, const char* to,
                         const std::function<size_t(std::string_view, std::string&)>& fallback,
                         const std::function<void()>& fail) {
  iconv_t cd = ::iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    throw ETextEncodingError(std::string("Encoding conversion not available: ") +
                             std::strerror(errno));
  }
  std::string out;
  // iconv takes a pointer to non-const input, so it works on a copy.
  std::string in_copy(input);
  char* in_ptr = in_copy.data();
  size_t in_left = in_copy.size();
  char buffer[4096];
  for (;;) {
    char* out_ptr = buffer;
    size_t out_left = sizeof buffer;
    // With no input left, because the text was empty or the fallback took its last bytes, the null
    // input asks iconv to return to its initial state, and the loop then ends.
    size_t result = ::iconv(cd, in_left ? &in_ptr : nullptr, &in_left, &out_ptr, &out_left);
    // Saved at once, as the append below may change errno.
    int error = errno;
    // Output made before an error is kept first, so whatever the fallback adds lands after it in
    // the right order.
    out.append(buffer, out_ptr);
    if (result != static_cast<size_t>(-1)) {
      if (in_left == 0) {
        // Flush the final shift state (UTF-7 ends an open base64 run here).
        out_ptr = buffer;
        out_left = sizeof buffer;
        ::iconv(cd, nullptr, nullptr, &out_ptr, &out_left);
        out.append(buffer, out_ptr);
        break;
      }
      continue;
    }
    // The buffer was full and has just been emptied; iconv has moved in_ptr forward, so the next
    // round resumes there.
    if (error == E2BIG) continue;
    size_t taken = fallback(std::string_view(in_ptr, in_left), out);
    if (taken == 0) {
      ::iconv_close(cd);
      // `fail` has to throw, since the descriptor is already closed and the loop would go on using
      // it. Both callers pass a function that does.
      fail();
    }
    in_ptr += taken;
    in_left -= taken;
  }
  ::iconv_close(cd);
  return out;
}

}  // namespace

// teASCII and teUTF7 are not offered in the list, although DecodeText and EncodeText handle them.
void FillEncodingList(TEncodingList& list, bool with_autodetect) {
  list.clear();
  if (with_autodetect) list.push_back({"[autodetect]", std::nullopt});
  for (auto encoding : {TTextEncoding::teANSI, TTextEncoding::teUnicode,
                        TTextEncoding::teBigEndianUnicode, TTextEncoding::teUTF8}) {
    list.push_back({EncodingToName(encoding), encoding});
  }
}

// The position depends on how the list was filled: teUTF8 is at 4 with the autodetect entry and at
// 3 without it. An encoding that is not listed, such as teASCII, gives -1. The autodetect entry
// holds no encoding and so cannot match.
int GetEncodingIndex(const TEncodingList* list, std::optional<TTextEncoding> encoding) {
  Assert(list != nullptr, "No list assigned for getting encoding index.");
  Assert(encoding.has_value(), "No encoding assigned for getting encoding index.");
  for (size_t i = 0; i < list->size(); ++i) {
    if ((*list)[i].encoding == encoding) return static_cast<int>(i);
  }
  return -1;
}

std::string EncodingToName(TTextEncoding encoding) {
  switch (encoding) {
    case TTextEncoding::teANSI:
      return "ANSI";
    case TTextEncoding::teASCII:
      return "ASCII";
    case TTextEncoding::teUnicode:
      return "Unicode";
    case TTextEncoding::teBigEndianUnicode:
      return "Big Endian Unicode";
    case TTextEncoding::teUTF7:
      return "UTF-7";
    case TTextEncoding::teUTF8:
      return "UTF-8";
  }
  return {};
}

std::string_view ByteOrderMark(TTextEncoding encoding) {
  switch (encoding) {
    case TTextEncoding::teUTF8:
      return kUTF8Bom;
    case TTextEncoding::teUnicode:
      return kUTF16LEBom;
    case TTextEncoding::teBigEndianUnicode:
      return kUTF16BEBom;
    default:
      return {};
  }
}

// Removes only the mark of the given encoding; another encoding's mark stays in the bytes.
std::string_view WithoutByteOrderMark(std::string_view bytes, TTextEncoding encoding) {
  const std::string_view mark = ByteOrderMark(encoding);
  if (!mark.empty() && bytes.starts_with(mark)) bytes.remove_prefix(mark.size());
  return bytes;
}

namespace {

// Drops a multi-byte sequence that the end of a partial read cut short.
std::string_view WithoutCutSequence(std::string_view head) {
  // A cut sequence leaves at most three bytes, so looking back three is enough. For a head ending
  // in E2 82, the second step finds E2, which announces 3 bytes where only 2 are present, and both
  // are dropped. A complete sequence stays.
  for (std::size_t back = 1; back <= 3 && back <= head.size(); ++back) {
    const auto byte = static_cast<std::uint8_t>(head[head.size() - back]);
    if ((byte & 0xC0) == 0x80) continue;  // a continuation byte: look further back
    const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
    if (length > back) head.remove_suffix(back);
    break;
  }
  return head;
}

// `cut` says that `head` is only the start of the file.
TTextEncoding DetectEncoding(std::string_view head, bool cut) {
  if (head.starts_with(kUTF8Bom)) return TTextEncoding::teUTF8;
  if (head.starts_with(kUTF16LEBom)) return TTextEncoding::teUnicode;
  if (head.starts_with(kUTF16BEBom)) return TTextEncoding::teBigEndianUnicode;
  // Empty and plain ASCII input counts as UTF-8. Without the trimming, a character split at the
  // end of the head would turn a UTF-8 file into teANSI.
  if (IsWellFormedUTF8(cut ? WithoutCutSequence(head) : head)) return TTextEncoding::teUTF8;
  return TTextEncoding::teANSI;
}

}  // namespace

bool IsWellFormedUTF8(std::string_view bytes) {
  for (std::size_t pos = 0; pos < bytes.size();) {
    std::size_t length = 0;
    if (DecodeCodePoint(bytes, pos, length) == kInvalidCodePoint && length == 1) return false;
    pos += length;
  }
  return true;
}

TTextEncoding DetectFileEncoding(const std::filesystem::path& file_name) {
  // One byte more than is looked at tells whether the file goes on.
  std::string head = ReadFileHead(file_name, kEncodingDetectionBytes + 1);
  const bool cut = head.size() > kEncodingDetectionBytes;
  if (cut) head.resize(kEncodingDetectionBytes);
  return DetectEncoding(head, cut);
}

TTextEncoding DetectTextEncoding(std::string_view bytes) {
  return DetectEncoding(bytes, false);
}

// UTF-8 is returned as it is, without a check for malformed bytes. A byte order mark is not
// removed here; ReadTextFile strips it beforehand.
std::string DecodeText(std::string_view bytes, TTextEncoding encoding) {
  switch (encoding) {
    case TTextEncoding::teUTF8:
      return std::string(bytes);
    case TTextEncoding::teUnicode:
    case TTextEncoding::teBigEndianUnicode:
      return DecodeUTF16(bytes, encoding == TTextEncoding::teBigEndianUnicode);
    default:
      break;
  }
  auto fallback = [encoding](std::string_view rest, std::string& out) -> size_t {
    auto byte = static_cast<std::uint8_t>(rest.front());
    // Only teANSI has these holes: byte 0x81 becomes U+0081, and answering 1 lets iconv go on
    // behind it.
    if (encoding != TTextEncoding::teANSI || !IsWindows1252Hole(byte)) return 0;
    AppendUtf8(byte, out);
    return 1;
  };
  return IconvConvert(bytes, IconvName(encoding), "UTF-8", fallback,
                      [encoding] { FailDecode(encoding); });
}

std::string EncodeText(std::string_view text, TTextEncoding encoding) {
  switch (encoding) {
    case TTextEncoding::teUTF8:
      return std::string(text);
    case TTextEncoding::teUnicode:
    case TTextEncoding::teBigEndianUnicode:
      return EncodeUTF16(text, encoding == TTextEncoding::teBigEndianUnicode);
    default:
      break;
  }
  auto fallback = [encoding](std::string_view rest, std::string& out) -> size_t {
    size_t length = 0;
    char32_t c = DecodeCodePoint(rest, 0, length);
    // The way back for DecodeText's holes: U+0081 is two bytes in UTF-8 and is written as the
    // single byte 0x81, so the length answered is 2.
    if (encoding != TTextEncoding::teANSI || !IsWindows1252Hole(c)) return 0;
    out += static_cast<char>(c);
    return length;
  };
  return IconvConvert(text, "UTF-8", IconvName(encoding), fallback,
                      [encoding] { FailEncode(encoding); });
}

TTextFileContent ReadTextFile(const std::filesystem::path& file_name,
                              std::optional<TTextEncoding> encoding) {
  std::string bytes = ReadFileBytes(file_name);
  // The whole file is at hand, so nothing is cut. DetectFileEncoding sees only the head and can
  // answer differently when the first malformed byte comes later.
  TTextEncoding used = encoding ? *encoding : DetectEncoding(bytes, false);
  const std::string_view text = WithoutByteOrderMark(bytes, used);
  if (used == TTextEncoding::teUTF8 && text.size() == bytes.size())
    return {std::move(bytes), used, false};  // no second copy of a large file
  return ReadingFile(file_name, [&]() -> TTextFileContent {
    // The last member tells whether a mark was stripped, seen from the difference in size.
    return {DecodeText(text, used), used, text.size() != bytes.size()};
  });
}

void WriteTextFile(const std::filesystem::path& file_name, std::string_view text,
                   TTextEncoding encoding, bool with_bom) {
  // Encodings without a mark (teANSI, teASCII, teUTF7) add nothing even when with_bom is set.
  std::string bytes = with_bom ? std::string(ByteOrderMark(encoding)) : std::string();
  // Encoding comes before the write, so text that cannot be encoded throws while the file is still
  // untouched.
  bytes += EncodeText(text, encoding);
  WriteFileAtomically(file_name, bytes);
}

}  // namespace quelmo
