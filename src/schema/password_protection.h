// Protection of stored passwords: a libsodium secret box under a random key that only the user
// can read ("databases.key", mode 0600, in the data folder). The protected text is Base64 of
// the nonce followed by the box.
#pragma once

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace quelmo {

// The key could not be read or made, or the system's random source failed. The message never
// holds a password.
class EPasswordProtectionError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

inline constexpr std::string_view kPasswordKeyFileName = "databases.key";

class TPasswordProtector {
 public:
  explicit TPasswordProtector(std::filesystem::path folder);
  ~TPasswordProtector();
  TPasswordProtector(const TPasswordProtector&) = delete;
  TPasswordProtector& operator=(const TPasswordProtector&) = delete;

  // Makes the key when there is none yet (another process making it at the same moment wins
  // or loses as a whole: both end with the same key). Raises EPasswordProtectionError.
  std::string Protect(std::string_view password);
  // The password, or nothing when the text cannot be opened (no key, another key, damaged).
  // Never makes a key. Raises EPasswordProtectionError when a key is there but cannot be read.
  std::optional<std::string> Unprotect(std::string_view protected_text);

  // Loads the key when there is one, moving a wrong-sized one aside. Raises
  // EPasswordProtectionError when it cannot be read or others can read it.
  void CheckKey() { LoadKey(); }
  // The text in today's padded form: an older text is opened and sealed again; a current one,
  // or one that cannot be opened, comes back as it is.
  std::string Reseal(std::string_view protected_text);

  // The name a key file of the wrong size was moved to, once; empty when none was.
  std::filesystem::path TakeKeptAsideKey() { return std::exchange(kept_aside_key_, {}); }

 private:
  // Reads the key file when present; a wrong-sized one is moved aside. Answers whether a key
  // is loaded.
  bool LoadKey();
  void MakeKey();
  void ClearKey();

  std::filesystem::path folder_;
  std::filesystem::path kept_aside_key_;
  unsigned char* key_ = nullptr;  // secure memory of the key's size, or nullptr
};

// Overwrites the text's bytes before they are freed, so a password leaves no copy behind.
void WipeSecret(std::string& secret);

}  // namespace quelmo
