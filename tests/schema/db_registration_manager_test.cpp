/*
 * Tests the manager of registered databases against real files in a temporary folder. Adding,
 * updating or removing a registration writes databases.xml at once, so most tests open a second
 * manager on the same folder to see what reached the disk. A save merges this manager's own
 * changes with what the file holds by then, and passwords are written in protected form. Files
 * that cannot be used are set aside as databases.xml.bad and reported through Problems. The
 * connection type is shared by all registrations and decides which entries a manager takes as its
 * own.
 */
#include "schema/db_registration_manager.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "db/support/test_connectivity.h"
#include "foundation/assertion.h"
#include "foundation/data_folder.h"
#include "foundation/file_io.h"
#include "foundation/guid.h"
#include "foundation/kx_singleton.h"
#include "foundation/xml_file.h"
#include "foundation/xml_test_support.h"
#include "schema/password_protection.h"
#include "schema/schema_container_interfaces.h"
#include "support/limited_child.h"
#include "support/run_as_nobody.h"

namespace quelmo {
namespace {

namespace fs = std::filesystem;
using xml_test::FolderEntries;
using xml_test::TempFolder;

// A complete entry with the attributes the loader insists on: GID, ALIAS, DESCRIPTION and
// CONNECTIONTYPE. The damaged files combine it with a broken one to show that it survives.
constexpr const char* kGood = R"(<DATABASE GID="{11111111-2222-3333-4444-555555555555}" )"
                              R"(ALIAS="good" DESCRIPTION="kept" CONNECTIONTYPE="7">)"
                              R"(<PROPERTIES HOSTNAME="db.example"/></DATABASE>)";

std::string FileOf(const std::string& entries) {
  return "<REGISTERED_DATABASES>" + entries + "</REGISTERED_DATABASES>";
}

// The aliases in the manager's order. Several tests depend on that order, not just on which
// entries are there.
std::vector<std::string> Aliases(const TDBRegistrationManager& manager) {
  std::vector<std::string> aliases;
  for (int i = 0; i < manager.GetCount(); ++i) {
    aliases.push_back(manager.GetRegistration(i)->GetAlias());
  }
  return aliases;
}

// Reduces the status to the permission bits, so that it can be compared with plain permission
// values.
fs::perms ModeOf(const fs::path& path) {
  return fs::status(path).permissions() & fs::perms::mask;
}

class DBRegistrationManagerTest : public ::testing::Test {
 protected:
  // Set again before each test, because the value is static and one of the tests changes it.
  void SetUp() override { TDBRegistration::SetConnectionType(ctMySQL); }

  fs::path File() const { return folder() / "databases.xml"; }
  const fs::path& folder() const { return temp_.path(); }
  void WriteStore(const std::string& bytes) const { WriteFileAtomically(File(), bytes); }
  std::string StoreBytes() const { return ReadFileBytes(File()); }

  // Adds a registration, which also saves the file, so this call throws whatever the save throws.
  // The pointer returned belongs to the manager and is usable until the registration is removed.
  // An empty password means that none is set.
  TDBRegistration* AddRegistration(TDBRegistrationManager& manager, const std::string& alias,
                                   const std::string& password = "") const {
    auto registration = manager.CreateRegistration();
    registration->SetAlias(alias);
    registration->Properties().SetHostName("db.example");
    if (!password.empty()) registration->Properties().SetPassword(password);
    return manager.Add(std::move(registration));
  }

  TempFolder temp_;
};

// Writes awkward texts as alias, description and user name, and awkward passwords next to them,
// then reads all of it with a second manager. The password "a=b=c" matters because properties are
// NAME=value lines, and "<<EMPTY_PASSWORD>>" because it looks like a marker but has to come back
// as typed.
TEST_F(DBRegistrationManagerTest, HostileTextsReloadIdenticallyAndPasswordsStayHidden) {
  const std::string texts[] = {"it's \"quoted\"",
                               "<&>",
                               "line\r\nbreak\rand\nmore",
                               "tab\there",
                               "  edge blanks  ",
                               "&amp; as text",
                               "emoji \xF0\x9F\x98\x80 \xC3\xA4",
                               std::string(2000, 'x')};
  const std::string passwords[] = {"'",
                                   "\"",
                                   "\\",
                                   "a=b=c",
                                   "  edge blanks  ",
                                   "<<EMPTY_PASSWORD>>",
                                   "s3cret-\xF0\x9F\x98\x80-pw",
                                   "&amp;"};
  // Neither of the two folders exists yet. The manager starts empty, and the folder is there once
  // something has been saved.
  const fs::path folder = this->folder() / "missing" / "quelmo";
  TDBRegistrationManager manager(folder);
  EXPECT_EQ(manager.GetCount(), 0);
  for (std::size_t i = 0; i < std::size(texts); ++i) {
    auto registration = manager.CreateRegistration();
    EXPECT_TRUE(registration->IsNew());
    EXPECT_FALSE(registration->GetID().IsEmpty());
    registration->SetAlias(texts[i]);
    // The descriptions run through the list backwards, so each entry holds two different texts:
    // entry 0 has text 0 as alias and text 7 as description. Mixed up fields would be noticed.
    registration->SetDescription(texts[std::size(texts) - 1 - i]);
    registration->Properties().SetUserName(texts[i]);
    registration->Properties().SetPassword(passwords[i]);
    registration->Properties().SetPort(3307);
    manager.Add(std::move(registration));
  }
  TDBRegistrationManager reloaded(folder);
  ASSERT_EQ(reloaded.GetCount(), manager.GetCount());
  for (int i = 0; i < manager.GetCount(); ++i) {
    const TDBRegistration& written = *manager.GetRegistration(i);
    const TDBRegistration& read = *reloaded.GetRegistration(i);
    EXPECT_EQ(read.GetID(), written.GetID());
    EXPECT_EQ(read.GetAlias(), written.GetAlias());
    EXPECT_EQ(read.GetDescription(), written.GetDescription());
    EXPECT_EQ(read.Properties().GetUserName(), written.Properties().GetUserName());
    EXPECT_EQ(read.Properties().GetPort(), 3307);
    // Read sealed; opened only when asked for, at a connect.
    EXPECT_FALSE(read.Properties().Contains(kRegPropPassword));
    EXPECT_EQ(read.OpenStoredPassword(), passwords[i]);
    // Loading must not count as editing, so the state is Initial.
    EXPECT_EQ(read.GetState(), TXNR_ObjectState::Initial);
  }
  const std::string bytes = ReadFileBytes(folder / "databases.xml");
  // Looks for the plain attribute by its full name with the equals sign, which the name
  // PASSWORD_PROTECTED does not match.
  EXPECT_EQ(bytes.find(" PASSWORD=\""), std::string::npos);
  EXPECT_EQ(bytes.find("s3cret"), std::string::npos);
  EXPECT_NE(bytes.find(" PASSWORD_PROTECTED=\""), std::string::npos);
  // The file can be read and written by its owner alone, and the folder that was created is closed
  // to other users as well.
  EXPECT_EQ(ModeOf(folder / "databases.xml"), fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(ModeOf(folder), fs::perms::owner_all);
  EXPECT_TRUE(reloaded.Problems().empty());
}

// Each case is a file with some damage and the aliases that should be left of it. The original
// moves to databases.xml.bad byte for byte, the complete entries are loaded, and one problem is
// reported. A missing attribute, a bad GUID or a repeated GID costs that entry alone; where a GID
// is repeated, the first entry stays.
TEST_F(DBRegistrationManagerTest, DamagedFilesAreKeptAsideWithTheirCompleteEntries) {
  const std::string good = kGood;
  // Builds an entry from its attributes, so a case can leave one out or spoil it.
  auto entry = [](const std::string& attributes) {
    return "<DATABASE " + attributes + "><PROPERTIES/></DATABASE>";
  };
  const std::string second = R"(<DATABASE GID="{B1111111-2222-3333-4444-555555555555}" )"
                             R"(ALIAS="second" DESCRIPTION="" CONNECTIONTYPE="7">)"
                             R"(<PROPERTIES HOSTNAME="h2"/></DATABASE>)";
  // This entry is cut at two places below. Its first 60 characters end right after the attribute
  // name ALIAS, and the cut at "/>" falls inside PROPERTIES. Either way it is incomplete and is
  // dropped, while the two before it stay.
  const std::string third = R"(<DATABASE GID="{C1111111-2222-3333-4444-555555555555}" )"
                            R"(ALIAS="third" DESCRIPTION="" CONNECTIONTYPE="7">)"
                            R"(<PROPERTIES HOSTNAME="h3" USERNAME="u3"/></DATABASE>)";
  struct Case {
    std::string name;
    std::string bytes;
    std::vector<std::string> kept;
  };
  const std::vector<Case> cases = {
      {"not XML", "<REGISTERED_DATABASES><DATABASE GID=", {}},
      {"empty", "", {}},
      {"no root", "<OTHER/>", {}},
      {"no GID", FileOf(good + entry(R"(ALIAS="b" DESCRIPTION="" CONNECTIONTYPE="7")")), {"good"}},
      {"no ALIAS",
       FileOf(entry(R"(GID="{A1111111-2222-3333-4444-555555555555}" DESCRIPTION="" )"
                    R"(CONNECTIONTYPE="7")") +
              good),
       {"good"}},
      {"no DESCRIPTION",
       FileOf(good + entry(R"(GID="{A1111111-2222-3333-4444-555555555555}" ALIAS="b" )"
                           R"(CONNECTIONTYPE="7")")),
       {"good"}},
      {"no CONNECTIONTYPE",
       FileOf(good + entry(R"(GID="{A1111111-2222-3333-4444-555555555555}" ALIAS="b" )"
                           R"(DESCRIPTION="")")),
       {"good"}},
      {"GID no GUID",
       FileOf(good + entry(R"(GID="1234" ALIAS="b" DESCRIPTION="" CONNECTIONTYPE="7")")),
       {"good"}},
      {"GID repeated",
       FileOf(good + entry(R"(GID="{11111111-2222-3333-4444-555555555555}" ALIAS="b" )"
                           R"(DESCRIPTION="" CONNECTIONTYPE="7")")),
       {"good"}},
      {"CONNECTIONTYPE no number",
       FileOf(good + entry(R"(GID="{A1111111-2222-3333-4444-555555555555}" ALIAS="b" )"
                           R"(DESCRIPTION="" CONNECTIONTYPE="seven")")),
       {"good"}},
      // Damage in the XML itself keeps the entries that were whole before it.
      {"cut inside the third entry", "<REGISTERED_DATABASES>" + good + second + third.substr(0, 60),
       {"good", "second"}},
      {"cut inside the properties of the third entry",
       "<REGISTERED_DATABASES>" + good + second + third.substr(0, third.find("/>")),
       {"good", "second"}},
      {"no closing root tag", "<REGISTERED_DATABASES>" + good + second + third,
       {"good", "second", "third"}},
      {"a stray closing tag after the root", FileOf(good + second) + "</DATABASE>",
       {"good", "second"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A folder per case, so the set-aside file of one case does not force a numbered name on the
    // next.
    TempFolder temp;
    WriteFileAtomically(temp.path() / "databases.xml", c.bytes);
    TDBRegistrationManager manager(temp.path());
    EXPECT_EQ(Aliases(manager), c.kept);
    ASSERT_EQ(manager.Problems().size(), 1u);
    EXPECT_NE(manager.Problems()[0].message.find("databases.xml.bad"), std::string::npos);
    // The user learns how much of the file was kept.
    EXPECT_NE(manager.Problems()[0].message.find(
                  std::to_string(c.kept.size()) + (c.kept.size() == 1 ? " entry was read"
                                                                      : " entries were read")),
              std::string::npos)
        << manager.Problems()[0].message;
    EXPECT_FALSE(fs::exists(temp.path() / "databases.xml"));
    EXPECT_EQ(ReadFileBytes(temp.path() / "databases.xml.bad"), c.bytes);

    // Saving after the damage writes a new databases.xml with the kept entries followed by the new
    // one. The set-aside copy must stay as it was, since it may hold data that could not be read.
    AddRegistration(manager, "new");
    std::vector<std::string> after = c.kept;
    after.push_back("new");
    TDBRegistrationManager reloaded(temp.path());
    EXPECT_EQ(Aliases(reloaded), after);
    EXPECT_TRUE(reloaded.Problems().empty());
    EXPECT_EQ(ReadFileBytes(temp.path() / "databases.xml.bad"), c.bytes);
  }
}

// A set-aside file is not overwritten by the next: the first is databases.xml.bad, the second
// databases.xml.bad.1. The first manager has moved its file away by the time the second one is
// written.
TEST_F(DBRegistrationManagerTest, ASecondDamagedFileGetsANumberAndTheXMLErrorKeepsItsLine) {
  WriteStore("<REGISTERED_DATABASES>\r\n<DATABASE\r\n");
  TDBRegistrationManager first(folder());
  WriteStore("<OTHER/>");
  TDBRegistrationManager second(folder());
  EXPECT_EQ(ReadFileBytes(folder() / "databases.xml.bad"),
            "<REGISTERED_DATABASES>\r\n<DATABASE\r\n");
  EXPECT_EQ(ReadFileBytes(folder() / "databases.xml.bad.1"), "<OTHER/>");
  ASSERT_EQ(first.Problems().size(), 1u);
  // The first file breaks off inside a tag, and its problem carries the line number from the XML
  // error.
  EXPECT_GT(first.Problems()[0].line, 0);
}

// Needs a user that file permissions apply to, so the body runs as someone other than root.
// Results come back as numbers: 1 for a wrong count of registrations or problems, 2 for a file
// that was not moved, 0 for success.
TEST_F(DBRegistrationManagerTest, AnUnreadableFileIsKeptAside) {
  if (::geteuid() == 0) {
    // The folder is root's at first. It is handed over so that the other user can create and
    // rename files in it.
    ASSERT_EQ(::chown(folder().c_str(), test::kNobody, test::kNobody), 0);
  }
  const fs::path folder = this->folder();
  const int result = test::RunAsUserNotRoot([&] {
    const fs::path file = folder / "databases.xml";
    WriteFileAtomically(file, FileOf(kGood));
    // Without permissions the file cannot be opened, but it can still be renamed, as renaming
    // depends on the folder's permissions.
    fs::permissions(file, fs::perms::none);
    TDBRegistration::SetConnectionType(ctMySQL);
    TDBRegistrationManager manager(folder);
    if (manager.GetCount() != 0 || manager.Problems().size() != 1) return 1;
    if (fs::exists(file) || !fs::exists(folder / "databases.xml.bad")) return 2;
    return 0;
  });
  EXPECT_EQ(result, 0);
}

// A folder or a FIFO in the file's place is no damaged file: it is told once, naming it and
// what it is, nothing is read from it, it is neither set aside nor written over, and a save fails
// saying why. In a child: an open of the FIFO that waited for a writer would hold it.
TEST_F(DBRegistrationManagerTest, AFolderOrAFifoInTheFilesPlaceIsToldOnceAndLeftAlone) {
  struct Row {
    fs::file_type type;
    const char* reason;
  };
  const Row rows[] = {{fs::file_type::directory, "It is a folder, not a regular file."},
                      {fs::file_type::fifo, "It is a named pipe (FIFO), not a regular file."}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.reason);
    TempFolder temp;
    const fs::path file = temp.path() / "databases.xml";
    if (row.type == fs::file_type::directory)
      fs::create_directory(file);
    else
      ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
    // The limit of 60 seconds turns a hang into a failed test. The numbers returned by the steps
    // are explained in the message below.
    const int outcome = test::RunLimited({.seconds = 60}, [&] {
      TDBRegistrationManager manager(temp.path());
      if (manager.GetCount() != 0) return 1;
      // True if there is exactly one problem and its text is the expected one. It is asked again
      // at the end to show that neither the second load nor the failed save has added another.
      auto told = [&] {
        return manager.Problems().size() == 1 &&
               manager.Problems()[0].message ==
                   "The registered databases file \"" + file.string() + "\" cannot be read. " +
                       row.reason +
                       " It is left as it is: no registered databases are read from it, and "
                       "none can be saved while it is there.";
      };
      if (!told()) return 2;
      // A repeated load meets the same obstacle and must not report it a second time.
      manager.LoadRegistrations();
      try {
        AddRegistration(manager, "new");
        return 3;
      } catch (const EFCreateError& error) {
        if (std::string(error.what()) !=
            "Cannot create file \"" + file.string() + "\". " + row.reason)
          return 4;
      }
      // The registration whose save failed must also be gone from the manager.
      if (!told() || manager.GetCount() != 0) return 5;
      return 0;
    });
    EXPECT_EQ(outcome, 0) << "1: registrations read, 2: not told as expected, 3: saved, 4: "
                             "another save error, 5: told again, 126: hung";
    // symlink_status looks at the entry itself without opening it, which would wait in the case of
    // the FIFO.
    EXPECT_EQ(fs::symlink_status(file).type(), row.type);
    // The lock file is the one thing added to the folder; there is no databases.xml.bad.
    EXPECT_EQ(FolderEntries(temp.path()),
              (std::vector<std::string>{"databases.xml", "databases.xml.lock"}));
  }
}

// The file can hold entries with another connection type, here 4. The manager does not list them,
// but has to write them back with unknown attributes, nested elements and even the plain PASSWORD
// attribute untouched.
TEST_F(DBRegistrationManagerTest, EntriesOfAnotherProductAreWrittenBackUnchanged) {
  TkxXMLFile document;
  TkxXMLNode* root = document.AddNode("REGISTERED_DATABASES");
  TkxXMLNode* foreign = root->AddNode("DATABASE");
  foreign->AddAttribute("GID", "{B1111111-2222-3333-4444-555555555555}");
  foreign->AddAttribute("ALIAS", "other product");
  foreign->AddAttribute("CONNECTIONTYPE", "4");
  foreign->AddAttribute("EXTRA", "x");
  TkxXMLNode* properties = foreign->AddNode("PROPERTIES");
  properties->AddAttribute("PASSWORD", "stays as written");
  properties->AddNode("NESTED")->AddAttribute("A", "1");
  // The lines are taken before the save and serve as the reference for the comparison at the end.
  const std::vector<std::string> foreign_lines = foreign->GetLines();
  document.SaveToFile(File());

  TDBRegistrationManager manager(folder());
  EXPECT_EQ(manager.GetCount(), 0);
  AddRegistration(manager, "mine");
  TkxXMLFile saved;
  saved.LoadFromFile(File());
  const TkxXMLNode* saved_root = saved.FindNode("REGISTERED_DATABASES");
  // The manager's own entry comes first and the foreign one after it, hence index 1.
  ASSERT_EQ(saved_root->GetNodeCount(), 2);
  EXPECT_EQ(saved_root->GetNode(1)->GetLines(), foreign_lines);
}

// Four stored forms of a password are loaded: plain, protected but impossible to open, plain next
// to a prompt flag, and plain under a name in mixed case. One save then has to treat each by its
// own rule.
TEST_F(DBRegistrationManagerTest, StoredPasswordsFollowTheProtectionRules) {
  const std::string unopenable = "q0Nh+bogus/value=";
  WriteStore(FileOf(
      R"(<DATABASE GID="{11111111-2222-3333-4444-555555555551}" ALIAS="clear" DESCRIPTION="" )"
      R"(CONNECTIONTYPE="7"><PROPERTIES USERNAME="u" PASSWORD="clear-secret"/></DATABASE>)"
      R"(<DATABASE GID="{11111111-2222-3333-4444-555555555552}" ALIAS="unopenable" )"
      R"(DESCRIPTION="" CONNECTIONTYPE="7"><PROPERTIES PASSWORD_PROTECTED=")" +
      unopenable +
      R"(" HOSTNAME="h"/></DATABASE>)"
      R"(<DATABASE GID="{11111111-2222-3333-4444-555555555553}" ALIAS="prompt" DESCRIPTION="" )"
      R"(CONNECTIONTYPE="7"><PROPERTIES PASSWORD="prompted-secret" )"
      R"(PROMPT_FOR_PASSWORD="True"/></DATABASE>)"
      // Written by hand, in another case: taken, and protected at the next save.
      R"(<DATABASE GID="{11111111-2222-3333-4444-555555555554}" ALIAS="mixed" DESCRIPTION="" )"
      R"(CONNECTIONTYPE="7"><PROPERTIES Password="mixed-secret"/></DATABASE>)"));
  TDBRegistrationManager manager(folder());
  ASSERT_EQ(manager.GetCount(), 4);
  EXPECT_EQ(manager.GetRegistration(3)->OpenStoredPassword().value_or(""), "mixed-secret");
  TDBRegistration* clear = manager.GetRegistration(0);
  TDBRegistration* kept = manager.GetRegistration(1);
  EXPECT_EQ(clear->OpenStoredPassword().value_or(""), "clear-secret");
  // A protected value that cannot be opened is remembered as such and gives no password; it does
  // not make loading fail.
  EXPECT_TRUE(kept->HasUnopenablePassword());
  EXPECT_EQ(kept->OpenStoredPassword().value_or(""), "");
  // One entry is updated, yet the save also rewrites the plain passwords of the others, as the
  // checks on the bytes show.
  manager.Update(clear);

  std::string bytes = StoreBytes();
  EXPECT_EQ(bytes.find("clear-secret"), std::string::npos);
  EXPECT_EQ(bytes.find("prompted-secret"), std::string::npos);
  EXPECT_EQ(bytes.find("mixed-secret"), std::string::npos);
  // The value that could not be opened is written back letter for letter and in its old place, so
  // it is not lost if it can be opened later.
  EXPECT_NE(bytes.find("PASSWORD_PROTECTED=\"" + unopenable + "\" HOSTNAME=\"h\""),
            std::string::npos);
  {
    TDBRegistrationManager reloaded(folder());
    EXPECT_EQ(reloaded.GetRegistration(0)->OpenStoredPassword().value_or(""), "clear-secret");
    EXPECT_TRUE(reloaded.GetRegistration(1)->HasUnopenablePassword());
    // With the prompt flag set, the password is dropped at the save and the flag is the single
    // line left.
    EXPECT_EQ(reloaded.GetRegistration(2)->Properties().Lines(),
              std::vector<std::string>{"PROMPT_FOR_PASSWORD=True"});
    EXPECT_EQ(reloaded.GetRegistration(3)->OpenStoredPassword().value_or(""), "mixed-secret");
  }

  // A new password takes the place of the value that could not be opened, which then disappears
  // from the file.
  kept->Properties().SetPassword("replaced");
  manager.Update(kept);
  EXPECT_EQ(StoreBytes().find(unopenable), std::string::npos);
  EXPECT_EQ(TDBRegistrationManager(folder()).GetRegistration(1)->OpenStoredPassword().value_or(""),
            "replaced");
}

TEST_F(DBRegistrationManagerTest, ASaveThatCannotProtectAPasswordWritesNothing) {
  TDBRegistrationManager manager(folder());
  AddRegistration(manager, "first");
  const std::string before = StoreBytes();
  // A folder under the name of the key file makes protecting a password fail. The first
  // registration has no password and was saved before.
  fs::create_directory(folder() / "databases.key");
  EXPECT_THROW(AddRegistration(manager, "second", "secret"), EPasswordProtectionError);
  // The password is protected before the file is replaced, so the failure leaves the stored bytes
  // as they were.
  EXPECT_EQ(StoreBytes(), before);
}

// A registration whose save failed has to leave the manager again. If it stayed, each later save
// would meet the same bad entry and fail too.
TEST_F(DBRegistrationManagerTest, AnAddThatCannotBeSavedLeavesLaterSavesWorking) {
  TDBRegistrationManager manager(folder());
  AddRegistration(manager, "first");
  // The length 9 covers "nul", the NUL byte and "alias". The XML writer refuses the NUL, so this
  // add fails at the save.
  EXPECT_THROW(AddRegistration(manager, std::string("nul\0alias", 9)), EkxXMLException);
  fs::create_directory(folder() / "databases.key");
  EXPECT_THROW(AddRegistration(manager, "unprotectable", "secret"), EPasswordProtectionError);
  fs::remove(folder() / "databases.key");
  AddRegistration(manager, "last");
  EXPECT_EQ(Aliases(manager), (std::vector<std::string>{"first", "last"}));
  EXPECT_EQ(Aliases(TDBRegistrationManager(folder())), (std::vector<std::string>{"first", "last"}));
}

// Two managers work on one file in turn. Each save takes in what the other has written, so b lists
// "from a" after its own add, behind its own entry.
TEST_F(DBRegistrationManagerTest, ManagersSharingTheFileKeepEachOthersEntries) {
  TDBRegistrationManager a(folder());
  TDBRegistrationManager b(folder());
  AddRegistration(a, "from a");
  AddRegistration(b, "from b", "b-secret");
  AddRegistration(a, "again from a");
  // The first entry of a is "from a". Removing it must also take it out of the file, without
  // losing what b wrote.
  a.Remove(a.GetRegistration(0));
  TDBRegistrationManager reloaded(folder());
  // Entries another instance wrote follow this instance's own.
  EXPECT_EQ(Aliases(reloaded), (std::vector<std::string>{"again from a", "from b"}));
  EXPECT_EQ(reloaded.GetRegistration(1)->OpenStoredPassword().value_or(""), "b-secret");
  // b has not saved or loaded since its add, so it still lists the removed "from a" and does not
  // know "again from a".
  EXPECT_EQ(Aliases(b), (std::vector<std::string>{"from b", "from a"}));
}

// Both managers load the same four entries, then change different ones. A save must write the
// entries its manager changed and take the rest from the file, or the one who saves last would
// undo the other's work.
TEST_F(DBRegistrationManagerTest, ASaveChangesOnlyTheEntriesItsManagerChanged) {
  {
    TDBRegistrationManager setup(folder());
    AddRegistration(setup, "demo", "old password");
    AddRegistration(setup, "edited by a");
    AddRegistration(setup, "edited by b");
    AddRegistration(setup, "removed by b");
  }
  TDBRegistrationManager a(folder());
  TDBRegistrationManager b(folder());
  // Kept to show further down that this object is not changed by the saves and picks up the new
  // password on request.
  TDBRegistration* demo_in_a = a.GetRegistration(0);

  // b stands for the setup tool giving the demo account a new password, and for a second window.
  b.GetRegistration(0)->Properties().SetPassword("new password");
  b.Update(b.GetRegistration(0));
  b.GetRegistration(2)->SetDescription("from b");
  b.Update(b.GetRegistration(2));
  b.Remove(b.GetRegistration(3));
  a.GetRegistration(1)->SetDescription("from a");
  // By now a still holds the old password and the entry that b removed. Neither may get back into
  // the file through this save.
  a.Update(a.GetRegistration(1));
  AddRegistration(a, "added by a");

  TDBRegistrationManager reloaded(folder());
  EXPECT_EQ(Aliases(reloaded),
            (std::vector<std::string>{"demo", "edited by a", "edited by b", "added by a"}));
  EXPECT_EQ(reloaded.GetRegistration(0)->OpenStoredPassword().value_or(""), "new password");
  EXPECT_EQ(reloaded.GetRegistration(1)->GetDescription(), "from a");
  EXPECT_EQ(reloaded.GetRegistration(2)->GetDescription(), "from b");

  // The window still holds the old password until it takes the stored one, as a connect does.
  EXPECT_EQ(demo_in_a->OpenStoredPassword().value_or(""), "old password");
  // Brings the stored state into the existing object, so pointers held elsewhere remain valid.
  a.RefreshFromFile(*demo_in_a);
  EXPECT_EQ(demo_in_a->OpenStoredPassword().value_or(""), "new password");
}

// Connects through the test connectivity, so the connection type has to be switched before the
// registration is made.
TEST_F(DBRegistrationManagerTest, RemovingAConnectedRegistrationDisconnectsIt) {
  RegisterTestConnectivity();
  TDBRegistration::SetConnectionType(kTestConnectionType);
  TDBRegistrationManager manager(folder());
  TDBRegistration* registration = AddRegistration(manager, "connected");
  registration->Connect("", "");
  // The shared pointer keeps the session alive after its registration is gone, which makes it
  // possible to see that the connection was taken from it.
  const auto session = registration->GetSession();
  manager.Remove(registration);
  EXPECT_EQ(session->GetConnection(), nullptr);
  EXPECT_EQ(manager.GetCount(), 0);
  EXPECT_EQ(TDBRegistrationManager(folder()).GetCount(), 0);
  // Takes down the connectivity registered at the start, so that later tests do not find it.
  XNR_FreeConnectivityFactory();
}

// The shared manager takes its folder from the global data folder when it is first asked for. With
// none set it raises an assertion, and a later call can still succeed once the folder is known.
TEST_F(DBRegistrationManagerTest, TheSharedManagerNeedsTheDataFolder) {
  const fs::path previous = DataFolder();
  SetDataFolder({});
  EXPECT_THROW(TDBRegistrationManager::Instance(), EAssertionFailed);
  SetDataFolder(folder());
  TDBRegistrationManager& manager = TDBRegistrationManager::Instance();
  EXPECT_EQ(&TDBRegistrationManager::Instance(), &manager);
  EXPECT_EQ(manager.Folder(), folder());
  // Drops the shared manager while its temporary folder still exists, so no later test gets an
  // instance tied to a removed folder. The previous data folder is put back after that.
  TkxSingleton::FreeAllInstances();
  SetDataFolder(previous);
}

}  // namespace
}  // namespace quelmo
