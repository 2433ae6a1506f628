/* TalvenorOS_testing.h: seams through which tests reach what the platform
 * otherwise decides: allocation failure, the clock and the file calls. Not
 * for programs. */
#ifndef TALVENOR_OS_TESTING_H
#define TALVENOR_OS_TESTING_H

#include "TalvenorOS.h"

#include <sys/types.h>
#include <time.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Let `count` more allocations of the layer succeed, then fail every one
 * until called again; a negative count lets every allocation succeed. */
TVTESTAPI void OS_TestFailAllocationsAfter(int32_t count);

/* How many allocations and resizes the layer was asked for since it started,
 * failed ones included: a test that fails each of a call's allocations in
 * turn learns from it how many there are. */
TVTESTAPI uint32_t OS_TestAllocationCount(void);

/* How many times the layer has started the writing of a new file's data
 * to the disk ahead of its flush, since it started. */
TVTESTAPI uint32_t OS_TestWritebackCount(void);

/* Fix the layer's clock at `now` (seconds since the epoch); NULL returns to
 * the real clock. */
TVTESTAPI void OS_TestSetClock(const struct timespec *now);

/* The platform calls through which the layer writes files and replaces one
 * file by another: a test puts its own in front to see their order or to
 * make one fail. openFolder answers a descriptor of a folder, to be synced. */
struct OSTestFileCalls {
  ssize_t (*write)(int fd, const void *data, size_t size);
  int (*fsync)(int fd);
  int (*rename)(const char *from, const char *to);
  int (*openFolder)(const char *path);
};

/* Use the calls given (a NULL entry keeps the platform's); NULL returns to
 * the platform's calls. */
TVTESTAPI void OS_TestSetFileCalls(const struct OSTestFileCalls *calls);

#ifdef __cplusplus
}
#endif

#endif
