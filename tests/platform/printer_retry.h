#pragma once
// Closes a print job the way a program's error handler does: again after
// every "printer not ready", until it is taken. Returns the refusals.

#include <gtest/gtest.h>

#include "platform/failure.h"
#include "platform/system.h"

namespace tv::testing {

inline int CloseRefusals(Printer& printer, int most = 5) {
  for (int refused = 0; refused <= most; ++refused) {
    try {
      printer.CloseJob();
      return refused;
    } catch (const DosError& e) {
      EXPECT_EQ(e.number(), kPrinterNotReady);
    }
  }
  ADD_FAILURE() << "the job was refused more than " << most << " times";
  return most + 1;
}

}  // namespace tv::testing
