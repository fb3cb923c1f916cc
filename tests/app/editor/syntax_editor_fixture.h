// Test support: the syntax editors registered as start-up registers them, with the shipped
// keyword files in a data folder of the test's own, and editors made and styled on demand.
#pragma once

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "app/base/gutter_images.h"
#include "app/base/popup_styles.h"
#include "app/base/syntax_analyzer.h"
#include "app/editor/syntax_editor.h"
#include "app/editor/syntax_memo.h"
#include "foundation/data_folder.h"
#include "foundation/sql_keywords.h"
#include "user_folders.h"

namespace quelmo::app_test {

// The registration itself, for fixtures of other kinds (a view of the debugger's).
class TRegisteredSyntaxEditors {
 public:
  // Fails the test when the keyword files cannot be staged.
  void Register() {
    ASSERT_TRUE(data_.isValid());
    saved_data_folder_ = DataFolder();
    for (const char* name : {"kw_mysql.txt", "kw_sql.txt"})
      ASSERT_TRUE(QFile::copy(StagedShareFolder() + "/" + name, data_.path() + "/" + name));
    SetDataFolder(data_.path().toStdString());
    FreeKeywordLists();
    RegisterSyntaxAnalyzer(MakeBaseSyntaxAnalyzer(), MakeGutterImages());
    SetPopupStyles(MakePopupStyles());
  }
  void Unregister() {
    FreeSyntaxAnalyzers();
    FreeKeywordLists();
    if (!saved_data_folder_.empty()) SetDataFolder(saved_data_folder_);
  }
  const QTemporaryDir& Data() const { return data_; }

 private:
  QTemporaryDir data_;
  std::filesystem::path saved_data_folder_;
};

class SyntaxEditorTest : public ::testing::Test {
 protected:
  void SetUp() override { registration_.Register(); }
  void TearDown() override { registration_.Unregister(); }

  static std::unique_ptr<TSyntaxMemo> MakeEditor(std::uint8_t kind, std::string_view text,
                                                 bool plain = false) {
    auto editor = std::make_unique<TSyntaxMemo>();
    SetupSyntaxMemo(kind, *editor, false, plain);
    editor->resize(640, 400);
    editor->SetTextBytes(text);
    return editor;
  }

  // Styles the rest of the text as a paint would style what it shows: from where the styling
  // ends (SCI_COLOURISE from 0 would style everything anew).
  static void StyleAll(const TSyntaxMemo& editor) {
    const long styled = editor.SendScintilla(QsciScintillaBase::SCI_GETENDSTYLED);
    editor.SendScintilla(QsciScintillaBase::SCI_COLOURISE, (unsigned long)styled, -1l);
  }
  static int StyleAt(const TSyntaxMemo& editor, long position) {
    StyleAll(editor);
    return int(editor.SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT, (unsigned long)position));
  }
  // One style byte per text byte.
  static std::string Styles(const TSyntaxMemo& editor) {
    StyleAll(editor);
    const long length = editor.SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
    std::string styles;
    for (long i = 0; i < length; ++i)
      styles += char(editor.SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT, (unsigned long)i));
    return styles;
  }

  std::filesystem::path TempFile(const char* name) const {
    return std::filesystem::path(registration_.Data().path().toStdString()) / name;
  }

 private:
  TRegisteredSyntaxEditors registration_;
};

}  // namespace quelmo::app_test
