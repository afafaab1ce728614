#include "platform/failure.h"

#include <cerrno>

namespace tv {

int DosErrorFromErrno(int err) {
  switch (err) {
    case ENOENT: return kFileNotFound;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return kDiskFull;  // no room: the disk, the quota or the file size limit
    case EACCES:
    case EPERM:
    case EROFS: return kPermissionDenied;
    case ENOTDIR: return kPathNotFound;
    case EIO: return kDeviceIo;
    case ENXIO:
    case ENODEV: return kDeviceUnavailable;
    default: return kPathFileAccess;
  }
}

}  // namespace tv
