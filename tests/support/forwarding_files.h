/*
 * Each operation goes unchanged to one wrapped Files object, and its result or exception comes
 * back as it was. A derived test class overrides single operations, and can call the base version
 * to reach the wrapped object.
 */
#pragma once
// Files that hand every operation to other Files: a test overrides the few
// it wants to fail (a full disk, a refused write) and keeps the rest real.

#include <string>
#include <vector>

#include "platform/files.h"

namespace tv::test {

// Overrides take effect only for calls made through this object. ReplaceFile, for example, runs
// wholly inside the wrapped object, so a derived class that overrides Write alone doesn't change
// what ReplaceFile does. A test must override the very operation its code under test calls.
class ForwardingFiles : public Files {
 public:
  explicit ForwardingFiles(Files& real) : real_(real) {}
  std::string Resolve(const std::string& n) override { return real_.Resolve(n); }
  bool Exists(const std::string& n) override { return real_.Exists(n); }
  FileKind KindOf(const std::string& n) override { return real_.KindOf(n); }
  bool SameFile(const std::string& a, const std::string& b) override { return real_.SameFile(a, b); }
  std::string Read(const std::string& n) override { return real_.Read(n); }
  std::string ReadAtMost(const std::string& n, std::size_t max) override { return real_.ReadAtMost(n, max); }
  void Write(const std::string& n, const std::string& b) override { real_.Write(n, b); }
  void ReplaceFile(const std::string& n, const std::string& b) override { real_.ReplaceFile(n, b); }
  void ReplaceFiles(const std::vector<NewFile>& f) override { real_.ReplaceFiles(f); }
  void Append(const std::string& n, const std::string& b) override { real_.Append(n, b); }
  void Delete(const std::string& p) override { real_.Delete(p); }
  void DeleteFile(const std::string& n) override { real_.DeleteFile(n); }
  void Rename(const std::string& a, const std::string& b) override { real_.Rename(a, b); }
  void MakeExecutable(const std::string& n) override { real_.MakeExecutable(n); }
  void Copy(const std::string& a, const std::string& b) override { real_.Copy(a, b); }
  FileStamp LastWritten(const std::string& n) override { return real_.LastWritten(n); }
  std::vector<std::string> Find(const std::string& p) override { return real_.Find(p); }
  std::string OwnProgramPath() override { return real_.OwnProgramPath(); }
  int ProgramAttributes() override { return real_.ProgramAttributes(); }
  void SetProgramAttributes(int a) override { real_.SetProgramAttributes(a); }

 private:
  // Held by reference and not owned: the wrapped object must outlive this one.
  Files& real_;
};

}  // namespace tv::test
