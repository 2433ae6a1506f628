/* TalvenorApp_base.h: what every header of the application framework
 * needs: the operating-system layer's types, the export macros and the
 * application handle. Include TalvenorApp.h rather than this file. */
#ifndef TALVENOR_APP_BASE_H
#define TALVENOR_APP_BASE_H

#include "TalvenorOS.h"

#define TVAPPAPI TVOS_EXTERN __attribute__((visibility("default")))
#define TVAPPAPIV TVAPPAPI
#define TVAPPAPIS TVAPPAPI
#define TVAPPPARAM
#define TVAPPPARAMVOID void

struct AppRecord;
typedef struct AppRecord *apphandle;

#endif
