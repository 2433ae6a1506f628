/* TalvenorApp_testing.h: seams through which tests see what the framework
 * otherwise hands to parts that do not exist yet. Not for programs. */
#ifndef TALVENOR_APP_TESTING_H
#define TALVENOR_APP_TESTING_H

#include "TalvenorApp.h"

/* TV_CheckFileNotify reports a changed file to the application as the
 * message APPMSG_FILENOTIFY through the event loop's queue. Until that queue
 * exists, each report goes to this receiver instead (none: dropped). */
typedef void (*TV_FileNotifyReceiver)(apphandle app, struct FileWatch *watch);
TVAPPAPI void TV_TestSetFileNotifyReceiver(TV_FileNotifyReceiver receiver);

#endif
