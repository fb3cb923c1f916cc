// One instance per class, kept in a process-wide registry keyed by the class's singleton name.
// The registry owns the instances; FreeAllInstances() frees them at an explicit shutdown step
// (while the application still exists), newest first, each exactly once.
#pragma once

#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>

namespace quelmo {

class EkxSingletonException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A derived class T provides `static std::string_view SingletonClassName()`, passes that name to
// this constructor, and is reached through GetInstance<T>() (make its constructor private and
// befriend TkxSingleton).
class TkxSingleton {
 public:
  virtual ~TkxSingleton();
  TkxSingleton(const TkxSingleton&) = delete;
  TkxSingleton& operator=(const TkxSingleton&) = delete;

  // The registry key of this instance.
  const std::string& SingletonClass() const { return class_name_; }

  // The registered instance of T, or nullptr.
  template <class T>
  static T* FindInstance() {
    std::lock_guard lock(Mutex());
    return dynamic_cast<T*>(Find(T::SingletonClassName()));
  }

  // The registered instance of T, created and registered on first use.
  template <class T>
  static T* GetInstance() {
    std::lock_guard lock(Mutex());
    if (auto* found = Find(T::SingletonClassName())) return dynamic_cast<T*>(found);
    std::unique_ptr<T> created(new T());
    T* result = created.get();
    Register(std::move(created));
    return result;
  }

  // Frees every registered instance, the newest first. An instance is unregistered before it
  // is destroyed, so its destructor no longer finds itself; instances created by destructors
  // during the shutdown are freed as well. Calling it again frees only what was created since.
  static void FreeAllInstances();

  static int InstanceCount();

 protected:
  // Fails with EkxSingletonException when an instance of that name is already registered.
  explicit TkxSingleton(std::string_view class_name);

 private:
  static std::recursive_mutex& Mutex();
  static TkxSingleton* Find(std::string_view class_name);
  static void Register(std::unique_ptr<TkxSingleton> instance);

  std::string class_name_;
};

}  // namespace quelmo
