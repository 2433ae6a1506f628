// sample-app without a display.
#include "sample_checks.h"
