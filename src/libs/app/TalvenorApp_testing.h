/* TalvenorApp_testing.h: seams through which tests answer what a user
 * would. Not for programs. */
#ifndef TALVENOR_APP_TESTING_H
#define TALVENOR_APP_TESTING_H

#include "TalvenorApp.h"

/* Answers every alert in place of the user: the function gets the alert's
 * type, its message (unformatted) and its button labels and answers the
 * button chosen (1 the default, 0 the cancel button, 2 and on the others).
 * NULL returns to the plain answer 0. */
typedef int32_t (*TV_TestAlertFunc)(int32_t type, const char *message, const char *buttons, void *data);
TVAPPAPI void TV_TestSetAlertAnswer(TV_TestAlertFunc answer, void *data);

#endif
