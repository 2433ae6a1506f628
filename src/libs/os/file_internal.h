// Shared by the file and preference sources: writing a whole file so that a
// failure never costs the file that was there before.
#ifndef TALVENOR_OS_FILE_INTERNAL_H
#define TALVENOR_OS_FILE_INTERNAL_H

#include <cstddef>

namespace talvenor::os::file {

// Makes `data` the whole content of the file at `path`. The bytes go to a new
// file beside it, which takes the path only once every byte is written and
// on the disk, so a failure at any step, or a power cut, leaves the old file
// as it was. A file that holds these bytes already is left as it is. False
// on any failure, and for a path longer than an open file's path copy.
bool replaceFile(const char *path, const void *data, size_t size);

}  // namespace talvenor::os::file

#endif
