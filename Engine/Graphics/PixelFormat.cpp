/*
 * Holds the display format flag, which starts out as 5-6-5.
 */
#include "Engine/Graphics/PixelFormat.h"

int Is555 = 0;
