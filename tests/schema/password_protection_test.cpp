/*
 * Runs TPasswordProtector in a fresh folder per test and checks what it returns, what it throws
 * and which files it leaves. Separate protector objects over one folder have only databases.key in
 * common, so a text sealed by one must open with another. The first Protect makes that key.
 * Unprotect answers nullopt for a text it cannot open but throws EPasswordProtectionError for a
 * key it refuses to use. Child processes serve to bound a possible hang and to race for the key.
 */
#include "schema/password_protection.h"

#include <gtest/gtest.h>
#include <sodium.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "foundation/file_io.h"
#include "foundation/xml_test_support.h"
#include "support/limited_child.h"

namespace quelmo {
namespace {

namespace fs = std::filesystem;
using xml_test::FolderEntries;
using xml_test::TempFolder;

fs::perms ModeOf(const fs::path& path) {
  return fs::status(path).permissions() & fs::perms::mask;
}

TEST(PasswordProtectionTest, PasswordsComeBackExactlyAndNeverAsClearText) {
  TempFolder temp;
  TPasswordProtector protector(temp.path());
  // The last entry passes its length, 3 + 1 + 6 = 10, because a plain literal would end at the
  // zero byte.
  const std::string passwords[] = {"",
                                   "'",
                                   "\"",
                                   "\\",
                                   "a=b",
                                   "  edge blanks  ",
                                   "<<EMPTY_PASSWORD>>",
                                   "p\xC3\xA4ss \xF0\x9F\x98\x80",
                                   std::string("nul\0inside", 10)};
  std::set<std::string> texts;
  for (const std::string& password : passwords) {
    const std::string text = protector.Protect(password);
    if (password.size() > 3) {
      EXPECT_EQ(text.find(password), std::string::npos);
    }
    EXPECT_TRUE(texts.insert(text).second) << "the same box twice";
    EXPECT_EQ(TPasswordProtector(temp.path()).Unprotect(text), password);
  }
  EXPECT_EQ(ModeOf(temp.path() / "databases.key"), fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(FolderEntries(temp.path()), std::vector<std::string>{"databases.key"});
}

TEST(PasswordProtectionTest, WhatCannotBeOpenedGivesNothing) {
  TempFolder mine;
  TempFolder other;
  const std::string text = TPasswordProtector(mine.path()).Protect("secret");
  std::string tampered = text;
  // Swapping A for B, or anything else for A, always changes the text yet keeps it in the base64
  // alphabet, so decoding alone does not expose the change.
  tampered[tampered.size() / 2] = tampered[tampered.size() / 2] == 'A' ? 'B' : 'A';
  TPasswordProtector protector(mine.path());
  // QUJD is valid base64 but decodes to 3 bytes, fewer than a nonce of 24 and a MAC of 16. Cutting
  // four characters removes one whole base64 group, so the length of the shortened text still
  // divides by four.
  for (const std::string& bad : {tampered, std::string("not base64 !"), std::string("QUJD"),
                                 text.substr(0, text.size() - 4), std::string()}) {
    EXPECT_EQ(protector.Unprotect(bad), std::nullopt) << bad;
  }
  // Another key: no key is made just for reading, and the value does not open.
  EXPECT_EQ(TPasswordProtector(other.path()).Unprotect(text), std::nullopt);
  EXPECT_TRUE(FolderEntries(other.path()).empty());
  TPasswordProtector(other.path()).Protect("x");
  EXPECT_EQ(TPasswordProtector(other.path()).Unprotect(text), std::nullopt);
}

TEST(PasswordProtectionTest, AWrongSizedKeyIsKeptAsideAndReplaced) {
  TempFolder temp;
  const fs::path key = temp.path() / "databases.key";
  WriteFileAtomically(key, "short key");
  TPasswordProtector protector(temp.path());
  // The inner Protect runs first, since its result is the argument. protector was built while the
  // short key was there and still has to arrive at the replacement key.
  EXPECT_EQ(protector.Unprotect(TPasswordProtector(temp.path()).Protect("x")), "x");
  EXPECT_EQ(ReadFileBytes(temp.path() / "databases.key.bad"), "short key");
  EXPECT_TRUE(fs::exists(key));
}

// A key that is no regular file fails protection naming it, and stays as it is. Each runs in a
// child: an open of the FIFO that waited for a writer would hold it until it is ended.
TEST(PasswordProtectionTest, AKeyThatCannotBeReadFailsProtection) {
  const std::function<void(const fs::path&)> makers[] = {
      [](const fs::path& key) { fs::create_directory(key); },
      [](const fs::path& key) { ASSERT_EQ(::mkfifo(key.c_str(), 0600), 0); },
  };
  for (const auto& make : makers) {
    TempFolder temp;
    const fs::path key = temp.path() / "databases.key";
    make(key);
    const fs::file_type type = fs::symlink_status(key).type();
    const int outcome = test::RunLimited({.seconds = 60}, [&] {
      int refused = 0;
      // Unprotect gets a text that could not open anyway, yet it must throw: a key that cannot be
      // read takes precedence over the nullopt answer.
      for (const auto& use : std::vector<std::function<void(TPasswordProtector&)>>{
               [](TPasswordProtector& protector) { protector.Protect("x"); },
               [](TPasswordProtector& protector) { (void)protector.Unprotect("QUJD"); }}) {
        TPasswordProtector protector(temp.path());
        try {
          use(protector);
        } catch (const EPasswordProtectionError& error) {
          refused += std::string(error.what()).find(key.string()) != std::string::npos;
        }
      }
      return refused == 2 ? 0 : 1;
    });
    EXPECT_EQ(outcome, 0) << "1: not refused naming the key, 126: hung";
    EXPECT_EQ(fs::symlink_status(key).type(), type);
    EXPECT_EQ(FolderEntries(temp.path()), std::vector<std::string>{"databases.key"});
  }
}

TEST(PasswordProtectionTest, TheProtectedTextDoesNotGiveTheLengthAway) {
  TempFolder temp;
  TPasswordProtector protector(temp.path());
  const std::size_t length = protector.Protect("").size();
  for (std::size_t size = 1; size < 64; ++size) {
    EXPECT_EQ(protector.Protect(std::string(size, 'p')).size(), length) << size;
  }
  // Lengths 0 to 63 share one size and 64 needs more, which fits padding to 64 byte blocks with at
  // least one byte added: 63 + 1 fills a block, 64 + 1 starts the next.
  EXPECT_GT(protector.Protect(std::string(64, 'p')).size(), length);
  // A text sealed without padding, as earlier versions wrote it, still opens.
  const std::string key = ReadFileBytes(temp.path() / "databases.key");
  const std::string password = "older";
  // The layout is nonce, MAC, ciphertext: 24 + 16 + 5 = 45 bytes for this password.
  std::vector<unsigned char> sealed(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES +
                                    password.size());
  randombytes_buf(sealed.data(), crypto_secretbox_NONCEBYTES);
  crypto_secretbox_easy(sealed.data() + crypto_secretbox_NONCEBYTES,
                        reinterpret_cast<const unsigned char*>(password.data()), password.size(),
                        sealed.data(), reinterpret_cast<const unsigned char*>(key.data()));
  // The 45 bytes become 60 characters. The encoded length counts the closing zero as well, so the
  // string starts with 61 and the resize below drops the last.
  std::string text(sodium_base64_ENCODED_LEN(sealed.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(text.data(), text.size(), sealed.data(), sealed.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  text.resize(text.find('\0'));
  EXPECT_EQ(protector.Unprotect(text), password);
  // At the next save it is sealed again, padded; a current text stays as it is.
  const std::string resealed = protector.Reseal(text);
  EXPECT_EQ(resealed.size(), length);
  EXPECT_EQ(protector.Unprotect(resealed), password);
  // Sealing again with a fresh nonce would change the text, so equality shows that it was left
  // alone.
  EXPECT_EQ(protector.Reseal(resealed), resealed);
}

TEST(PasswordProtectionTest, AKeyOthersCanReadIsRefusedWithTheFix) {
  TempFolder temp;
  const std::string text = TPasswordProtector(temp.path()).Protect("secret");
  const fs::path key = temp.path() / "databases.key";
  for (const fs::perms open : {fs::perms::group_read, fs::perms::others_read}) {
    // permissions replaces the whole mode by default, so each round opens exactly one extra bit:
    // 0640, then 0604.
    fs::permissions(key, fs::perms::owner_read | fs::perms::owner_write | open);
    for (const bool protect : {false, true}) {
      try {
        TPasswordProtector protector(temp.path());
        if (protect) {
          protector.Protect("x");
        } else {
          protector.Unprotect(text);
        }
        ADD_FAILURE() << "an open key was used";
      } catch (const EPasswordProtectionError& error) {
        EXPECT_NE(std::string(error.what()).find("chmod 600 \"" + key.string() + "\""),
                  std::string::npos)
            << error.what();
      }
    }
  }
  fs::permissions(key, fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(TPasswordProtector(temp.path()).Unprotect(text), "secret");
}

TEST(PasswordProtectionTest, ProcessesMakingTheKeyTogetherEndWithOne) {
  TempFolder temp;
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  std::vector<pid_t> children;
  std::vector<int> outputs;
  for (int i = 0; i < 8; ++i) {
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child leaves through _exit on each path, so its copy of temp is never destroyed and it
    // does not run on into the parent's part of the loop.
    if (child == 0) {
      char go;
      ::close(ready[1]);
      // No byte is ever sent. read returns 0 once the last write end of ready is closed, which is
      // why the child closes its own copy first; otherwise it would wait for itself.
      if (::read(ready[0], &go, 1) < 0) ::_exit(2);
      try {
        const std::string text = TPasswordProtector(temp.path()).Protect("shared");
        if (::write(out[1], text.data(), text.size()) < 0) ::_exit(2);
      } catch (...) {
        ::_exit(1);
      }
      ::_exit(0);
    }
    ::close(out[1]);
    children.push_back(child);
    outputs.push_back(out[0]);
  }
  ::close(ready[0]);
  ::close(ready[1]);  // all start at once
  TPasswordProtector protector(temp.path());
  for (std::size_t i = 0; i < children.size(); ++i) {
    int status = 0;
    // Waiting before reading works because the short text fits in the pipe's buffer; a child
    // blocked in write would never exit.
    ASSERT_EQ(::waitpid(children[i], &status, 0), children[i]);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    std::string text(256, '\0');
    const ssize_t size = ::read(outputs[i], text.data(), text.size());
    ::close(outputs[i]);
    ASSERT_GT(size, 0);
    text.resize(static_cast<std::size_t>(size));
    // One protector opens all eight texts, which shows that the children sealed with the same key.
    EXPECT_EQ(protector.Unprotect(text), "shared");
  }
  EXPECT_EQ(FolderEntries(temp.path()), std::vector<std::string>{"databases.key"});
}

}  // namespace
}  // namespace quelmo
