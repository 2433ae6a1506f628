/* TalvenorApp_testing.h: seams through which tests see what the framework
 * otherwise hands to parts that do not exist yet. Not for programs. */
#ifndef TALVENOR_APP_TESTING_H
#define TALVENOR_APP_TESTING_H

#include "TalvenorApp.h"

#endif
