#pragma once
// Picture files of the image library, the format chosen by the file name's extension (compared
// in upper case, dot included). Every picture the library writes or reads goes through these.

#include "platform/core/String.h"

class TBitmap;

// .BMP, .JPG/.JPEG (quality 1 .. 100, 90 when negative), .PNG (quality is the compression level
// 0 .. 9, 0 when below 1), .TIF/.TIFF, .GIF; any other extension writes BMP data under the given
// name. Errors of the encoders and of writing pass through as their exceptions.
void SaveBitmapByExtension(const String& fileName, TBitmap* bitmap, int quality);

// Reads .JPG/.JPEG, .BMP, .PNG (transparency flattened) and .TIF/.TIFF into the bitmap and
// returns true when it holds a picture afterwards. Any other extension (GIF included) returns
// false and leaves the bitmap alone. A missing file raises Exception; decoder errors pass through.
bool LoadBitmapByExtension(const String& fileName, TBitmap* bitmap);
