// TSQLPage: one page of the SQL editor, with what the editor keeps of it while another page is
// shown; and the texts the editor builds from its SQL.
#pragma once

#include <QString>
#include <chrono>
#include <string>

#include "app/editor/syntax_memo_state.h"

namespace quelmo {

// A page without a file; Save asks for one.
inline const QString kNoFileName = QStringLiteral("(unnamed)");

struct TSQLPage {
  std::string Lines;  // the SQL text
  QString FileName = kNoFileName;
  QString Caption = QStringLiteral("Page &%d");
  int PageNumber = 1;
  bool Modified = false;
  bool ReadOnly = false;
  TSyntaxMemoState State;
  bool HasState = false;  // State was saved from the editor once
};

// The tab text: the caption with "%d" replaced by the page number, else "&<n> <caption>".
QString GetSQLPageCaption(const TSQLPage& page);

// The SQL to run. Not at the cursor: the selection trimmed when not blank, else the whole text
// trimmed. At the cursor: the block of non-blank lines around the caret's line (0-based), each
// line followed by CR LF; a blank caret line gives the block that starts on the next line.
std::string GrabSQLText(const std::string& text, const std::string& selection, int caret_line,
                        bool at_cursor);

// Each line break ("\n\r", "\r\n", "\n", "\r") becomes one blank.
std::string ReplaceLineBreaks(const std::string& text);

// "%d min, %d.%.3d sec" from one minute on, else "%d.%.3d sec".
QString ElapsedText(std::chrono::milliseconds elapsed);

// Blanks, tabs and line breaks off both ends.
std::string TrimSQL(const std::string& text);

}  // namespace quelmo
