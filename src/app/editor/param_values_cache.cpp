/*
 * Keeps the history entries in memory and carries them to and from an XML document: a root CACHE,
 * one CACHE_ENTRY per entry, and in it one element per line, named after the parameter and holding
 * the value as an attribute. Both directions work on a complete document, so a fault found on the
 * way costs neither the entries in memory nor the file on disk. Exceptions of the file and XML
 * layers leave the two file methods as EParamValuesFileError.
 */
#include "app/editor/param_values_cache.h"

#include <QString>

#include "foundation/ascii_text.h"
#include "foundation/file_io.h"
#include "foundation/xml_file.h"

namespace quelmo {

namespace {

constexpr std::string_view kInvalidHistoryFile = "Invalid history file.";

QString ToQString(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string FileFault(std::string_view action, const std::filesystem::path& file_name,
                      std::string_view fault) {
  return "Cannot " + std::string(action) + " the history file \"" + file_name.string() +
         "\". " + std::string(fault);
}

std::string XMLFault(const EkxXMLException& e) {
  std::string fault = e.what();
  if (e.Line() > 0) fault += " (line " + std::to_string(e.Line()) + ")";
  return fault;
}

// The entries of a parsed history document; raises the bare fault text.
std::vector<std::unique_ptr<TParamValuesEntry>> ReadEntries(const TkxXMLFile& file) {
  const TkxXMLNode* root = file.FindNode("CACHE");
  if (root == nullptr) throw EkxXMLException(std::string(kInvalidHistoryFile));
  std::vector<std::unique_ptr<TParamValuesEntry>> entries;
  for (int i = 0; i < root->GetNodeCount(); ++i) {
    const TkxXMLNode* element = root->GetNode(i);
    auto entry = std::make_unique<TParamValuesEntry>();
    for (int j = 0; j < element->GetNodeCount(); ++j) {
      const TkxXMLNode* line = element->GetNode(j);
      // One element without an attribute rejects the whole file. The value is taken from the first
      // attribute, whatever its name.
      if (line->GetAttributeCount() == 0) throw EkxXMLException(std::string(kInvalidHistoryFile));
      const std::string& value = line->GetAttribute(0)->GetValue();
      // A line with an empty value is dropped, so A="" in the file leaves the entry without A; the
      // tag stays at its default 0.
      if (!value.empty()) entry->Add(line->Name(), value);
    }
    entries.push_back(std::move(entry));
  }
  return entries;
}

}  // namespace

void TParamValuesEntry::Add(std::string name, std::string value, int tag) {
  lines_.push_back({std::move(name), std::move(value), tag});
}

const TParamValueLine* TParamValuesEntry::Find(std::string_view name) const {
  // Both names go through QString because its comparison folds case beyond ASCII. With duplicate
  // names the first line wins; the pointer is good until the next Add, which may move the lines.
  const QString wanted = ToQString(name);
  for (const TParamValueLine& line : lines_) {
    if (QString::compare(ToQString(line.name), wanted, Qt::CaseInsensitive) == 0) return &line;
  }
  return nullptr;
}

std::string TParamValuesEntry::Text() const {
  std::string text;
  for (const TParamValueLine& line : lines_) text += line.name + "=" + line.value + "\n";
  return text;
}

TParamValuesEntry* TParamValuesCache::AddEntry() {
  // Entries are held by pointer, so one handed out stays valid while the list grows, until that
  // entry is deleted or the list is cleared or reloaded.
  entries_.push_back(std::make_unique<TParamValuesEntry>());
  return entries_.back().get();
}

TParamValuesEntry* TParamValuesCache::GetEntry(int index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return entries_[static_cast<std::size_t>(index)].get();
}

void TParamValuesCache::DeleteEntry(int index) {
  if (index < 0 || index >= Count()) return;
  entries_.erase(entries_.begin() + index);
}

bool TParamValuesCache::RemoveDuplicates() {
  if (entries_.size() < 2) return false;
  const TParamValuesEntry* newest = entries_.back().get();
  // `wanted` is a view into this text, so the text must outlive the comparison below.
  const std::string newest_text = newest->Text();
  const std::string_view wanted = TrimBlanksAndControls(newest_text);
  // The newest entry is told apart by address, as its own text matches too. A=1, B=2, A=1 becomes
  // B=2, A=1.
  const auto removed = std::erase_if(entries_, [&](const auto& entry) {
    return entry.get() != newest && TrimBlanksAndControls(entry->Text()) == wanted;
  });
  return removed > 0;
}

void TParamValuesCache::LoadFromFile(const std::filesystem::path& file_name) {
  TkxXMLFile file;
  try {
    file.LoadFromFile(file_name);
    // The assignment happens only once ReadEntries has returned a full list; a throw before that
    // leaves the old entries.
    entries_ = ReadingFile(file_name, [&] { return ReadEntries(file); });
  } catch (const EFOpenError& e) {
    throw EParamValuesFileError(e.what());
  } catch (const EkxXMLException& e) {
    throw EParamValuesFileError(FileFault("read", file_name, XMLFault(e)));
  }
}

void TParamValuesCache::SaveToFile(const std::filesystem::path& file_name) const {
  TkxXMLFile file;
  TkxXMLNode* root = file.AddNode("CACHE");
  for (const auto& entry : entries_) {
    TkxXMLNode* element = root->AddNode("CACHE_ENTRY");
    for (const TParamValueLine& line : entry->Lines()) {
      // Names are checked while the document is built, before SaveToFile below touches the disk.
      if (!IsXMLName(line.name)) {
        throw EParamValuesFileError(FileFault(
            "write", file_name, "The name \"" + line.name + "\" cannot be held by the file."));
      }
      element->AddNode(line.name)->AddAttribute("VALUE", line.value);
    }
  }
  try {
    file.SaveToFile(file_name);
  } catch (const EFCreateError& e) {
    throw EParamValuesFileError(e.what());
  } catch (const EkxXMLException& e) {
    throw EParamValuesFileError(FileFault("write", file_name, XMLFault(e)));
  }
}

}  // namespace quelmo
