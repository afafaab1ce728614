#pragma once
// Device I/O errors (57) are retried: a printer that was briefly busy or a
// disk that needed a second try gets its chance again. The number of tries
// is bounded, so a device that keeps failing reaches the fatal error screen
// instead of holding the program for ever.

#include "platform/failure.h"
#include "platform/machine.h"
#include "setupwz/pieces.h"

namespace tv::setupwz {

template <class Operation>
void RetryDeviceIo(Machine& m, Operation operation) {
  for (int attempt = 1;; ++attempt) {
    try {
      operation();
      return;
    } catch (const DosError& e) {
      if (e.number() != kDeviceIo || attempt >= kDeviceRetries) throw;
    }
    m.clock.Sleep(kDeviceRetryPause);
  }
}

}  // namespace tv::setupwz
