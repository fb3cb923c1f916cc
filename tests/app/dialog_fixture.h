// Test support: the dialogs keep their placement in the data module's settings, so each test
// runs with a data module in user folders of its own.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "app/base/edition_specific.h"
#include "app/base/global_comps.h"
#include "user_folders.h"

namespace quelmo::app_test {

class DialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitDataFolders();
    module_ = std::make_unique<TdmGlobalComps>();
  }
  void TearDown() override { module_.reset(); }

  ScopedUserFolders user_;
  std::unique_ptr<TdmGlobalComps> module_;
};

}  // namespace quelmo::app_test
