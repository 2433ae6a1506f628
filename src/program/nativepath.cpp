// Portable paths: stored paths written on other systems, turned into the
// host's form.
#include "vellumet_internal.h"

// Every path is taken as native until the other notations are read.
// STAND-IN: portable paths
char *VLM_MakeNativeFile(char *path, uint16_t * /*form*/) { return path; }
