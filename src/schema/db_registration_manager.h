// The registered databases of the user, kept in memory and in "databases.xml" in the data
// folder.
//
// The file is never lost: a damaged one (not XML, an entry without GID, ALIAS, DESCRIPTION or
// CONNECTIONTYPE, a GID that is no GUID or is repeated, a CONNECTIONTYPE that is no number) is
// renamed to "databases.xml.bad" (numbered when taken) and its complete entries are kept; the
// problem waits in Problems() for the window to show. Something other than a regular file in
// its place (a folder, a FIFO) is told once and left alone: nothing is read from it, and saves
// fail rather than take its place. Entries of another product are written
// back as they were. Saves replace the file atomically (mode 0600, folder 0700) under a lock
// file. A save reads the file again under the lock and changes only the entries this instance
// added, edited or removed (by GID): what another writer stored meanwhile stays as it is.
//
// Passwords are stored protected (TPasswordProtector); a clear PASSWORD from an older file is
// read and protected at the next save; one that cannot be opened is written back unchanged; with
// PROMPT_FOR_PASSWORD none is written. When a password cannot be protected the save fails.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "schema/db_registration.h"

namespace quelmo {

class TkxXMLNode;
class TPasswordProtector;

inline constexpr std::string_view kRegistrationsFileName = "databases.xml";

// Something the user should hear about the databases file, shown once the window is up.
struct TRegistrationStoreProblem {
  std::string message;
  int line = 0;  // 1-based line of the file, 0 when the problem is about no line
};

class TDBRegistrationManager {
 public:
  // Loads the registrations of "databases.xml" in the folder. Without a folder or without the
  // connectivity id (both handed down by start-up) it refuses with EAssertionFailed.
  explicit TDBRegistrationManager(std::filesystem::path folder);
  // Frees every registration, which disconnects those still connected.
  ~TDBRegistrationManager();
  TDBRegistrationManager(const TDBRegistrationManager&) = delete;
  TDBRegistrationManager& operator=(const TDBRegistrationManager&) = delete;

  // The process-wide manager of the data folder (DataFolder()), made on first use and freed
  // with the other singletons.
  static TDBRegistrationManager& Instance();

  int GetCount() const { return static_cast<int>(registrations_.size()); }
  TDBRegistration* GetRegistration(int index) const { return registrations_.at(index).get(); }
  // -1 when the registration is not in the list.
  int IndexOf(const TDBRegistration* registration) const;

  // A new registration with a fresh GUID, marked new; not yet in the list.
  std::unique_ptr<TDBRegistration> CreateRegistration() const;
  // Appends the registration (the manager owns it from now on) and saves. When the save fails
  // the registration is freed and the error passed on: the list stays as stored.
  TDBRegistration* Add(std::unique_ptr<TDBRegistration> registration);
  // Takes the registration out, frees it (disconnecting it) and saves.
  void Remove(TDBRegistration* registration);
  // Saves after the registration was edited.
  void Update(TDBRegistration* registration);

  void LoadRegistrations();
  void SaveRegistrations();
  // Takes the registration's stored values as the file holds them now (another writer may
  // have given it a new password); left as it is when the file no longer holds it.
  void RefreshFromFile(TDBRegistration& registration);

  const std::filesystem::path& Folder() const { return folder_; }
  std::filesystem::path FileName() const { return folder_ / kRegistrationsFileName; }
  // What went wrong with the file so far, oldest first; TakeProblems empties the list.
  const std::vector<TRegistrationStoreProblem>& Problems() const { return problems_; }
  std::vector<TRegistrationStoreProblem> TakeProblems();

 private:
  struct TParsedFile;
  class TStoreLock;

  int IndexOfID(const std::string& id) const;
  // The lock when the folder can take its lock file, else nothing (reading needs none).
  std::unique_ptr<TStoreLock> TryLock() const;

  // Reads the file (if any) into complete registrations and foreign entries; a damaged file is
  // moved aside and its problem recorded. Called with the lock held.
  TParsedFile ReadFile();
  void WriteDatabaseEntry(TkxXMLNode& root, const TDBRegistration& registration);
  void NoteKeptAsideKey();

  std::filesystem::path folder_;
  std::unique_ptr<TPasswordProtector> protector_;
  std::vector<std::unique_ptr<TDBRegistration>> registrations_;
  // Entries of other products, as read.
  std::vector<std::unique_ptr<TkxXMLNode>> foreign_entries_;
  // GIDs of the entries this instance added or edited, and removed, since it last saved.
  std::set<std::string> changed_;
  std::set<std::string> removed_;
  std::vector<TRegistrationStoreProblem> problems_;
  // The problem last told about a file that is no regular file.
  std::string unusable_file_;
};

}  // namespace quelmo
