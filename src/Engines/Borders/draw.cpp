// Drawing a border design around a rectangle.
#include "borders.h"
