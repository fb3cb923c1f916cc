#include "foundation/sql_keywords.h"

#include <array>
#include <memory>
#include <mutex>
#include <stdexcept>

#include "foundation/ascii_text.h"
#include "foundation/data_folder.h"
#include "foundation/datasource_keyword_files.h"
#include "foundation/xml_file.h"

namespace quelmo {

namespace {

constexpr std::size_t kKindCount = 11;

struct TDialectWords {
  std::array<TWordList, 3> lists;
};

// Lookups come from the GUI thread and the debugger's worker, so the lazy load is guarded.
struct TKeywordTables {
  std::mutex mutex;
  std::array<std::unique_ptr<TDialectWords>, kKindCount> kinds;
};

TKeywordTables& Tables() {
  // Never destroyed: FreeKeywordLists empties it at the explicit shutdown step.
  static auto* tables = new TKeywordTables;
  return *tables;
}

// The words of a comma text: commas and blanks (any code up to the space) separate words; a
// word in double quotes may hold both, a doubled quote inside standing for one. Empty words are
// no words here.
void AddCommaText(TWordList& list, std::string_view text) {
  std::size_t i = 0;
  const auto skip_blanks = [&] {
    while (i < text.size() && IsBlankOrControl(text[i])) ++i;
  };
  skip_blanks();
  while (i < text.size()) {
    std::string word;
    if (text[i] == '"') {
      for (++i; i < text.size(); ++i) {
        if (text[i] != '"') {
          word += text[i];
        } else if (i + 1 < text.size() && text[i + 1] == '"') {
          word += '"';
          ++i;
        } else {
          ++i;
          break;
        }
      }
    } else {
      const std::size_t start = i;
      while (i < text.size() && !IsBlankOrControl(text[i]) && text[i] != ',') ++i;
      word.assign(text.substr(start, i - start));
    }
    if (!word.empty()) list.insert(std::move(word));
    skip_blanks();
    if (i < text.size() && text[i] == ',') {
      ++i;
      skip_blanks();
    }
  }
}

void ReadList(const TkxXMLNode& specs, std::string_view element, TWordList& list) {
  const TkxXMLNode* node = specs.FindNode(element);
  if (!node) throw EkxXMLException("missing element");
  AddCommaText(list, node->FindAttribute("value", true)->GetValue());
  UpperCaseStrings(list);
}

void LoadLocked(TKeywordTables& tables, std::uint8_t kind) {
  auto words = std::make_unique<TDialectWords>();
  const std::filesystem::path folder = DataFolder();
  // Without a data folder there is no file to read: a relative name would read from wherever
  // the program happens to run.
  if (!folder.empty()) {
    try {
      TkxXMLFile file;
      file.LoadFromFile(folder / DatasourceKindKeywordFile(kind));
      const TkxXMLNode* specs = file.FindNode("highlighter_specs");
      if (!specs) throw EkxXMLException("missing element");
      ReadList(*specs, "keywords", words->lists[0]);
      ReadList(*specs, "reserved", words->lists[1]);
      if (specs->FindNode("functions")) ReadList(*specs, "functions", words->lists[2]);
    } catch (const std::exception&) {
      // A keyword file is an optional input: what was read so far serves.
    }
  }
  tables.kinds[kind] = std::move(words);
}

// The kind's lists, loaded on first use; nullptr for a kind outside the table.
const TDialectWords* Loaded(TKeywordTables& tables, std::uint8_t kind) {
  if (kind >= kKindCount) return nullptr;
  if (!tables.kinds[kind]) LoadLocked(tables, kind);
  return tables.kinds[kind].get();
}

}  // namespace

bool IsReservedWord(std::uint8_t kind, std::string_view word) {
  TKeywordTables& tables = Tables();
  std::lock_guard lock(tables.mutex);
  const TDialectWords* words = Loaded(tables, kind);
  return words && words->lists[1].contains(UpperAscii(word));
}

bool IsStandardReservedWord(std::string_view word) {
  return IsReservedWord(0, word);
}

bool IsReservedWordListEmpty(std::uint8_t kind) {
  TKeywordTables& tables = Tables();
  std::lock_guard lock(tables.mutex);
  const TDialectWords* words = Loaded(tables, kind);
  return !words || words->lists[1].empty();
}

std::string GetReservedWordList(std::uint8_t kind, TWordListKind list_kind) {
  const auto index = static_cast<std::size_t>(list_kind);
  if (index > 2) throw std::invalid_argument("WordType not implemented in GetReservedWordList");
  TKeywordTables& tables = Tables();
  std::lock_guard lock(tables.mutex);
  const TDialectWords* words = Loaded(tables, kind);
  std::string joined;
  if (!words) return joined;
  for (const std::string& word : words->lists[index]) {
    if (!joined.empty()) joined += ',';
    joined += word;
  }
  return joined;
}

void LoadKeywordLists(std::uint8_t kind) {
  if (kind >= kKindCount) return;
  TKeywordTables& tables = Tables();
  std::lock_guard lock(tables.mutex);
  LoadLocked(tables, kind);
}

void UpperCaseStrings(TWordList& list) {
  TWordList upper;
  for (const std::string& word : list) upper.insert(UpperAscii(word));
  list = std::move(upper);
}

void FreeKeywordLists() {
  TKeywordTables& tables = Tables();
  std::lock_guard lock(tables.mutex);
  for (auto& words : tables.kinds) words.reset();
}

}  // namespace quelmo
