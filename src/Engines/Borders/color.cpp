// The colours of a border object.
#include "borders.h"
