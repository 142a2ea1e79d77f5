// The module's bitmaps as the host finds them. On Windows they are bitmap
// resources of the DLL, addressed by numeric id. On Linux the library carries
// them itself and exports this lookup, its stand-in for a resource section:
// the host finds it with dlsym on the loaded module.
#pragma once

#include "host/panel.h"

extern "C" {
// The BMP file (8 bits per pixel, uncompressed) of bitmap `id` and its size in
// bytes, or null when the module has no such bitmap.
MODULE_EXPORT const unsigned char* cockpit_find_bitmap(u32 id, u32* size);
// Every bitmap id the module carries, in rising order.
MODULE_EXPORT const u32* cockpit_bitmap_ids(u32* count);
}
