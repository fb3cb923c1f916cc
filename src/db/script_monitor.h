#pragma once

#include <functional>
#include <string_view>

namespace quelmo {

// A product's script runner and SQL trace source. Products may register creators for them;
// nothing in this system creates one.
class TXNR_Script {
 public:
  virtual ~TXNR_Script() = default;
  std::function<void(std::string_view)> OnLog;
  std::function<void(std::string_view)> OnError;
};

class TXNR_SQLMonitor {
 public:
  virtual ~TXNR_SQLMonitor() = default;
  std::function<void(std::string_view)> OnSQL;
};

}  // namespace quelmo
