// Loading an editor's text from a file and saving it, in a chosen encoding or the one detected.
// The bytes of a file survive a load and a save as they were: line ends, a byte-order mark (or
// none), NUL bytes. A file that is not valid in its encoding, or a text the encoding cannot
// hold, is refused with a message naming the file and the encoding; nothing is replaced by
// '?', the editor keeps its text and the old file stays as it was.
#pragma once

#include <filesystem>
#include <optional>

#include "foundation/text_encoding.h"

namespace quelmo {

class TSyntaxMemo;

// An editor's text formats.
enum TSyntaxTextFormat : int {
  tfAnsi = 0,  // Windows-1252
  tfUnicode = 1,
  tfUnicodeBigEndian = 2,
  tfUTF8 = 3,
};

// UTF-16 LE and BE and UTF-8 have their formats; every other encoding is ANSI.
TSyntaxTextFormat EncodingToTextFormat(TTextEncoding encoding);
TTextEncoding TextFormatEncoding(TSyntaxTextFormat format);

// The file's text becomes the editor's unmodified text (bookmarks, gutter marks and changed-line
// marks go), and its encoding the editor's text format. No encoding: the one detected.
// Raises EFOpenError or ETextEncodingError.
void LoadSyntaxMemoFromFile(TSyntaxMemo& editor, std::optional<TTextEncoding> encoding,
                            const std::filesystem::path& file_name);
// Writes the text in the encoding given (which becomes the editor's text format) or in the
// editor's text format, replacing the file atomically; the text is then unmodified and has no
// changed lines. A byte-order mark is written as the loaded file had it, and for a new
// encoding when it is UTF-16. Raises EFCreateError or ETextEncodingError.
void SaveSyntaxMemoToFile(TSyntaxMemo& editor, std::optional<TTextEncoding> encoding,
                          const std::filesystem::path& file_name);

}  // namespace quelmo
