#pragma once
// A fixture with a fresh folder under /tmp, removed afterwards, and the
// settings a test changes unset before and after it.

#include <gtest/gtest.h>

#include <stdlib.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace tv::testing {

class TempFolderTest : public ::testing::Test {
 protected:
  explicit TempFolderTest(std::initializer_list<const char*> settings = {}) : settings_(settings) {}
  void SetUp() override {
    char tmpl[] = "/tmp/tv-test-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    Unset();
  }
  void TearDown() override {
    Unset();
    if (!dir_.empty()) {
      ASSERT_EQ(std::system(("rm -rf '" + dir_ + "'").c_str()), 0);
    }
  }
  std::string dir_;

 private:
  void Unset() {
    for (const char* name : settings_) ::unsetenv(name);
  }
  std::vector<const char*> settings_;
};

}  // namespace tv::testing
