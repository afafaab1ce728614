#pragma once
// A fresh directory under /tmp as the current directory for the files a
// test's program writes, and whole files read and written.

#include <filesystem>
#include <string>
#include <vector>

namespace tv::test {

class ScratchDirectory {
 public:
  // Makes the directory (its name starts with `prefix`) and goes into it;
  // throws std::runtime_error when it cannot.
  explicit ScratchDirectory(const std::string& prefix = "telvigil-test");
  // Back to the directory of before; the scratch directory goes with all
  // it holds.
  ~ScratchDirectory();
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path previous_;
  std::filesystem::path path_;
};

// The bytes of a file; "<missing>" when it cannot be read.
std::string FileBytes(const std::string& path);
// The names in a directory, sorted (hidden ones too: a temporary left
// behind shows).
std::vector<std::string> FileNames(const std::filesystem::path& dir);
// Writes the bytes as the whole file; false when it cannot.
bool WriteFileBytes(const std::string& path, const std::string& bytes);

}  // namespace tv::test
