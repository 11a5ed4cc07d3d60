#pragma once
// KvUtil picture and resource utilities: loading and saving a bitmap by the file's extension,
// the rectangle a picture occupies in an image control, and writing a numbered data resource
// of the program to a file.

#include "platform/core/String.h"
#include "platform/core/Types.h"

#include <cstdint>
#include <memory>
#include <string_view>

class TBitmap;
class TImage;

// A new 24-bit bitmap owned by the caller, or null when the file is missing or cannot be
// read: ".BMP" is read as BMP, ".PNG" as PNG with its transparency flattened away, every
// other extension as JPEG.
std::unique_ptr<TBitmap> LoadPictureToBitmap(const String& fileName);
// Writes the bitmap by the upper-cased extension: ".BMP"; ".PNG" with quality (0..9) as the
// compression level when >= 0, else 7; ".JPG"/".JPEG" with quality (1..100) when >= 0, else 90.
// False for a null bitmap, any other extension (nothing written) or a failed write.
bool SaveBitmapToPictureFile(const TBitmap* bitmap, const String& fileName, int quality);

// The rectangle of a w x h picture scaled into a cw x ch control with its aspect ratio kept
// and centred (integer divisions); (0, 0, 0, 0) when w or h is below 1.
TRect FitPictureRect(int w, int h, int cw, int ch);

// The rectangle in which the image control shows its picture scaled to fit (FitPictureRect with
// the control's width and height), in control coordinates; (0, 0, 0, 0) for a null control.
// A picture whose graphic is missing or empty is measured in its bitmap form.
TRect GetPictureRectInImage(TImage* image);

// The program's numbered data resources. The program holds none of its own; a module that
// carries data adds it under an identifier before it is asked for.
void RegisterDataResource(uint16_t id, std::string_view bytes);
// Writes the bytes of data resource id to the file (created or replaced); false when there is
// no such resource or the file cannot be written, and then no file is created.
bool WriteResourceToFile(uint16_t id, const String& fileName);
// WriteResourceToFile into a new temporary file "KvData_P..." + extension; its name, or "".
String WriteDataResourceToTempFile(uint16_t id, const String& extension);
