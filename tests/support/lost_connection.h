// The errors a statement on a connection the server has killed may end with: the server's
// reply (2013, 2006), or, when the client notices first, its own socket error (5013, 5014).
// Which one comes depends on timing, so a test under load must take each.
#pragma once

namespace quelmo::test {

inline bool IsLostConnectionNumber(int number) {
  return number == 2013 || number == 2006 || number == 5013 || number == 5014;
}

}  // namespace quelmo::test
