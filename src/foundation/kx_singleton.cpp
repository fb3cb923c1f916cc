#include "foundation/kx_singleton.h"

#include <vector>

namespace quelmo {

namespace {

// In registration order. Never destroyed: only the explicit FreeAllInstances() step frees
// instances, while the application they may hold objects of still exists; one left here at
// process exit was never shut down and is not freed by a static destructor either.
std::vector<std::unique_ptr<TkxSingleton>>& Registry() {
  static auto* registry = new std::vector<std::unique_ptr<TkxSingleton>>();
  return *registry;
}

}  // namespace

std::recursive_mutex& TkxSingleton::Mutex() {
  static std::recursive_mutex mutex;
  return mutex;
}

TkxSingleton::TkxSingleton(std::string_view class_name) : class_name_(class_name) {
  std::lock_guard lock(Mutex());
  if (Find(class_name)) {
    throw EkxSingletonException("Cannot create multiple instances of class \"" + class_name_ +
                                "\".");
  }
}

TkxSingleton::~TkxSingleton() = default;

TkxSingleton* TkxSingleton::Find(std::string_view class_name) {
  for (const auto& instance : Registry()) {
    if (instance->class_name_ == class_name) return instance.get();
  }
  return nullptr;
}

void TkxSingleton::Register(std::unique_ptr<TkxSingleton> instance) {
  Registry().push_back(std::move(instance));
}

void TkxSingleton::FreeAllInstances() {
  for (;;) {
    std::unique_ptr<TkxSingleton> last;
    {
      std::lock_guard lock(Mutex());
      if (Registry().empty()) return;
      last = std::move(Registry().back());
      Registry().pop_back();
    }
    // Destroyed outside the lock: a destructor may reach other singletons.
    last.reset();
  }
}

int TkxSingleton::InstanceCount() {
  std::lock_guard lock(Mutex());
  return static_cast<int>(Registry().size());
}

}  // namespace quelmo
