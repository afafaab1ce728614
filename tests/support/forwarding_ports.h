#pragma once
// Ports that hand every operation to other Ports: a test overrides the few
// it wants to fail (a device that goes away) and keeps the rest real.

#include <string>

#include "platform/ports.h"

namespace tv::test {

class ForwardingPorts : public Ports {
 public:
  explicit ForwardingPorts(Ports& real) : real_(real) {}
  void Open(const std::string& open_text) override { real_.Open(open_text); }
  bool IsOpen(int port) override { return real_.IsOpen(port); }
  void Close(int port) override { real_.Close(port); }
  void Write(int port, const std::string& bytes) override { real_.Write(port, bytes); }
  std::string ReadWaiting(int port) override { return real_.ReadWaiting(port); }
  ModemLines Status(int port) override { return real_.Status(port); }
  double WaitRing(int port, bool active, double deadline) override { return real_.WaitRing(port, active, deadline); }
  bool WaitText(int port, double deadline) override { return real_.WaitText(port, deadline); }

 private:
  Ports& real_;
};

}  // namespace tv::test
