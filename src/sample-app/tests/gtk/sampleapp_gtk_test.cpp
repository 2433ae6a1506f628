// sample-app on the GTK backend, under the private Xvfb.
#include "../sample_checks.h"
