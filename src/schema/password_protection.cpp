#include "schema/password_protection.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "foundation/file_aside.h"
#include "foundation/file_io.h"

namespace quelmo {

namespace {

constexpr std::size_t kKeySize = crypto_secretbox_KEYBYTES;
constexpr std::size_t kNonceSize = crypto_secretbox_NONCEBYTES;
constexpr std::size_t kMacSize = crypto_secretbox_MACBYTES;
// Passwords are padded to a multiple of this before sealing, so the protected text does not
// give their length away. Such texts carry kPaddedPrefix (not a Base64 character) before the
// Base64; texts without it are older, unpadded ones and still open.
constexpr std::size_t kPadBlock = 64;
constexpr std::string_view kPaddedPrefix = "2:";

void InitSodium() {
  if (sodium_init() < 0) {
    throw EPasswordProtectionError("The encryption library could not be initialised.");
  }
}

[[noreturn]] void RaiseKeyError(const std::filesystem::path& path, const std::string& what,
                                int error) {
  throw EPasswordProtectionError("Cannot " + what + " the password key \"" + path.string() +
                                 "\". " + std::strerror(error));
}

std::string ToBase64(const std::vector<unsigned char>& bytes) {
  std::string text(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(text.data(), text.size(), bytes.data(), bytes.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  text.resize(std::strlen(text.c_str()));
  return text;
}

std::optional<std::vector<unsigned char>> FromBase64(std::string_view text) {
  // Too short to hold a box; also keeps a null buffer away from the decoder.
  if (text.empty()) return std::nullopt;
  std::vector<unsigned char> bytes(text.size());
  std::size_t length = 0;
  const char* end = nullptr;
  if (sodium_base642bin(bytes.data(), bytes.size(), text.data(), text.size(), nullptr, &length,
                        &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size()) {
    return std::nullopt;
  }
  bytes.resize(length);
  return bytes;
}

// Writes the whole buffer to the descriptor; answers 0 or the error number.
int WriteAll(int fd, const unsigned char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(fd, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return 0;
}

}  // namespace

TPasswordProtector::TPasswordProtector(std::filesystem::path folder) : folder_(std::move(folder)) {
  InitSodium();
}

TPasswordProtector::~TPasswordProtector() {
  ClearKey();
}

void TPasswordProtector::ClearKey() {
  sodium_free(key_);
  key_ = nullptr;
}

bool TPasswordProtector::LoadKey() {
  if (key_) return true;
  const std::filesystem::path path = folder_ / kPasswordKeyFileName;
  struct stat seen {};
  if (::lstat(path.c_str(), &seen) != 0 && errno == ENOENT) return false;
  unsigned char* key = static_cast<unsigned char*>(sodium_malloc(kKeySize + 1));
  if (!key) RaiseKeyError(path, "read", ENOMEM);
  // One byte more than a key, so a longer file shows.
  std::size_t size = 0;
  struct stat status {};
  try {
    // Not through a link: whoever could place one would choose the key.
    TRegularFile file(path, TRegularFile::TLinks::kRefuse);
    size = file.Read(reinterpret_cast<char*>(key), kKeySize + 1);
    if (::fstat(file.Descriptor(), &status) != 0) RaiseKeyError(path, "read", errno);
  } catch (const EFOpenError& error) {
    sodium_free(key);
    throw EPasswordProtectionError(error.what());
  } catch (...) {
    sodium_free(key);
    throw;
  }
  if (size != kKeySize) {
    // Not a key this program made: keep it for the user, a new one is made when needed.
    sodium_free(key);
    kept_aside_key_ = MoveFileAside(path, ".bad");
    return false;
  }
  if ((status.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
    // Whoever else can read the key can open every stored password with it.
    sodium_free(key);
    throw EPasswordProtectionError(
        "The password key \"" + path.string() +
        "\" is open to other users, so it is not used. Make it yours alone with: chmod 600 \"" +
        path.string() +
        "\" (if others may have read it, delete it and enter the passwords "
        "again).");
  }
  key_ = key;
  return true;
}

void TPasswordProtector::MakeKey() {
  const std::filesystem::path path = folder_ / kPasswordKeyFileName;
  std::string temp_name = (folder_ / "databases.key.XXXXXX").string();
  const int fd = ::mkostemp(temp_name.data(), O_CLOEXEC);
  if (fd < 0) RaiseKeyError(path, "create", errno);
  unsigned char key[kKeySize];
  randombytes_buf(key, sizeof key);
  int error = ::fchmod(fd, S_IRUSR | S_IWUSR) != 0 ? errno : 0;
  if (error == 0) error = WriteAll(fd, key, sizeof key);
  sodium_memzero(key, sizeof key);
  if (error == 0 && ::fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  // Linking a finished file never replaces a key another process made meanwhile: the loser
  // takes the winner's key.
  if (error == 0 && ::link(temp_name.c_str(), path.c_str()) != 0 && errno != EEXIST) {
    error = errno;
  }
  ::unlink(temp_name.c_str());
  if (error != 0) RaiseKeyError(path, "create", error);
}

std::string TPasswordProtector::Protect(std::string_view password) {
  if (!LoadKey()) {
    MakeKey();
    if (!LoadKey()) {
      throw EPasswordProtectionError("The password key in \"" + folder_.string() +
                                     "\" could not be made.");
    }
  }
  std::vector<unsigned char> padded(password.size() + kPadBlock);
  std::memcpy(padded.data(), password.data(), password.size());
  std::size_t padded_size = 0;
  if (sodium_pad(&padded_size, padded.data(), password.size(), kPadBlock, padded.size()) != 0) {
    throw EPasswordProtectionError("The password could not be padded.");
  }
  std::vector<unsigned char> sealed(kNonceSize + kMacSize + padded_size);
  randombytes_buf(sealed.data(), kNonceSize);
  crypto_secretbox_easy(sealed.data() + kNonceSize, padded.data(), padded_size, sealed.data(),
                        key_);
  sodium_memzero(padded.data(), padded.size());
  return std::string(kPaddedPrefix) + ToBase64(sealed);
}

std::optional<std::string> TPasswordProtector::Unprotect(std::string_view protected_text) {
  if (!LoadKey()) return std::nullopt;
  const bool padded = protected_text.starts_with(kPaddedPrefix);
  if (padded) protected_text.remove_prefix(kPaddedPrefix.size());
  const auto sealed = FromBase64(protected_text);
  if (!sealed || sealed->size() < kNonceSize + kMacSize) return std::nullopt;
  std::string password(sealed->size() - kNonceSize - kMacSize, '\0');
  if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(password.data()),
                                 sealed->data() + kNonceSize, sealed->size() - kNonceSize,
                                 sealed->data(), key_) != 0) {
    return std::nullopt;
  }
  if (padded) {
    std::size_t size = 0;
    if (password.empty() || sodium_unpad(&size, reinterpret_cast<unsigned char*>(password.data()),
                                         password.size(), kPadBlock) != 0) {
      sodium_memzero(password.data(), password.size());
      return std::nullopt;
    }
    sodium_memzero(password.data() + size, password.size() - size);
    password.resize(size);
  }
  return password;
}

std::string TPasswordProtector::Reseal(std::string_view protected_text) {
  if (protected_text.starts_with(kPaddedPrefix)) return std::string(protected_text);
  std::optional<std::string> password;
  try {
    password = Unprotect(protected_text);
  } catch (const EPasswordProtectionError&) {
    // A key that cannot be used now changes nothing that is stored.
  }
  if (!password) return std::string(protected_text);
  std::string sealed = Protect(*password);
  WipeSecret(*password);
  return sealed;
}

void WipeSecret(std::string& secret) {
  sodium_memzero(secret.data(), secret.size());
  secret.clear();
}

}  // namespace quelmo
