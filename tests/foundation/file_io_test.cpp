#include "foundation/file_io.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "foundation/text_encoding.h"
#include "foundation/xml_file.h"
#include "support/limited_child.h"
#include "support/run_as_nobody.h"
#include "xml_test_support.h"

namespace quelmo {
namespace {

namespace fs = std::filesystem;
using namespace xml_test;

// A save through a symbolic link replaces the file it points to, in that file's folder, and
// leaves the link a link, however the link is written.
TEST(WriteFileAtomically, ASymbolicLinkKeepsPointingAtTheSavedFile) {
  struct Row {
    const char* what;
    fs::path link;    // relative to the folder
    fs::path target;  // what the link holds; relative ones count from the link's folder
    fs::path file;    // the file that gets the save, relative to the folder
  };
  TempFolder folder;
  const Row rows[] = {
      {"relative, into another folder", "links/settings.xml", "../data/settings.xml",
       "data/settings.xml"},
      {"absolute", "abs.xml", folder.path() / "data" / "abs-target.xml", "data/abs-target.xml"},
      {"a link to a link", "twice.xml", "links/settings.xml", "data/settings.xml"},
      {"dangling: the file is created", "new.xml", "data/new-target.xml", "data/new-target.xml"},
  };
  fs::create_directories(folder.path() / "links");
  fs::create_directories(folder.path() / "data");
  WriteFileAtomically(folder.path() / "data" / "settings.xml", "old");
  WriteFileAtomically(folder.path() / "data" / "abs-target.xml", "old");
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const fs::path link = folder.path() / row.link;
    if (!fs::is_symlink(link)) fs::create_symlink(row.target, link);
    for (const char* content : {"first save", "second save"}) {
      WriteFileAtomically(link, content);
      EXPECT_TRUE(fs::is_symlink(link));
      EXPECT_EQ(ReadFileBytes(folder.path() / row.file), content);
    }
  }
  // No temporary file is left anywhere.
  EXPECT_EQ(FolderEntries(folder.path() / "data"),
            (std::vector<std::string>{"abs-target.xml", "new-target.xml", "settings.xml"}));
  EXPECT_EQ(FolderEntries(folder.path() / "links"), std::vector<std::string>{"settings.xml"});

  const fs::path loop = folder.path() / "loop.xml";
  fs::create_symlink("loop.xml", loop);
  EXPECT_THROW(WriteFileAtomically(loop, "x"), EFCreateError);
}

// A file its user may not write is refused as writing it in place would be, even though the
// folder would let the save replace it. Permissions do not bind root, so the save runs as
// "nobody".
TEST(WriteFileAtomically, AReadOnlyFileIsRefused) {
  TempFolder folder;
  const fs::path file = folder.path() / "readonly.xml";
  WriteFileAtomically(file, "old");
  fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  fs::permissions(folder.path(), fs::perms::all);  // anyone may add and rename files here
  auto save = [&file] {
    try {
      WriteFileAtomically(file, "new");
      return 1;
    } catch (const EFCreateError& e) {
      return std::string(e.what()).ends_with("Permission denied") ? 0 : 2;
    }
  };
  const int result = test::RunAsUserNotRoot(save);
  if (result == test::kCannotBecomeNobody)
    GTEST_SKIP() << "cannot run the save as a user who is not root";
  EXPECT_EQ(result, 0) << "1: the save succeeded, 2: another error";
  EXPECT_EQ(ReadFileBytes(file), "old");
  EXPECT_EQ(FolderEntries(folder.path()), std::vector<std::string>{"readonly.xml"});
}

// A saved file keeps its owner, group and mode; root may give it any owner, so the case needs
// root.
TEST(WriteFileAtomically, TheSavedFileKeepsOwnerGroupAndMode) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving a file another user's ownership needs root";
  TempFolder folder;
  const fs::path file = folder.path() / "shared.xml";
  WriteFileAtomically(file, "old");
  ASSERT_EQ(::chown(file.c_str(), test::kNobody, test::kNobody), 0);
  ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
  WriteFileAtomically(file, "new");
  struct stat saved {};
  ASSERT_EQ(::stat(file.c_str(), &saved), 0);
  EXPECT_EQ(saved.st_uid, test::kNobody);
  EXPECT_EQ(saved.st_gid, test::kNobody);
  EXPECT_EQ(saved.st_mode & 07777, 0640u);
  EXPECT_EQ(ReadFileBytes(file), "new");
}

// Names up to the longest a folder allows (255 bytes) are saved: the temporary name does not
// grow with the file name.
TEST(WriteFileAtomically, NamesUpToTheLongestAllowedAreSaved) {
  TempFolder folder;
  for (const std::size_t length : {1u, 247u, 248u, 255u}) {
    SCOPED_TRACE(length);
    const fs::path file = folder.path() / std::string(length, 'n');
    WriteFileAtomically(file, "old");
    WriteFileAtomically(file, "new");
    EXPECT_EQ(ReadFileBytes(file), "new");
    fs::remove(file);
  }
  EXPECT_TRUE(FolderEntries(folder.path()).empty());
  // One byte more is the system's own refusal.
  EXPECT_THROW(WriteFileAtomically(folder.path() / std::string(256, 'n'), "x"), EFCreateError);
}

// Every reader of whole files, each answering how many bytes it took in.
struct Reader {
  const char* name;
  std::function<std::size_t(const fs::path&)> read;
};

const std::vector<Reader>& Readers() {
  static const std::vector<Reader> readers = {
      {"ReadFileBytes", [](const fs::path& file) { return ReadFileBytes(file).size(); }},
      {"ReadTextFile", [](const fs::path& file) { return ReadTextFile(file).text.size(); }},
      {"TkxXMLFile::LoadFromFile",
       [](const fs::path& file) {
         TkxXMLFile xml;
         xml.LoadFromFile(file);
         return xml.Lines().empty() ? 0 : xml.Lines()[0].size();
       }},
      {"TkxXMLFile::LoadReadablePartFromFile",
       [](const fs::path& file) {
         TkxXMLFile xml;
         (void)xml.LoadReadablePartFromFile(file);
         return xml.Lines().empty() ? 0 : xml.Lines()[0].size();
       }},
  };
  return readers;
}

enum ReadOutcome : int {
  kRefusedNamingTheFile = 0,
  kCameBack = 1,  // the reader answered, with the whole file or a part of it
  kRefusedWithoutTheName = 2,
  kBadAlloc = 3,
  kOtherError = 4,
};

// Runs the reader in a child (within `limits`) and tells how it ended.
int ReadInChild(const Reader& reader, const fs::path& file, const test::TChildLimits& limits) {
  return test::RunLimited(limits, [&] {
    try {
      reader.read(file);
      return kCameBack;
    } catch (const EFOpenError& error) {
      return std::string(error.what()).find(file.string()) != std::string::npos
                 ? kRefusedNamingTheFile
                 : kRefusedWithoutTheName;
    } catch (const std::bad_alloc&) {
      return kBadAlloc;
    } catch (...) {
      return kOtherError;
    }
  });
}

constexpr const char* kOutcomes =
    "0: refused naming the file, 1: came back, 2: refused without the file's name, "
    "3: std::bad_alloc, 4: another error, 126: the child hung or died";

// A file there is not enough memory for is never taken for a shorter one: the reader fails,
// naming the file.
TEST(ReadFileBytes, AFileLargerThanTheMemoryLeftFailsNamingIt) {
  if (!test::kMemoryLimitsWork) GTEST_SKIP() << "allocation failures end the process here";
  TempFolder folder;
  const fs::path file = folder.path() / "large.sql";
  WriteFileAtomically(file, "");
  // Sparse: the file costs no disk.
  fs::resize_file(file, 256u << 20);
  for (const Reader& reader : Readers()) {
    EXPECT_EQ(ReadInChild(reader, file, {.memory_headroom = 64u << 20, .seconds = 120}),
              kRefusedNamingTheFile)
        << reader.name << " (" << kOutcomes << ")";
  }
}

// A FIFO would hold a reader until a writer comes, /dev/zero never ends, a folder is no file:
// each is refused at once.
TEST(ReadFileBytes, OnlyRegularFilesAreRead) {
  TempFolder folder;
  const fs::path fifo = folder.path() / "history.pvh";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::vector<Reader> readers = Readers();
  readers.push_back(
      {"ReadFileHead", [](const fs::path& file) { return ReadFileHead(file, 5).size(); }});
  readers.push_back({"DetectFileEncoding", [](const fs::path& file) {
                       return static_cast<std::size_t>(DetectFileEncoding(file));
                     }});
  const test::TChildLimits limits{.memory_headroom = test::kMemoryLimitsWork ? 64u << 20 : 0,
                                  .seconds = 60};
  for (const fs::path& file : {fifo, fs::path("/dev/zero"), folder.path()}) {
    for (const Reader& reader : readers) {
      EXPECT_EQ(ReadInChild(reader, file, limits), kRefusedNamingTheFile)
          << reader.name << " of " << file << " (" << kOutcomes << ")";
    }
  }
  EXPECT_THROW(ReadFileBytes(fifo), EFOpenError);
}

// A bound on the size refuses a larger file before reading it; the whole file within it.
TEST(ReadFileBytes, ALimitRefusesALargerFile) {
  TempFolder folder;
  const fs::path file = folder.path() / "value.bin";
  WriteFileAtomically(file, std::string("ab\0cd", 5));
  EXPECT_EQ(ReadFileBytes(file, 5), std::string("ab\0cd", 5));
  try {
    ReadFileBytes(file, 4);
    ADD_FAILURE() << "read beyond the limit";
  } catch (const EFOpenError& error) {
    EXPECT_NE(std::string(error.what()).find(file.string()), std::string::npos) << error.what();
    EXPECT_NE(std::string(error.what()).find("5 bytes"), std::string::npos) << error.what();
  }
  EXPECT_EQ(ReadFileHead(file, 2), "ab");
  EXPECT_EQ(ReadFileHead(file, 100).size(), 5u);
}

// How opening a path ended, for the table below.
enum OpenOutcome : int {
  kOpenedBlocking = 0,  // a regular file, open for plain (blocking) reads
  kNotARegularFile = 1,
  kCannotOpen = 2,  // another refusal naming the file
  kNothingThere = 3,
  kOpenOtherwise = 4,  // open but still non-blocking, or refused without the file's name
};

int OpenInChild(const fs::path& file, TRegularFile::TLinks links, bool ask_first) {
  return test::RunLimited({.seconds = 60}, [&] {
    try {
      if (ask_first && !RegularFileExists(file)) return kNothingThere;
      TRegularFile opened(file, links);
      return (::fcntl(opened.Descriptor(), F_GETFL) & O_NONBLOCK) == 0 ? kOpenedBlocking
                                                                      : kOpenOtherwise;
    } catch (const ENotARegularFile& error) {
      return std::string(error.what()).find(file.string()) != std::string::npos
                 ? kNotARegularFile
                 : kOpenOtherwise;
    } catch (const EFOpenError& error) {
      return std::string(error.what()).find(file.string()) != std::string::npos
                 ? kCannotOpen
                 : kOpenOtherwise;
    }
  });
}

// Only a regular file is opened, and what is checked is what was opened: a FIFO never holds
// the caller (a child ends after 60 s), however it got there, and a link is refused when asked.
TEST(TRegularFile, OpensOnlyARegularFile) {
  TempFolder folder;
  const fs::path file = folder.path() / "settings.ini";
  const fs::path fifo = folder.path() / "fifo.ini";
  const fs::path swapped = folder.path() / "swapped.ini";
  WriteFileAtomically(file, "[Forms]\n");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  fs::create_symlink(file, folder.path() / "to-file.ini");
  fs::create_symlink(fifo, folder.path() / "to-fifo.ini");
  using enum TRegularFile::TLinks;
  struct Row {
    const char* what;
    fs::path path;
    TRegularFile::TLinks links;
    int opened;     // TRegularFile alone
    int asked;      // RegularFileExists, then TRegularFile
  };
  const Row rows[] = {
      {"a regular file", file, kFollow, kOpenedBlocking, kOpenedBlocking},
      {"a folder", folder.path(), kFollow, kNotARegularFile, kNotARegularFile},
      {"a FIFO", fifo, kFollow, kNotARegularFile, kNotARegularFile},
      {"a device", "/dev/zero", kFollow, kNotARegularFile, kNotARegularFile},
      {"a link to a regular file", folder.path() / "to-file.ini", kFollow, kOpenedBlocking,
       kOpenedBlocking},
      {"a link to a FIFO", folder.path() / "to-fifo.ini", kFollow, kNotARegularFile,
       kNotARegularFile},
      {"a link, links refused", folder.path() / "to-file.ini", kRefuse, kCannotOpen,
       kCannotOpen},
      {"nothing", folder.path() / "missing.ini", kFollow, kCannotOpen, kNothingThere},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(OpenInChild(row.path, row.links, false), row.opened);
    EXPECT_EQ(OpenInChild(row.path, row.links, true), row.asked);
  }
  // A file swapped for a FIFO after it was looked at: the open still finds out.
  WriteFileAtomically(swapped, "x");
  EXPECT_EQ(test::RunLimited({.seconds = 60},
                             [&] {
                               if (!RegularFileExists(swapped)) return 1;
                               fs::rename(fifo, swapped);
                               try {
                                 TRegularFile opened(swapped);
                                 return 2;
                               } catch (const ENotARegularFile&) {
                                 return 0;
                               }
                             }),
            0)
      << "1: not seen as a file, 2: the FIFO was opened, 126: hung";
}

// A save never takes the place of something that is not a regular file: a FIFO, a folder, a
// device stay as they were, and the error says why.
TEST(WriteFileAtomically, SomethingOtherThanARegularFileIsLeftAsItIs) {
  TempFolder folder;
  const fs::path fifo = folder.path() / "databases.xml";
  const fs::path inner = folder.path() / "folder.xml";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  fs::create_directory(inner);
  fs::create_symlink(fifo, folder.path() / "link.xml");
  struct Row {
    fs::path path;
    fs::path left;  // what must still be there as it was
    const char* reason;
  };
  const Row rows[] = {
      {fifo, fifo, "It is a named pipe (FIFO), not a regular file."},
      {folder.path() / "link.xml", fifo, "It is a named pipe (FIFO), not a regular file."},
      {inner, inner, "It is a folder, not a regular file."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.path);
    try {
      WriteFileAtomically(row.path, "new");
      ADD_FAILURE() << "saved";
    } catch (const EFCreateError& error) {
      EXPECT_EQ(error.what(), "Cannot create file \"" + row.path.string() + "\". " + row.reason);
    }
    EXPECT_EQ(fs::status(row.left).type(),
              row.left == inner ? fs::file_type::directory : fs::file_type::fifo);
  }
  EXPECT_TRUE(fs::is_empty(inner));
  EXPECT_EQ(FolderEntries(folder.path()),
            (std::vector<std::string>{"databases.xml", "folder.xml", "link.xml"}));
}

}  // namespace
}  // namespace quelmo
