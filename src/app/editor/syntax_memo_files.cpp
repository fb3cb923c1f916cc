/*
 * Moves text between a file and an editor, and lets the editor's state change only once the risky
 * step is over. Loading decodes and checks the whole file before the editor is touched; saving
 * writes the file before the format, modified flag and changed-line marks are updated. Encodings
 * pass through EditorEncoding, so an editor holds one of four formats. Encoding errors are
 * rethrown with the path and encoding in the message.
 */
#include "app/editor/syntax_memo_files.h"

#include "app/editor/syntax_memo.h"
#include "foundation/file_io.h"

namespace quelmo {

namespace {

// Going to a format and back folds every encoding other than UTF-8 and the two UTF-16 ones into
// teANSI.
TTextEncoding EditorEncoding(TTextEncoding encoding) {
  return TextFormatEncoding(EncodingToTextFormat(encoding));
}

// A file named in a message: "<verb> file "<path>" as <encoding>: <reason>".
ETextEncodingError EncodingFailure(const char* verb, const std::filesystem::path& file_name,
                                   TTextEncoding encoding, const ETextEncodingError& error) {
  return ETextEncodingError(std::string(verb) + " file \"" + file_name.string() + "\" as " +
                            EncodingToName(encoding) + ". " + error.what());
}

}  // namespace

TSyntaxTextFormat EncodingToTextFormat(TTextEncoding encoding) {
  switch (encoding) {
    case TTextEncoding::teUnicode:
      return tfUnicode;
    case TTextEncoding::teBigEndianUnicode:
      return tfUnicodeBigEndian;
    case TTextEncoding::teUTF8:
      return tfUTF8;
    default:
      return tfAnsi;
  }
}

TTextEncoding TextFormatEncoding(TSyntaxTextFormat format) {
  switch (format) {
    case tfUnicode:
      return TTextEncoding::teUnicode;
    case tfUnicodeBigEndian:
      return TTextEncoding::teBigEndianUnicode;
    case tfUTF8:
      return TTextEncoding::teUTF8;
    case tfAnsi:
      break;
  }
  return TTextEncoding::teANSI;
}

void LoadSyntaxMemoFromFile(TSyntaxMemo& editor, std::optional<TTextEncoding> encoding,
                            const std::filesystem::path& file_name) {
  if (encoding) encoding = EditorEncoding(*encoding);
  const TTextFileContent content = [&] {
    try {
      return ReadTextFile(file_name, encoding);
    } catch (const ETextEncodingError& error) {
      // When no encoding was given, the detection runs again here just to name one in the message.
      throw EncodingFailure("Cannot read", file_name,
                            encoding.value_or(DetectFileEncoding(file_name)), error);
    }
  }();
  // UTF-8 passes the decoding unchecked; a malformed byte would be lost at the next save.
  if (content.encoding == TTextEncoding::teUTF8 && !IsWellFormedUTF8(content.text))
    throw EncodingFailure("Cannot read", file_name, TTextEncoding::teUTF8,
                          ETextEncodingError("The text is not valid UTF-8 text."));
  ReadingFile(file_name, [&] { editor.SetTextBytes(content.text); });
  editor.SetTextFormat(EditorEncoding(content.encoding), content.byte_order_mark);
}

void SaveSyntaxMemoToFile(TSyntaxMemo& editor, std::optional<TTextEncoding> encoding,
                          const std::filesystem::path& file_name) {
  const TTextEncoding target = encoding ? EditorEncoding(*encoding) : editor.TextFormat();
  // Saving a marked UTF-8 file as UTF-16 writes a mark; saving it as UTF-8 again after that writes
  // none, because the target then differs from the editor's format.
  const bool byte_order_mark =
      target == editor.TextFormat() ? editor.ByteOrderMark()
                                    : target == TTextEncoding::teUnicode ||
                                          target == TTextEncoding::teBigEndianUnicode;
  try {
    WriteTextFile(file_name, editor.TextBytes(), target, byte_order_mark);
  } catch (const ETextEncodingError& error) {
    throw EncodingFailure("Cannot save", file_name, target, error);
  }
  // Reached only if the write did not throw, so after a failed save the text still counts as
  // modified.
  editor.SetTextFormat(target, byte_order_mark);
  editor.setModified(false);
  editor.ClearChangedLineMarks();
}

}  // namespace quelmo
