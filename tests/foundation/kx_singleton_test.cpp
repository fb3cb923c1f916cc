/*
 * Takes TkxSingleton through creation, lookup, a refused second construction and shutdown. The
 * test classes append their names to g_freed as they are destroyed, which lets a test compare the
 * order of destruction after the objects are gone. Instances outlive the test that made them, so
 * the fixture frees them before and after its tests. The last test leaves an instance alive until
 * a child process exits and looks for the file its destructor would write.
 */
#include "foundation/kx_singleton.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace quelmo {
namespace {

// Holds the names in the order of destruction, the first freed at the front.
std::vector<std::string> g_freed;

template <const char* Name>
class TRecordingSingleton : public TkxSingleton {
 public:
  static std::string_view SingletonClassName() { return Name; }
  TRecordingSingleton() : TkxSingleton(Name) {}
  ~TRecordingSingleton() override {
    g_freed.push_back(Name);
    // A destructor no longer finds its own instance.
    EXPECT_EQ(FindInstance<TRecordingSingleton>(), nullptr);
  }
};

// These are named arrays because a string literal cannot be the argument of a pointer template
// parameter.
constexpr char kFirst[] = "TFirst";
constexpr char kSecond[] = "TSecond";
constexpr char kThird[] = "TThird";
using TFirst = TRecordingSingleton<kFirst>;
using TSecond = TRecordingSingleton<kSecond>;
using TThird = TRecordingSingleton<kThird>;

class KxSingletonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Must come before the clear: freeing leftovers runs destructors that append to g_freed.
    TkxSingleton::FreeAllInstances();
    g_freed.clear();
  }
  void TearDown() override { TkxSingleton::FreeAllInstances(); }
};

TEST_F(KxSingletonTest, GetInstanceCreatesOnceAndFindSeesIt) {
  EXPECT_EQ(TkxSingleton::FindInstance<TFirst>(), nullptr);
  TFirst* first = TkxSingleton::GetInstance<TFirst>();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(TkxSingleton::GetInstance<TFirst>(), first);
  EXPECT_EQ(TkxSingleton::FindInstance<TFirst>(), first);
  EXPECT_EQ(first->SingletonClass(), "TFirst");
  EXPECT_EQ(TkxSingleton::FindInstance<TSecond>(), nullptr);
}

TEST_F(KxSingletonTest, SecondConstructionFails) {
  TkxSingleton::GetInstance<TFirst>();
  try {
    // The base constructor throws, so the object never comes to exist and its destructor does not
    // run.
    TFirst another;
    FAIL() << "a second instance was constructed";
  } catch (const EkxSingletonException& e) {
    EXPECT_STREQ(e.what(), "Cannot create multiple instances of class \"TFirst\".");
  }
  EXPECT_EQ(TkxSingleton::InstanceCount(), 1);
}

TEST_F(KxSingletonTest, ShutdownFreesInReverseOrderExactlyOnce) {
  TkxSingleton::GetInstance<TFirst>();
  TkxSingleton::GetInstance<TSecond>();
  TkxSingleton::GetInstance<TThird>();
  TkxSingleton::FreeAllInstances();
  EXPECT_EQ(g_freed, (std::vector<std::string>{"TThird", "TSecond", "TFirst"}));
  EXPECT_EQ(TkxSingleton::InstanceCount(), 0);
  TkxSingleton::FreeAllInstances();
  EXPECT_EQ(g_freed.size(), 3u);
  // After the shutdown a new instance can be made again.
  EXPECT_NE(TkxSingleton::GetInstance<TFirst>(), nullptr);
}

constexpr char kLate[] = "TLate";
constexpr char kCreator[] = "TCreator";
using TLate = TRecordingSingleton<kLate>;

// Reaches for another singleton while being destroyed.
class TCreator : public TkxSingleton {
 public:
  static std::string_view SingletonClassName() { return kCreator; }
  TCreator() : TkxSingleton(kCreator) {}
  ~TCreator() override {
    g_freed.push_back(kCreator);
    // Runs in the middle of FreeAllInstances, so the shutdown has to go on until no instance is
    // left; a single pass over the instances present at its start would miss TLate.
    GetInstance<TLate>();
  }
};

TEST_F(KxSingletonTest, InstanceCreatedDuringShutdownIsFreedToo) {
  TkxSingleton::GetInstance<TCreator>();
  TkxSingleton::FreeAllInstances();
  EXPECT_EQ(g_freed, (std::vector<std::string>{"TCreator", "TLate"}));
  EXPECT_EQ(TkxSingleton::InstanceCount(), 0);
}

// Leaves a mark when it is destroyed.
constexpr char kForgotten[] = "TForgotten";
std::filesystem::path g_forgotten_mark;

class TForgotten : public TkxSingleton {
 public:
  static std::string_view SingletonClassName() { return kForgotten; }
  TForgotten() : TkxSingleton(kForgotten) {}
  ~TForgotten() override { std::ofstream(g_forgotten_mark) << "freed"; }
};

// Only the explicit shutdown frees singletons: at process exit the application's objects they
// hold may be gone already, so an instance never shut down is left alone.
TEST(KxSingletonDeathTest, StaticDestructorsLeaveInstancesAlone) {
  // In the working folder, which a re-executed death-test child shares.
  g_forgotten_mark = std::filesystem::current_path() / "quelmo-singleton-freed-at-exit";
  // A mark left by an earlier failed run would make the check below fail.
  std::filesystem::remove(g_forgotten_mark);
  // The statement runs in a child process, whose memory the parent cannot see, so a file has to
  // serve as evidence instead of g_freed. std::exit is needed because it destroys static objects,
  // the point at which an automatic cleanup would happen.
  EXPECT_EXIT(
      {
        TkxSingleton::GetInstance<TForgotten>();
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_FALSE(std::filesystem::exists(g_forgotten_mark));
  std::filesystem::remove(g_forgotten_mark);
}

}  // namespace
}  // namespace quelmo
