/*
 * Keeps the list of registrations in step with an XML file that several running instances may
 * share. ReadFile sorts the file's entries into registrations of this connectivity, foreign
 * entries and damaged ones. Add, Remove and Update note the id in changed_ or removed_ and call
 * SaveRegistrations, which takes the lock, reads the file again and merges those changes into what
 * it finds. The two sets are emptied after a successful write or a full load. What the user should
 * hear gathers in problems_ until TakeProblems fetches it.
 */
#include "schema/db_registration_manager.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>

#include "db/sql_number_text.h"
#include "foundation/ascii_text.h"
#include "foundation/assertion.h"
#include "foundation/data_folder.h"
#include "foundation/file_aside.h"
#include "foundation/file_io.h"
#include "foundation/kx_singleton.h"
#include "foundation/xml_file.h"
#include "schema/password_protection.h"

namespace quelmo {

namespace {

constexpr std::string_view kRootElement = "REGISTERED_DATABASES";
constexpr std::string_view kEntryElement = "DATABASE";
constexpr std::string_view kPropertiesElement = "PROPERTIES";
constexpr std::string_view kGIDAttribute = "GID";
constexpr std::string_view kAliasAttribute = "ALIAS";
constexpr std::string_view kDescriptionAttribute = "DESCRIPTION";
constexpr std::string_view kConnectionTypeAttribute = "CONNECTIONTYPE";
constexpr std::string_view kLockFileName = "databases.xml.lock";

// Holds the manager of the data folder in the singleton registry.
class TDBRegistrationManagerInstance : public TkxSingleton {
 public:
  static std::string_view SingletonClassName() { return "TDBRegistrationManager"; }
  TDBRegistrationManagerInstance()
      : TkxSingleton(SingletonClassName()),
        manager(std::make_unique<TDBRegistrationManager>(DataFolder())) {}

  std::unique_ptr<TDBRegistrationManager> manager;
};

}  // namespace

// An exclusive lock on the databases file for one save, so two instances never interleave.
class TDBRegistrationManager::TStoreLock {
 public:
  // The steps run only while reason is empty, so the first failure gives the message. The
  // descriptor is closed by hand before the throw, because no destructor runs for an object whose
  // constructor failed.
  explicit TStoreLock(const std::filesystem::path& folder) {
    const std::filesystem::path path = folder / kLockFileName;
    // Never waits for whatever is in its place (an open of a FIFO may); only a regular file
    // takes the lock.
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    std::string reason = fd_ < 0 ? std::strerror(errno) : std::string();
    struct stat info {};
    if (reason.empty() && ::fstat(fd_, &info) != 0) reason = std::strerror(errno);
    if (reason.empty()) reason = NotARegularFileReason(info.st_mode);
    // Waits until another holder lets go. A signal (EINTR) leaves reason empty, so the wait starts
    // again. A second TStoreLock in the same process would wait for the first as well, as flock
    // locks belong to the open file; that is why ReadFile takes none and leaves locking to its
    // callers.
    while (reason.empty() && ::flock(fd_, LOCK_EX) != 0) {
      if (errno != EINTR) reason = std::strerror(errno);
    }
    if (!reason.empty()) {
      if (fd_ >= 0) ::close(fd_);
      throw EFCreateError("Cannot create file \"" + path.string() + "\". " + reason);
    }
  }
  // Closing the descriptor releases the lock. The lock file stays on disk: were it deleted, one
  // process could hold the old file while another locked a new one under the same name.
  ~TStoreLock() { ::close(fd_); }
  TStoreLock(const TStoreLock&) = delete;
  TStoreLock& operator=(const TStoreLock&) = delete;

 private:
  int fd_ = -1;
};

namespace {

std::string Quoted(std::string_view text) {
  return "\"" + std::string(text) + "\"";
}

// A count of 1 takes the singular, any other the plural: 1 gives "1 entry was", 0 gives "0 entries
// were".
std::string CountOf(std::size_t count, std::string_view one, std::string_view many) {
  return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

// The identity of an entry in the file: its GUID, or for an entry without a readable one, its
// whole text.
std::string EntryKey(const TkxXMLNode& entry) {
  // The GUID is parsed and written out again, so two spellings of the same GUID give one key.
  // SaveRegistrations uses the key to avoid holding a foreign entry twice.
  if (const TkxXMLAttribute* gid = entry.FindAttribute(kGIDAttribute)) {
    try {
      return TGUID::FromString(gid->GetValue()).ToString();
    } catch (const EGUIDConvertError&) {
    }
  }
  return JoinLines(entry.GetLines());
}

// Adds to whatever the target already holds, so callers pass a freshly made node. Children are
// copied recursively and in order.
void CopyNode(const TkxXMLNode& source, TkxXMLNode& target) {
  for (int i = 0; i < source.GetAttributeCount(); ++i) {
    const TkxXMLAttribute* attribute = source.GetAttribute(i);
    target.AddAttribute(attribute->Name(), attribute->GetValue());
  }
  target.SetCData(source.CData());
  target.SetHasCData(source.HasCData());
  for (int i = 0; i < source.GetNodeCount(); ++i) {
    const TkxXMLNode* child = source.GetNode(i);
    CopyNode(*child, *target.AddNode(child->Name()));
  }
}

std::unique_ptr<TkxXMLNode> CopyOf(const TkxXMLNode& source) {
  auto copy = std::make_unique<TkxXMLNode>(source.Name());
  CopyNode(source, *copy);
  return copy;
}

// Condemns a single entry: ReadFile catches it inside its loop, counts the entry as left out and
// goes on with the next.
class EDamagedEntry : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Only a missing attribute throws; one that is present but empty is accepted, so an empty alias or
// description is no damage.
const std::string& RequiredValue(const TkxXMLNode& entry, std::string_view name) {
  const TkxXMLAttribute* attribute = entry.FindAttribute(name);
  if (!attribute) {
    throw EDamagedEntry("Attribute " + Quoted(name) + " not found in node " + Quoted(entry.Name()) +
                        ".");
  }
  return attribute->GetValue();
}

}  // namespace

// The result of one reading, kept apart from the manager's own lists so that LoadRegistrations can
// replace them while SaveRegistrations merges into them. Whether bytes is set tells a save if
// there is a file whose state it must respect.
struct TDBRegistrationManager::TParsedFile {
  std::vector<std::unique_ptr<TDBRegistration>> registrations;
  std::vector<std::unique_ptr<TkxXMLNode>> foreign_entries;
  // The bytes read; nothing when there was no file or it was moved aside.
  std::optional<std::string> bytes;
};

TDBRegistrationManager::TDBRegistrationManager(std::filesystem::path folder)
    : folder_(std::move(folder)) {
  Assert(!folder_.empty(), "The data folder for the registered databases is not set.");
  Assert(TDBRegistration::HasConnectionType(), "No connectivity is set for registered databases.");
  // Must exist before the load, since ReadFile gives it to the registrations it builds and checks
  // the key through it.
  protector_ = std::make_unique<TPasswordProtector>(folder_);
  LoadRegistrations();
}

TDBRegistrationManager::~TDBRegistrationManager() = default;

TDBRegistrationManager& TDBRegistrationManager::Instance() {
  return *TkxSingleton::GetInstance<TDBRegistrationManagerInstance>()->manager;
}

int TDBRegistrationManager::IndexOf(const TDBRegistration* registration) const {
  for (std::size_t i = 0; i < registrations_.size(); ++i) {
    if (registrations_[i].get() == registration) return static_cast<int>(i);
  }
  return -1;
}

int TDBRegistrationManager::IndexOfID(const std::string& id) const {
  for (std::size_t i = 0; i < registrations_.size(); ++i) {
    if (registrations_[i]->GetIDAsString() == id) return static_cast<int>(i);
  }
  return -1;
}

// The caller owns the result, which joins the list and the file only through Add. It gets its id
// at once because Add and the save identify it by that id.
std::unique_ptr<TDBRegistration> TDBRegistrationManager::CreateRegistration() const {
  auto registration = std::make_unique<TDBRegistration>();
  registration->SetPasswordProtector(protector_.get());
  registration->MarkNew();
  registration->EnsureID();
  return registration;
}

TDBRegistration* TDBRegistrationManager::Add(std::unique_ptr<TDBRegistration> registration) {
  Assert(registration != nullptr);
  TDBRegistration* added = registration.get();
  // Set here too, as a registration passed in need not come from CreateRegistration.
  added->SetPasswordProtector(protector_.get());
  registrations_.push_back(std::move(registration));
  // Without this mark, SaveRegistrations would find the id missing from the file, take it as
  // removed by another writer and leave the new entry out.
  changed_.insert(added->GetIDAsString());
  try {
    SaveRegistrations();
  } catch (...) {
    // Kept in the list, a registration the file cannot take would fail every later save.
    changed_.erase(added->GetIDAsString());
    // Looked up by pointer because the save may have appended entries another writer added, so the
    // new one need not be last.
    registrations_.erase(registrations_.begin() + IndexOf(added));
    throw;
  }
  return added;
}

void TDBRegistrationManager::Remove(TDBRegistration* registration) {
  const int index = IndexOf(registration);
  Assert(index >= 0, "The registration is not in the list.");
  std::unique_ptr<TDBRegistration> removed = std::move(registrations_[index]);
  // The id is noted before the registration is destroyed. It keeps SaveRegistrations from taking
  // the entry, still in the file, for a new one of another writer and bringing it back. If the
  // save fails, the registration is gone from the list all the same and the noted id lets a later
  // save drop it from the file.
  removed_.insert(removed->GetIDAsString());
  changed_.erase(removed->GetIDAsString());
  registrations_.erase(registrations_.begin() + index);
  removed.reset();
  SaveRegistrations();
}

void TDBRegistrationManager::Update(TDBRegistration* registration) {
  Assert(IndexOf(registration) >= 0, "The registration is not in the list.");
  // Stays noted when the save throws, so the next successful save still writes this registration
  // from memory.
  changed_.insert(registration->GetIDAsString());
  SaveRegistrations();
}

std::vector<TRegistrationStoreProblem> TDBRegistrationManager::TakeProblems() {
  return std::exchange(problems_, {});
}

// Turns a key that was set aside into a message for the user. Called after the work that uses the
// protector, on the failing path of a save too, so the news is not lost with the exception.
void TDBRegistrationManager::NoteKeptAsideKey() {
  const std::filesystem::path kept = protector_->TakeKeptAsideKey();
  if (kept.empty()) return;
  problems_.push_back({"The password key was damaged and was kept as " + Quoted(kept.string()) +
                           ". Stored passwords must be given again.",
                       0});
}

TDBRegistrationManager::TParsedFile TDBRegistrationManager::ReadFile() {
  TParsedFile parsed;
  const std::filesystem::path path = FileName();
  std::error_code error;
  // Without a file the result is empty and bytes stays unset, which makes a save write its whole
  // list from memory.
  if (!std::filesystem::exists(path, error)) return parsed;

  // Two kinds of trouble are kept apart: problem means the file itself is damaged and gets it
  // moved aside below, while key_problem concerns only the password key and leaves the file in
  // place.
  std::optional<TRegistrationStoreProblem> problem;
  std::set<std::string> ids;
  std::optional<std::string> key_problem;
  // The first damage found supplies the message; later damaged entries show up only in the count
  // of those left out.
  auto note = [&](const std::string& message, int line) {
    if (!problem) problem = TRegistrationStoreProblem{message, line};
  };
  int cut_entries = 0;
  try {
    std::string bytes = ReadFileBytes(path);
    TkxXMLFile document;
    // A damaged file still gives the entries that were whole before the damage.
    if (std::optional<EkxXMLException> damage = document.LoadReadablePartFromFile(path))
      note(damage->what(), damage->Line());
    parsed.bytes = std::move(bytes);
    const TkxXMLNode* root = document.FindNode(kRootElement);
    if (!root) note("The element " + Quoted(kRootElement) + " is missing.", 0);
    for (int i = 0; root && i < root->GetNodeCount(); ++i) {
      const TkxXMLNode& entry = *root->GetNode(i);
      if (!entry.IsComplete()) {
        ++cut_entries;
        continue;
      }
      try {
        std::int64_t type = 0;
        const std::string& type_text = RequiredValue(entry, kConnectionTypeAttribute);
        if (!TryTextToInt64(type_text, type)) {
          throw EDamagedEntry("The connection type " + Quoted(type_text) + " is no number.");
        }
        // Entries of another connectivity are copied whole, as the document ends with this block,
        // and a save writes them back. The test comes before the GID, alias and description are
        // required, so a foreign entry lacking those is not counted as damaged.
        if (type != TDBRegistration::GetConnectionType()) {
          parsed.foreign_entries.push_back(CopyOf(entry));
          continue;
        }
        auto registration = std::make_unique<TDBRegistration>();
        registration->SetPasswordProtector(protector_.get());
        const std::string& gid = RequiredValue(entry, kGIDAttribute);
        try {
          registration->SetIDFromString(gid);
        } catch (const EGUIDConvertError&) {
          throw EDamagedEntry("The GID " + Quoted(gid) + " is no GUID.");
        }
        // Of entries sharing a GID the first keeps it and the later ones count as damaged, since
        // the merge in SaveRegistrations needs ids to be unique.
        if (!ids.insert(registration->GetIDAsString()).second) {
          throw EDamagedEntry("The GID " + Quoted(gid) + " is repeated.");
        }
        registration->SetAlias(RequiredValue(entry, kAliasAttribute));
        registration->SetDescription(RequiredValue(entry, kDescriptionAttribute));
        TDBRegProperties& properties = registration->Properties();
        if (const TkxXMLNode* node = entry.FindNode(kPropertiesElement)) {
          for (int a = 0; a < node->GetAttributeCount(); ++a) {
            const TkxXMLAttribute& attribute = *node->GetAttribute(a);
            // A stored password stays sealed until a connect needs it; the key is looked at
            // now, so a key that cannot be used is told about with the file's other problems.
            if (SameTextAscii(attribute.Name(), kRegPropProtectedPassword)) {
              try {
                protector_->CheckKey();
              } catch (const EPasswordProtectionError& error) {
                if (!key_problem) key_problem = error.what();
              }
            }
            properties.Add(attribute.Name() + "=" + attribute.GetValue());
          }
        }
        parsed.registrations.push_back(std::move(registration));
      } catch (const EDamagedEntry& damage) {
        note("Entry " + std::to_string(i + 1) + ": " + damage.what(), 0);
        ++cut_entries;
      }
    }
  } catch (const ENotARegularFile& unusable) {
    // A folder or a FIFO is no damaged file to set aside: it stays where it is, and no save
    // takes its place (the atomic writer refuses). Told once, not at every later read.
    const std::string message = "The registered databases file " + Quoted(path.string()) +
                                " cannot be read. " + unusable.Reason() +
                                " It is left as it is: no registered databases are read from "
                                "it, and none can be saved while it is there.";
    if (message != unusable_file_) problems_.push_back({message, 0});
    unusable_file_ = message;
    return TParsedFile{};
  } catch (const EFOpenError& damage) {
    note(damage.what(), 0);
  }
  // Read again at every save and connect: an unopenable password is told about once.
  if (key_problem && std::none_of(problems_.begin(), problems_.end(),
                                  [&](const auto& noted) { return noted.message == *key_problem; }))
    problems_.push_back({*key_problem, 0});
  if (problem) {
    // Moving the file away leaves its place free for the next save, and dropping bytes tells that
    // save there is nothing on disk to merge with. With two registrations and one foreign entry
    // read and one entry cut, the message ends "3 entries were read from it, 1 damaged entry was
    // left out."
    const std::filesystem::path kept = MoveFileAside(path, ".bad");
    parsed.bytes.reset();
    const std::size_t read = parsed.registrations.size() + parsed.foreign_entries.size();
    problem->message = "The registered databases file " + Quoted(path.string()) +
                       " is damaged and was kept as " + Quoted(kept.string()) + ". " +
                       problem->message + " " + CountOf(read, "entry was", "entries were") +
                       " read from it";
    problem->message += cut_entries > 0 ? ", " + CountOf(cut_entries, "damaged entry was",
                                                         "damaged entries were") + " left out."
                                        : ".";
    problems_.push_back(std::move(*problem));
  }
  return parsed;
}

std::unique_ptr<TDBRegistrationManager::TStoreLock> TDBRegistrationManager::TryLock() const {
  std::error_code error;
  // A null result means reading goes on unlocked, which callers must allow for. SaveRegistrations
  // therefore builds its TStoreLock directly, so that failing to lock stops the save.
  if (!std::filesystem::is_directory(folder_, error)) return nullptr;
  try {
    return std::make_unique<TStoreLock>(folder_);
  } catch (const EFCreateError&) {
    // A folder the user may not write: reading needs no lock, as saves replace the file whole.
    return nullptr;
  }
}

void TDBRegistrationManager::LoadRegistrations() {
  Assert(!folder_.empty(), "The data folder for the registered databases is not set.");
  // Held to the end of the function when it could be taken, because ReadFile may move a damaged
  // file aside and must not do so in the middle of another instance's save.
  std::unique_ptr<TStoreLock> lock = TryLock();
  TParsedFile parsed = ReadFile();
  // Destroys the registrations held so far, so pointers handed out earlier become invalid, and
  // changes not yet saved are forgotten with the two sets below.
  registrations_ = std::move(parsed.registrations);
  foreign_entries_ = std::move(parsed.foreign_entries);
  changed_.clear();
  removed_.clear();
  NoteKeptAsideKey();
}

// Adds one registration to the document. A clear password never goes out under its own name: it is
// written as the protected attribute, or not at all when the user is to be prompted.
void TDBRegistrationManager::WriteDatabaseEntry(TkxXMLNode& root,
                                                const TDBRegistration& registration) {
  TkxXMLNode* entry = root.AddNode(std::string(kEntryElement));
  entry->AddGUIDAttribute(std::string(kGIDAttribute), registration.GetID());
  entry->AddAttribute(std::string(kAliasAttribute), registration.GetAlias());
  entry->AddAttribute(std::string(kDescriptionAttribute), registration.GetDescription());
  entry->AddIntegerAttribute(std::string(kConnectionTypeAttribute),
                             TDBRegistration::GetConnectionType());
  TkxXMLNode* node = entry->AddNode(std::string(kPropertiesElement));
  const TDBRegProperties& properties = registration.Properties();
  const bool prompt = properties.GetPromptForPassword();
  // A clear password replaces the sealed one. With both lines present, only the clear one is
  // protected and written; otherwise the entry would get the same attribute twice.
  const bool has_password = properties.Contains(kRegPropPassword);
  for (std::size_t i = 0; i < properties.Count(); ++i) {
    const std::string name = properties.Name(i);
    // An attribute needs a name, so a line without one is not stored.
    if (name.empty()) continue;
    // The name in any case: a hand-written "Password" is taken and protected like ours.
    if (SameTextAscii(name, kRegPropPassword)) {
      if (!prompt)
        node->AddAttribute(std::string(kRegPropProtectedPassword),
                           protector_->Protect(properties.Value(i)));
    } else if (SameTextAscii(name, kRegPropProtectedPassword)) {
      // Goes back sealed (an older text padded now, one no key here opens as it was), unless
      // replaced or not to be stored.
      if (!prompt && !has_password)
        node->AddAttribute(std::string(kRegPropProtectedPassword),
                           protector_->Reseal(properties.Value(i)));
    } else {
      node->AddAttribute(name, properties.Value(i));
    }
  }
}

void TDBRegistrationManager::SaveRegistrations() {
  Assert(!folder_.empty(), "The data folder for the registered databases is not set.");
  // The folder has to exist before the lock, whose file lies inside it.
  EnsurePrivateFolder(folder_);
  TStoreLock lock(folder_);
  // Another writer (a second window, the setup tool) may have changed the file since this
  // instance read it: its entries go back as they are now, only this instance's changes on top.
  TParsedFile parsed = ReadFile();
  const bool file_read = parsed.bytes.has_value();
  // Points to registrations owned by parsed or, once adopted, by registrations_. Both last until
  // the entries are written.
  std::map<std::string, const TDBRegistration*> on_disk;
  for (auto& registration : parsed.registrations) {
    const std::string id = registration->GetIDAsString();
    on_disk[id] = registration.get();
    // An id neither removed here nor in the list was added by another writer, so it is adopted
    // into this instance's list as well.
    if (removed_.count(id) == 0 && IndexOfID(id) < 0) {
      registrations_.push_back(std::move(registration));
      on_disk[id] = registrations_.back().get();
    }
  }
  // The file's foreign entries replace those held, so one that another writer changed or removed
  // is not brought back from memory.
  if (file_read) {
    foreign_entries_ = std::move(parsed.foreign_entries);
  } else {
    // A damaged file was moved aside: its complete entries join those already held.
    std::set<std::string> held;
    for (const auto& entry : foreign_entries_) held.insert(EntryKey(*entry));
    for (auto& entry : parsed.foreign_entries) {
      // The insert fails for a key already held, so an entry known from an earlier read is not
      // added a second time.
      if (held.insert(EntryKey(*entry)).second) foreign_entries_.push_back(std::move(entry));
    }
  }

  TkxXMLFile document;
  TkxXMLNode* root = document.AddNode(std::string(kRootElement));
  try {
    for (const auto& registration : registrations_) {
      const std::string id = registration->GetIDAsString();
      const auto found = on_disk.find(id);
      // Entries changed here come from memory, as do all when no file could be merged; the rest
      // are written as found on disk. With A, B and C in the list, A changed here, and B and D on
      // disk: A is written from memory, B from disk, C is dropped, and D was adopted above. The
      // list itself keeps its older values for B until they are read again, as RefreshFromFile
      // does.
      if (changed_.count(id) != 0 || !file_read) {
        WriteDatabaseEntry(*root, *registration);
      } else if (found != on_disk.end()) {
        WriteDatabaseEntry(*root, *found->second);
      }
      // Otherwise another writer removed the entry, and it stays removed.
    }
  } catch (...) {
    // Protecting a password uses the key, so news of a key set aside has to be recorded even when
    // the save ends here.
    NoteKeptAsideKey();
    throw;
  }
  NoteKeptAsideKey();
  // Foreign entries follow this connectivity's own, whatever their order was in the file read.
  for (const auto& entry : foreign_entries_) CopyNode(*entry, *root->AddNode(entry->Name()));
  WriteFileAtomically(FileName(), document.SaveToString(),
                      std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  // Reached only after the file was replaced. An earlier throw leaves both sets filled, so the
  // next save carries the same changes.
  changed_.clear();
  removed_.clear();
}

// Brings one listed registration up to date with the file, matching by id, while the others read
// are discarded. It overwrites alias, description and properties, so unsaved edits to them are
// lost. If the file has no such entry, the registration stays as it is.
void TDBRegistrationManager::RefreshFromFile(TDBRegistration& registration) {
  Assert(IndexOf(&registration) >= 0, "The registration is not in the list.");
  // May be null, in which case the file is read without a lock.
  std::unique_ptr<TStoreLock> lock = TryLock();
  TParsedFile parsed = ReadFile();
  NoteKeptAsideKey();
  for (const auto& stored : parsed.registrations) {
    if (stored->GetIDAsString() != registration.GetIDAsString()) continue;
    registration.SetAlias(stored->GetAlias());
    registration.SetDescription(stored->GetDescription());
    registration.Properties().Assign(stored->Properties());
    return;
  }
}

}  // namespace quelmo
