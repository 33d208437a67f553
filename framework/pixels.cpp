// Pixel access. The accessors themselves come with the pixel-access work.
#include "framework/PixelAccess.h"

void InstallPixelAccessors(bool) {}
