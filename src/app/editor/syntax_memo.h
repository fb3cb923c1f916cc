// TSyntaxMemo: the SQL text editor of the program (QScintilla in UTF-8 mode), prepared by
// SetupSyntaxMemo (syntax_editor.h). It holds what an editor keeps beyond its text: its
// dialect, plain or full, the text format of its file, its gutter marks and its bookmarks.
//
// Positions are byte offsets into the UTF-8 text and lines are 0-based, as QScintilla counts
// them; CR LF, LF and CR each end a line. Text goes in and out with its length, so NUL bytes
// stay (QScintilla's setText and text() stop at the first one).
#pragma once

#include <Qsci/qsciscintilla.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/text_encoding.h"

namespace quelmo {

class TSqlSyntaxLexer;
struct TSqlReading;

// One mark in the gutter (a breakpoint, the execution point): it moves with its line.
class TGutterObject {
 public:
  TGutterObject(const QsciScintilla& editor, int handle, int image, int band, QString hint)
      : editor_(&editor), handle_(handle), image_(image), band_(band), hint_(std::move(hint)) {}

  int Line() const;  // -1 once its line is gone
  int Image() const { return image_; }
  int Band() const { return band_; }
  const QString& Hint() const { return hint_; }

 private:
  friend class TSyntaxMemo;
  const QsciScintilla* editor_;
  int handle_;  // the marker's handle
  int image_;
  int band_;
  QString hint_;
};

class TSyntaxMemo : public QsciScintilla {
  Q_OBJECT

 public:
  // Gutter bands: the margins of a full editor.
  static constexpr int kMarksBand = 0;
  static constexpr int kLineNumbersBand = 1;
  static constexpr int kFoldBand = 2;
  static constexpr int kChangedLinesBand = 3;
  // Markers: bookmark n is marker n; a gutter mark of image i is marker kFirstImageMarker + i;
  // a changed line has kChangedLineMarker. No folding (the dialects define no collapsible
  // blocks), so the folding markers 25 to 31 are free.
  static constexpr int kBookmarkCount = 10;
  static constexpr int kFirstImageMarker = 10;
  static constexpr int kImageMarkerCount = 15;
  static constexpr int kChangedLineMarker = 25;

  explicit TSyntaxMemo(QWidget* parent = nullptr);
  ~TSyntaxMemo() override;

  // Replaces the text: no undo step, unmodified, no changed lines, no bookmarks or gutter marks.
  void SetTextBytes(std::string_view text);
  std::string TextBytes() const;

  // Set by SetupSyntaxMemo: the dialect, plain or full, and the lexer (which the editor owns).
  void AttachSyntaxLexer(std::uint8_t kind, bool plain, std::unique_ptr<TSqlSyntaxLexer> lexer);
  std::uint8_t Kind() const { return kind_; }
  bool IsPlain() const { return plain_; }
  TSqlSyntaxLexer* SyntaxLexer() const { return lexer_.get(); }
  // How the text is read (MySQL: ANSI_QUOTES, backslash escapes). Set-up gives the server's
  // defaults; a routine's view gives the routine's sql_mode.
  void SetReading(const TSqlReading& reading);
  void SetSqlMode(std::string_view sql_mode);

  // The encoding of the file the text is saved to, and whether that file starts with a
  // byte-order mark (kept from the file loaded).
  TTextEncoding TextFormat() const { return text_format_; }
  bool ByteOrderMark() const { return byte_order_mark_; }
  void SetTextFormat(TTextEncoding encoding, bool byte_order_mark);

  // Bookmark n (0..9) is on one line at most; -1 when unset. Ctrl+Shift+n sets it at the caret's
  // line (or takes it away from there), Ctrl+n moves the caret to it.
  int BookmarkLine(int n) const;
  void SetBookmark(int n, int line);
  void ClearBookmark(int n);
  void ToggleBookmark(int n, int line);
  void GotoBookmark(int n);

  // The gutter marks, oldest first (gutter_objects.h works on them).
  const std::vector<std::unique_ptr<TGutterObject>>& GutterObjects() const {
    return gutter_objects_;
  }
  TGutterObject* AddGutterMark(int line, int image, const QString& hint, int band);
  void RemoveGutterMark(const TGutterObject* object);
  void SetGutterMarkImage(TGutterObject& object, int image, const QString& hint);

  // The hint over a line's marks band: its last gutter mark with a hint, else its bookmark's.
  QString GutterHint(int line) const;

  // Full editors mark each line changed since the text was loaded or saved.
  void SetTracksChangedLines(bool value) { track_changes_ = value; }
  bool TracksChangedLines() const { return track_changes_; }
  bool IsLineChanged(int line) const;
  void ClearChangedLineMarks();

  // The caret's position as (line, column), the column in code points.
  int CaretLine() const;
  int CaretColumn() const;
  // The byte position of (line, column in code points), both clamped to the text.
  long PositionOf(int line, int column) const;
  // The column in code points of a byte position.
  int ColumnOf(long position) const;
  int LineCount() const;
  // Makes the line-number band as wide as the text's line numbers need (it follows by itself).
  void FitLineNumbersBand();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  bool viewportEvent(QEvent* event) override;

 private:
  void TextModified(int position, int type, int length, int lines_added);
  void MarkLinesChanged(int first, int last);

  std::uint8_t kind_ = 0;
  bool plain_ = true;
  bool track_changes_ = false;
  std::unique_ptr<TSqlSyntaxLexer> lexer_;
  TTextEncoding text_format_ = TTextEncoding::teUTF8;
  bool byte_order_mark_ = false;
  bool loading_ = false;  // no changed-line marks while the text is replaced
  std::vector<std::unique_ptr<TGutterObject>> gutter_objects_;
};

}  // namespace quelmo
