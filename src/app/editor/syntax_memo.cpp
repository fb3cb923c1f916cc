/*
 * Wraps Scintilla messages into the editor's own terms: lines, columns in code points, and marks
 * kept as Scintilla markers that move with their lines. An edit comes in as SCN_MODIFIED and
 * reaches TextModified, which marks the touched lines unless loading_ says SetTextBytes is
 * replacing the text. Gutter objects hold just a marker handle, so their line is asked of
 * Scintilla whenever it is needed. Keys and tooltips enter through the two event overrides, which
 * turn some into bookmark jumps, the Home command or a hint and leave the rest to the base class.
 */
#include "app/editor/syntax_memo.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QToolTip>
#include <algorithm>

#include "app/editor/sql_syntax_lexer.h"
#include "app/editor/syntax_editor_events.h"
#include "schema/mysql/mysql_sql_mode.h"

namespace quelmo {

namespace {

using Base = QsciScintillaBase;

// The bookmark number of a digit key: Ctrl+n and Ctrl+Shift+n, where Shift turns the digit
// into the symbol above it on a US keyboard.
int BookmarkOfKey(int key) {
  if (key >= Qt::Key_0 && key <= Qt::Key_9) return key - Qt::Key_0;
  // The index in this string is the digit: '@' stands at index 2, so Ctrl+Shift+2 gives bookmark
  // 2. Qt's key codes for these symbols equal their ASCII codes, so a key compares directly with a
  // char.
  static constexpr char kShiftedDigits[] = ")!@#$%^&*(";
  for (int digit = 0; digit < 10; ++digit)
    if (key == kShiftedDigits[digit]) return digit;
  return -1;
}

}  // namespace

int TGutterObject::Line() const {
  return int(editor_->SendScintilla(Base::SCI_MARKERLINEFROMHANDLE, (unsigned long)handle_));
}

TSyntaxMemo::TSyntaxMemo(QWidget* parent) : QsciScintilla(parent) {
  setUtf8(true);
  connect(this, &QsciScintillaBase::SCN_MODIFIED, this,
          [this](int position, int type, const char*, int length, int lines_added, int, int, int,
                 int, int) { TextModified(position, type, length, lines_added); });
  connect(this, &QsciScintilla::linesChanged, this, &TSyntaxMemo::FitLineNumbersBand);
}

void TSyntaxMemo::FitLineNumbersBand() {
  if (!marginLineNumbers(kLineNumbersBand)) return;
  // One digit more than the numbers need, for a little room.
  const int digits = int(QString::number(LineCount()).size()) + 1;
  // The width is measured from a string of nines: 250 lines have 3 digits, so the band fits
  // "9999".
  setMarginWidth(kLineNumbersBand, QString(digits, QLatin1Char('9')));
}

TSyntaxMemo::~TSyntaxMemo() {
  // The editor lets go of its lexer before the lexer goes.
  if (lexer_) setLexer(nullptr);
}

void TSyntaxMemo::AttachSyntaxLexer(std::uint8_t kind, bool plain,
                                    std::unique_ptr<TSqlSyntaxLexer> lexer) {
  kind_ = kind;
  plain_ = plain;
  // The new lexer is attached while lexer_ still owns the old one, so the editor never points at a
  // freed lexer. After the swap the parameter holds the old one.
  setLexer(lexer.get());
  std::swap(lexer_, lexer);
  if (lexer) lexer.reset();  // the old one, no longer attached
}

void TSyntaxMemo::SetTextBytes(std::string_view text) {
  // Clearing and appending both send SCN_MODIFIED, and without this flag TextModified would mark
  // the whole new text as changed.
  loading_ = true;
  SendScintilla(SCI_CLEARALL);
  SendScintilla(SCI_MARKERDELETEALL, -1);
  // The handles died with the markers, so pointers handed out by AddGutterMark end here too.
  gutter_objects_.clear();
  SendScintilla(SCI_APPENDTEXT, (uintptr_t)text.size(), text.data());
  loading_ = false;
  // Has to follow the append, which would otherwise stay behind as an undo step and leave the text
  // modified.
  SendScintilla(SCI_EMPTYUNDOBUFFER);
  SendScintilla(SCI_SETSAVEPOINT);
  SendScintilla(SCI_GOTOPOS, 0ul);
}

std::string TSyntaxMemo::TextBytes() const {
  const long length = SendScintilla(SCI_GETLENGTH);
  // Scintilla's pointer holds only until the text changes, so the bytes are copied at once.
  const auto* text = static_cast<const char*>(SendScintillaPtrResult(SCI_GETCHARACTERPOINTER));
  return std::string(text, std::size_t(length));
}

void TSyntaxMemo::SetReading(const TSqlReading& reading) {
  if (lexer_) lexer_->SetReading(reading);
}

void TSyntaxMemo::SetSqlMode(std::string_view sql_mode) {
  // The second field asks whether backslash escapes, hence the negation: a mode of just
  // ANSI_QUOTES gives {true, true}.
  SetReading({SqlModeHas(sql_mode, "ANSI_QUOTES"), !SqlModeHas(sql_mode, "NO_BACKSLASH_ESCAPES")});
}

void TSyntaxMemo::SetTextFormat(TTextEncoding encoding, bool byte_order_mark) {
  text_format_ = encoding;
  byte_order_mark_ = byte_order_mark;
}

int TSyntaxMemo::BookmarkLine(int n) const {
  if (n < 0 || n >= kBookmarkCount) return -1;
  return int(SendScintilla(SCI_MARKERNEXT, 0ul, long(1 << n)));
}

void TSyntaxMemo::SetBookmark(int n, int line) {
  if (n < 0 || n >= kBookmarkCount || line < 0 || line >= LineCount()) return;
  // Taking the marker off everywhere first keeps a bookmark on one line. The range check comes
  // before, so a bad line leaves the old bookmark in place.
  SendScintilla(SCI_MARKERDELETEALL, (unsigned long)n);
  SendScintilla(SCI_MARKERADD, (unsigned long)line, long(n));
}

void TSyntaxMemo::ClearBookmark(int n) {
  if (n >= 0 && n < kBookmarkCount) SendScintilla(SCI_MARKERDELETEALL, (unsigned long)n);
}

void TSyntaxMemo::ToggleBookmark(int n, int line) {
  if (BookmarkLine(n) == line)
    ClearBookmark(n);
  else
    SetBookmark(n, line);
}

void TSyntaxMemo::GotoBookmark(int n) {
  const int line = BookmarkLine(n);
  if (line < 0) return;
  SendScintilla(SCI_GOTOLINE, (unsigned long)line);
}

// Image 3 becomes marker 13. The pointer returned stays good while the vector grows, since the
// vector holds unique_ptrs, and ends with RemoveGutterMark or SetTextBytes. Null means the image
// or line is out of range or Scintilla refused the marker.
TGutterObject* TSyntaxMemo::AddGutterMark(int line, int image, const QString& hint, int band) {
  if (image < 0 || image >= kImageMarkerCount || line < 0 || line >= LineCount()) return nullptr;
  const int handle = int(
      SendScintilla(SCI_MARKERADD, (unsigned long)line, long(kFirstImageMarker + image)));
  if (handle < 0) return nullptr;
  gutter_objects_.push_back(std::make_unique<TGutterObject>(*this, handle, image, band, hint));
  return gutter_objects_.back().get();
}

void TSyntaxMemo::RemoveGutterMark(const TGutterObject* object) {
  auto found = std::find_if(gutter_objects_.begin(), gutter_objects_.end(),
                            [object](const auto& owned) { return owned.get() == object; });
  if (found == gutter_objects_.end()) return;
  SendScintilla(SCI_MARKERDELETEHANDLE, (unsigned long)(*found)->handle_);
  gutter_objects_.erase(found);
}

void TSyntaxMemo::SetGutterMarkImage(TGutterObject& object, int image, const QString& hint) {
  if (image < 0 || image >= kImageMarkerCount) return;
  object.hint_ = hint;
  if (image == object.image_) return;
  // The line must be read before the marker is deleted, because the old handle leads nowhere
  // afterwards.
  const int line = object.Line();
  SendScintilla(SCI_MARKERDELETEHANDLE, (unsigned long)object.handle_);
  object.handle_ =
      int(SendScintilla(SCI_MARKERADD, (unsigned long)line, long(kFirstImageMarker + image)));
  object.image_ = image;
}

QString TSyntaxMemo::GutterHint(int line) const {
  // Walked from the newest mark back, so the latest hint wins; marks without a hint are passed
  // over.
  for (auto it = gutter_objects_.rbegin(); it != gutter_objects_.rend(); ++it)
    if ((*it)->Line() == line && !(*it)->Hint().isEmpty()) return (*it)->Hint();
  const TSyntaxEditorEventHandlers* events = SyntaxEditorEvents();
  for (int n = 0; n < kBookmarkCount && events; ++n)
    if (BookmarkLine(n) == line) return events->GetBookmarkHint(n).hint;
  return {};
}

bool TSyntaxMemo::IsLineChanged(int line) const {
  return (SendScintilla(SCI_MARKERGET, (unsigned long)line) & (1 << kChangedLineMarker)) != 0;
}

void TSyntaxMemo::ClearChangedLineMarks() {
  SendScintilla(SCI_MARKERDELETEALL, (unsigned long)kChangedLineMarker);
}

void TSyntaxMemo::TextModified(int position, int type, int length, int lines_added) {
  // The same signal reports style and marker changes. Adding a changed-line marker sends one as
  // well, and the type test stops it here.
  if (!track_changes_ || loading_ || !(type & (SC_MOD_INSERTTEXT | SC_MOD_DELETETEXT))) return;
  const int first = int(SendScintilla(SCI_LINEFROMPOSITION, (unsigned long)position));
  int last = first;
  if (type & SC_MOD_INSERTTEXT) {
    last = int(SendScintilla(SCI_LINEFROMPOSITION, (unsigned long)(position + length)));
    // A line break typed at a line's end leaves that line as it was.
    if (lines_added > 0 && position == SendScintilla(SCI_GETLINEENDPOSITION, (unsigned long)first))
      MarkLinesChanged(first + 1, last);
    else
      MarkLinesChanged(first, last);
    return;
  }
  // A deletion leaves a single line where the removed text stood, however many lines went.
  MarkLinesChanged(first, last);
}

void TSyntaxMemo::MarkLinesChanged(int first, int last) {
  // Scintilla stacks a second copy of a marker on a line that has it, so marked lines are skipped.
  for (int line = first; line <= last; ++line)
    if (!IsLineChanged(line))
      SendScintilla(SCI_MARKERADD, (unsigned long)line, long(kChangedLineMarker));
}

int TSyntaxMemo::LineCount() const {
  return int(SendScintilla(SCI_GETLINECOUNT));
}

int TSyntaxMemo::CaretLine() const {
  return int(SendScintilla(SCI_LINEFROMPOSITION, (unsigned long)SendScintilla(SCI_GETCURRENTPOS)));
}

int TSyntaxMemo::CaretColumn() const {
  return ColumnOf(SendScintilla(SCI_GETCURRENTPOS));
}

long TSyntaxMemo::PositionOf(int line, int column) const {
  line = std::clamp(line, 0, LineCount() - 1);
  const long start = SendScintilla(SCI_POSITIONFROMLINE, (unsigned long)line);
  const long end = SendScintilla(SCI_GETLINEENDPOSITION, (unsigned long)line);
  if (column <= 0) return start;
  // Without this test a column past the line's end would run on into the next lines. In "añb"
  // column 2 is byte 3 from the start, as ñ takes two bytes.
  if (SendScintilla(SCI_COUNTCHARACTERS, (unsigned long)start, end) <= column) return end;
  return SendScintilla(SCI_POSITIONRELATIVE, (unsigned long)start, long(column));
}

int TSyntaxMemo::ColumnOf(long position) const {
  const long line = SendScintilla(SCI_LINEFROMPOSITION, (unsigned long)position);
  const long start = SendScintilla(SCI_POSITIONFROMLINE, (unsigned long)line);
  return int(SendScintilla(SCI_COUNTCHARACTERS, (unsigned long)start, position));
}

void TSyntaxMemo::keyPressEvent(QKeyEvent* event) {
  // Digits on the keypad count as well, so their modifier is dropped before the comparisons.
  const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
  if (modifiers & Qt::ControlModifier) {
    const int bookmark = BookmarkOfKey(event->key());
    // With Alt or Meta held too, the key is no bookmark key and goes on to the base class.
    if (bookmark >= 0 && (modifiers & ~(Qt::ControlModifier | Qt::ShiftModifier)) == 0) {
      if (modifiers & Qt::ShiftModifier)
        ToggleBookmark(bookmark, CaretLine());
      else
        GotoBookmark(bookmark);
      event->accept();
      return;
    }
  }
  if (!plain_ && event->key() == Qt::Key_Home && modifiers == Qt::NoModifier) {
    const TSyntaxEditorEventHandlers* events = SyntaxEditorEvents();
    // The line-start command runs when there is no handler object or it declines the key.
    if (!events || !events->EditorCommand(*this, ecLineStart)) SendScintilla(SCI_HOME);
    event->accept();
    return;
  }
  QsciScintilla::keyPressEvent(event);
}

bool TSyntaxMemo::viewportEvent(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    const int marks_width = int(SendScintilla(SCI_GETMARGINWIDTHN, (unsigned long)kMarksBand));
    if (help->pos().x() < marks_width) {
      const long height = std::max(1l, SendScintilla(SCI_TEXTHEIGHT, 0ul));
      const long visible = SendScintilla(SCI_GETFIRSTVISIBLELINE) + help->pos().y() / height;
      const int line = int(SendScintilla(SCI_DOCLINEFROMVISIBLE, (unsigned long)visible));
      const QString hint = line < LineCount() ? GutterHint(line) : QString();
      if (hint.isEmpty())
        QToolTip::hideText();
      else
        QToolTip::showText(help->globalPos(), hint, viewport());
      return true;
    }
  }
  return QsciScintilla::viewportEvent(event);
}

}  // namespace quelmo
