#pragma once
// TELVIG's failure handler.
//
// A run-time failure is a DosError exception (number + place). What happens
// to it depends on its number and on the catch block it reaches:
//   57 device I/O error   retried where it happens: the modem layer closes
//                         and reopens a failing port every 2 s (keys still
//                         read), other operations go through RetryDeviceIo
//                         (telvig_state.h).
//   68 device unavailable caught at the resume point of the running screen:
//                         a `catch (const DosError& e)` with e.number() ==
//                         kDeviceUnavailable around the monitoring run (back
//                         to the main menu), around the ring timing (table
//                         unchanged) and around each port of the modem search
//                         (next port); each shows the port-not-found line and
//                         carries on. Anywhere else it reaches RunTelvig: the
//                         line, a key, then the program ends.
//   anything else         reaches RunTelvig: the fatal report below, and the
//                         program ends with kExitFatal, a code no other way
//                         out uses (batch files that test for 11 and above
//                         take it as a normal end).
// Failures that are not DosError get numbers of their own: 7 out of memory,
// 51 internal error, at place kPlaceUnknown.

#include <exception>
#include <string>

#include "platform/machine.h"
#include "telvig/telvig_state.h"  // CloseAllFiles

namespace tv {

inline constexpr int kErrorOutOfMemory = 7;
inline constexpr int kErrorInternal = 51;
inline constexpr int kPlaceUnknown = 1000;
inline constexpr int kExitFatal = 1;

// "Error # 62" + the move to the next 14-column print zone + " at Compiler
// Address " + the place, both numbers in BASIC's print form.
std::string FatalReportLine(int number, int place);

// Closes the files, restores the DOS screen and prints the report line on
// it, where it stays after the program ends; a detail (what failed, in
// words) follows on a line of its own.
void ReportFatalFailure(Machine& m, int number, int place, const std::string& detail = {});

// The error number and place of a failure that is not a DosError.
int ErrorNumberOf(const std::exception& failure);

}  // namespace tv
