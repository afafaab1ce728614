#pragma once
// Files kept in memory, for tests of the file formats: names match without
// regard to case, and a write can be made to fail with a DOS error number.
// A failing Write leaves the file cut half way, as writing in place does on
// a full disk; a failing ReplaceFile leaves the old file whole.

#include <algorithm>
#include <cctype>
#include <map>
#include <string>
#include <vector>

#include "platform/failure.h"
#include "platform/files.h"

namespace tv::test {

class MemoryFiles : public Files {
 public:
  std::map<std::string, std::string> files;  // upper-cased name -> bytes
  int fail_writes_with = 0;                   // a DOS error number, 0 = none
  int program_attributes = 0;

  static std::string Key(const std::string& name) {
    std::string key = name;
    std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return std::toupper(c); });
    return key;
  }

  std::string Resolve(const std::string& dos_name) override { return dos_name; }
  bool Exists(const std::string& dos_name) override { return files.count(Key(dos_name)) != 0; }
  FileKind KindOf(const std::string& dos_name) override {
    return Exists(dos_name) ? FileKind::kRegular : FileKind::kMissing;
  }
  bool SameFile(const std::string& a, const std::string& b) override { return Exists(a) && Key(a) == Key(b); }
  std::string Read(const std::string& dos_name) override {
    auto it = files.find(Key(dos_name));
    if (it == files.end()) throw DosError(kFileNotFound, 9001, dos_name);
    return it->second;
  }
  std::string ReadAtMost(const std::string& dos_name, std::size_t max_bytes) override {
    std::string bytes = Read(dos_name);
    if (bytes.size() > max_bytes) throw DosError(kPathFileAccess, 9001, dos_name);
    return bytes;
  }
  void ReplaceFile(const std::string& dos_name, const std::string& bytes) override {
    if (fail_writes_with != 0) throw DosError(fail_writes_with, 9002, dos_name);
    files[Key(dos_name)] = bytes;
  }
  void DeleteFile(const std::string& dos_name) override { files.erase(Key(dos_name)); }
  void Write(const std::string& dos_name, const std::string& bytes) override {
    if (fail_writes_with != 0) {
      files[Key(dos_name)] = bytes.substr(0, bytes.size() / 2);
      throw DosError(fail_writes_with, 9002, dos_name);
    }
    files[Key(dos_name)] = bytes;
  }
  void Append(const std::string& dos_name, const std::string& bytes) override {
    if (fail_writes_with != 0) throw DosError(fail_writes_with, 9003, dos_name);
    files[Key(dos_name)] += bytes;
  }
  void Delete(const std::string& dos_pattern) override {
    for (auto it = files.begin(); it != files.end();) {
      it = DosWildcardMatch(dos_pattern, it->first) ? files.erase(it) : std::next(it);
    }
  }
  void Rename(const std::string& from, const std::string& to) override {
    files[Key(to)] = Read(from);
    files.erase(Key(from));
  }
  void MakeExecutable(const std::string& dos_name) override { Read(dos_name); }  // modes are not kept
  void Copy(const std::string& from, const std::string& to) override { files[Key(to)] = Read(from); }
  FileStamp LastWritten(const std::string&) override { return {}; }
  std::vector<std::string> Find(const std::string& dos_pattern) override {
    std::vector<std::string> names;
    for (const auto& [name, bytes] : files) {
      if (DosWildcardMatch(dos_pattern, name)) names.push_back(name);
    }
    return names;
  }
  std::string OwnProgramPath() override { return "TELVIG.EXE"; }
  int ProgramAttributes() override { return program_attributes; }
  void SetProgramAttributes(int attributes) override { program_attributes = attributes; }
};

}  // namespace tv::test
