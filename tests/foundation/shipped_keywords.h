// Points the data folder at a temporary copy of the keyword files the program ships, as the
// program's start-up copies them into the user's data folder, and makes the next lookup read
// them afresh.
#pragma once

#include <filesystem>

#include "xml_test_support.h"

namespace quelmo::test {

class ShippedKeywordFolder {
 public:
  ShippedKeywordFolder();
  ~ShippedKeywordFolder();
  ShippedKeywordFolder(const ShippedKeywordFolder&) = delete;
  ShippedKeywordFolder& operator=(const ShippedKeywordFolder&) = delete;

  // Where the shipped files live in the source tree.
  static std::filesystem::path SourceFolder();

 private:
  xml_test::TempFolder folder_;
};

}  // namespace quelmo::test
