/* TalvenorOS_testing.h: seams through which tests reach what the platform
 * otherwise decides: allocation failure and the clock. Not for programs. */
#ifndef TALVENOR_OS_TESTING_H
#define TALVENOR_OS_TESTING_H

#include "TalvenorOS.h"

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

/* Fix the layer's clock at `now` (seconds since the epoch); NULL returns to
 * the real clock. */
TVTESTAPI void OS_TestSetClock(const struct timespec *now);

#ifdef __cplusplus
}
#endif

#endif
