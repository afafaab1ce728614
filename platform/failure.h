#pragma once
// A run-time failure as DOS BASIC reported it: an error number and the place
// it happened. Resume points are catch blocks for DosError.

#include <stdexcept>
#include <string>

namespace tv {

enum ErrorNumber : int {
  kFileNotFound = 53,
  kDeviceIo = 57,
  kDiskFull = 61,
  kInputPastEnd = 62,
  kDeviceUnavailable = 68,
  kPermissionDenied = 70,
  kDiskNotReady = 71,
  kPrinterNotReady = 72,
  kPathFileAccess = 75,
  kPathNotFound = 76,
};

class DosError : public std::runtime_error {
 public:
  // place: a stable number naming the operation that failed (reported as the
  // "Compiler Address"); detail: a human text for logs and test failures.
  DosError(int number, int place, const std::string& detail = {})
      : std::runtime_error("error " + std::to_string(number) + " at " + std::to_string(place) +
                           (detail.empty() ? "" : ": " + detail)),
        number_(number),
        place_(place),
        detail_(detail) {}
  int number() const { return number_; }
  int place() const { return place_; }
  const std::string& detail() const { return detail_; }

 private:
  int number_;
  int place_;
  std::string detail_;
};

// Maps an errno value of a failed file or device call to the DOS number.
int DosErrorFromErrno(int err);

}  // namespace tv
