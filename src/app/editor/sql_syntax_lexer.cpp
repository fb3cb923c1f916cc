/*
 * Styles an editor's text by running the dialect's tokenizer over it and giving every byte the
 * style of its token. styleText looks for a line that starts outside any token, then has
 * StyleChunk tokenize from there, with ever longer chunks until no token is cut off. StyleChunk
 * also records in the line states which lines start inside a token, and the next styleText relies
 * on these to find its restart. The word lists and StyleOf raise letters in the same ASCII-only
 * way, so lookups match.
 */
#include "app/editor/sql_syntax_lexer.h"

#include <Qsci/qsciscintilla.h>

#include <algorithm>

#include "app/editor/syntax_editor_events.h"
#include "foundation/mysql_tokenizer.h"
#include "foundation/sql_tokenizer.h"
#include "schema/schema_types.h"

namespace quelmo {

namespace {

// A line's state: whether it starts inside a token. Lines never styled read 0.
constexpr int kStartsOutsideToken = 0;
constexpr int kStartsInsideToken = 1;

// How far past the requested end a chunk reaches at first; a token that runs further makes the
// chunk grow.
constexpr long kFirstChunkMargin = 64 * 1024;

constexpr char kPlainWordCharacters[] =
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_";

// The ASCII word characters of a full editor (QScintilla takes the others by their category).
const std::string& FullWordCharacters() {
  // Built once and kept for the program's life, since wordCharacters hands out a bare pointer into
  // it.
  static const std::string characters = [] {
    std::string ascii;
    for (char32_t c = 1; c < 0x80; ++c)
      if (TSyntaxEditorEventHandlers::IsWordChar(c)) ascii += char(c);
    return ascii;
  }();
  return characters;
}

}  // namespace

TSyntaxWordLists::TSyntaxWordLists(std::string_view keywords, std::string_view functions)
    : keywords_(Split(keywords)), functions_(Split(functions)) {}

// Empty items are skipped and blanks are kept: "if,,left" gives IF and LEFT, but "if, left" gives
// IF and " LEFT".
TSyntaxWordLists::TWordSet TSyntaxWordLists::Split(std::string_view comma_text) {
  TWordSet words;
  while (!comma_text.empty()) {
    const std::size_t comma = comma_text.find(',');
    std::string word(comma_text.substr(0, comma));
    std::transform(word.begin(), word.end(), word.begin(),
                   [](char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; });
    if (!word.empty()) words.insert(std::move(word));
    // The last word has no comma after it; going on would add 1 to npos, wrap to 0 and remove
    // nothing, so the loop would never end.
    if (comma == std::string_view::npos) break;
    comma_text.remove_prefix(comma + 1);
  }
  return words;
}

TSqlSyntaxLexer::TSqlSyntaxLexer(TSyntaxDialect dialect, bool full_editor, QObject* parent)
    : QsciLexerCustom(parent),
      dialect_(std::move(dialect)),
      full_editor_(full_editor),
      tokenizer_(MakeTokenizer()) {
  setDefaultFont(dialect_.analyzer.font);
  setDefaultPaper(dialect_.analyzer.Style(ssDefault).background);
  setDefaultColor(dialect_.analyzer.Style(ssDefault).foreground);
}

// Defined here because the header only forward-declares TTokenizer, and the unique_ptr needs the
// full type to delete it.
TSqlSyntaxLexer::~TSqlSyntaxLexer() = default;

QString TSqlSyntaxLexer::description(int style) const {
  // An empty description marks a style number that does not exist; the colour and font methods
  // below use it as their range check.
  if (style < 0 || std::size_t(style) >= dialect_.analyzer.styles.size()) return {};
  return dialect_.analyzer.Style(style).name;
}

QColor TSqlSyntaxLexer::defaultColor(int style) const {
  if (description(style).isEmpty()) return QsciLexerCustom::defaultColor(style);
  const TSyntaxStyle& look = dialect_.analyzer.Style(style);
  // A style that sets only a background keeps the default text colour.
  if (look.foreground.isValid() && !look.background_only) return look.foreground;
  return dialect_.analyzer.Style(ssDefault).foreground;
}

QColor TSqlSyntaxLexer::defaultPaper(int style) const {
  if (description(style).isEmpty()) return QsciLexerCustom::defaultPaper(style);
  const TSyntaxStyle& look = dialect_.analyzer.Style(style);
  return look.background.isValid() ? look.background
                                   : dialect_.analyzer.Style(ssDefault).background;
}

QFont TSqlSyntaxLexer::defaultFont(int style) const {
  QFont font = dialect_.analyzer.font;
  if (!description(style).isEmpty()) {
    font.setBold(dialect_.analyzer.Style(style).bold);
    font.setItalic(dialect_.analyzer.Style(style).italic);
  }
  return font;
}

const char* TSqlSyntaxLexer::wordCharacters() const {
  return full_editor_ ? FullWordCharacters().c_str() : kPlainWordCharacters;
}

void TSqlSyntaxLexer::SetReading(const TSqlReading& reading) {
  // Equal switches must not discard the styling, as that would restyle the text for nothing.
  if (reading == reading_) return;
  reading_ = reading;
  tokenizer_ = MakeTokenizer();
  if (QsciScintilla* editor = this->editor()) {
    // Everything is unstyled now; what is shown is styled again as it is painted.
    editor->SendScintilla(QsciScintillaBase::SCI_STARTSTYLING, 0ul, 0l);
    editor->viewport()->update();
  }
}

std::unique_ptr<TTokenizer> TSqlSyntaxLexer::MakeTokenizer() const {
  if (dialect_.kind == kDatasourceKindMySQL) {
    auto tokenizer = std::make_unique<TMySQLTokenizer>();
    tokenizer->SetAnsiQuotes(reading_.ansi_quotes);
    tokenizer->SetBackslashEscapes(reading_.backslash_escapes);
    return tokenizer;
  }
  auto tokenizer = std::make_unique<TSQLTokenizer>();
  // Without the "--" comment a minus goes where the comment factory would have sent it.
  if (!dialect_.analyzer.double_dash_comments)
    tokenizer->MapFactory('-', tokenizer->GetNumberFactory());
  return tokenizer;
}

int TSqlSyntaxLexer::StyleOf(const TToken& token) {
  switch (token.Kind()) {
    case TokenKind::Comment:
      return ssComment;
    case TokenKind::Quoted:
      return ssString;
    case TokenKind::Int:
    case TokenKind::Float:
    case TokenKind::Hex:
      return ssNumber;
    case TokenKind::Symbol:
      return ssSymbol;
    case TokenKind::Word: {
      if (!dialect_.words) return ssDefault;
      const std::string& word = token.GetValue();
      // The buffer is a member so that its memory is reused from word to word. A word in both
      // lists counts as a keyword.
      upper_word_.assign(word);
      for (char& c : upper_word_)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
      if (dialect_.words->IsKeyword(upper_word_)) return ssKeyword;
      if (dialect_.words->IsFunction(upper_word_)) return ssFunction;
      return ssDefault;
    }
    default:
      return ssDefault;
  }
}

void TSqlSyntaxLexer::styleText(int start, int end) {
  QsciScintilla* editor = this->editor();
  if (!editor || end <= start) return;
  using Base = QsciScintillaBase;
  int line = int(editor->SendScintilla(Base::SCI_LINEFROMPOSITION, (unsigned long)start));
  while (line > 0 && editor->SendScintilla(Base::SCI_GETLINESTATE, (unsigned long)line) !=
                         kStartsOutsideToken)
    --line;
  const long restart = editor->SendScintilla(Base::SCI_POSITIONFROMLINE, (unsigned long)line);
  const long length = editor->SendScintilla(Base::SCI_GETLENGTH);
  // This points into the editor's own buffer; StyleChunk finishes reading it before it sends any
  // styling back.
  const auto* text =
      static_cast<const char*>(editor->SendScintillaPtrResult(Base::SCI_GETCHARACTERPOINTER));
  // The margin grows from 64 KB to 512 KB, 4 MB and so on. The loop ends at the latest when the
  // chunk reaches the end of the text, where StyleChunk no longer refuses.
  for (long margin = kFirstChunkMargin;; margin *= 8) {
    const long chunk_end = std::min(length, long(end) + margin);
    if (StyleChunk(text, restart, chunk_end, end, length, line)) break;
  }
}

bool TSqlSyntaxLexer::StyleChunk(const char* text, long restart, long chunk_end, long end,
                                 long length, int first_line) {
  const char* chunk = text + restart;
  const long size = chunk_end - restart;
  // From here on positions count from `restart`, as the tokenizer sees only the chunk. The last
  // token may run past `stop` and is then styled whole.
  const long stop = end - restart;
  tokenizer_->SetText(std::string(chunk, std::size_t(size)));
  styles_.clear();
  line_states_.clear();
  int line = first_line;
  long pos = 0;
  while (pos < stop) {
    const TToken token = tokenizer_->GetNextToken();
    if (token.Kind() == TokenKind::Eof) break;
    const long token_end = long(token.Position()) + token.GetValueLength();
    // A token that touches the chunk's end might go on behind it, unless the text ends there too.
    // Nothing has been sent to the editor yet, so the retry starts afresh.
    if (token_end >= size && chunk_end < length) return false;
    styles_.append(std::size_t(token_end - pos), char(StyleOf(token)));
    // Blanks read the same from any point, so a line that starts within them is still a good place
    // to restart.
    const bool spans_lines = token.Kind() != TokenKind::White;
    // CR LF, a lone LF and a lone CR end a line, as the editor counts them.
    for (long i = pos; i < token_end; ++i) {
      const char c = chunk[i];
      if (c == '\n' || (c == '\r' && (i + 1 >= size || chunk[i + 1] != '\n')))
        line_states_.emplace_back(
            ++line, spans_lines && i + 1 < token_end ? kStartsInsideToken : kStartsOutsideToken);
    }
    pos = token_end;
  }
  QsciScintilla* editor = this->editor();
  using Base = QsciScintillaBase;
  // SCI_SETSTYLINGEX writes from the position set here, so the two calls must stay in this order.
  startStyling(int(restart));
  editor->SendScintilla(Base::SCI_SETSTYLINGEX, (uintptr_t)styles_.size(), styles_.data());
  for (const auto& [state_line, state] : line_states_) {
    // Only states that differ are written, which spares the editor change notifications for lines
    // that stayed the same.
    if (editor->SendScintilla(Base::SCI_GETLINESTATE, (unsigned long)state_line) != state)
      editor->SendScintilla(Base::SCI_SETLINESTATE, (unsigned long)state_line, long(state));
  }
  return true;
}

}  // namespace quelmo
