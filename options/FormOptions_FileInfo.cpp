// The picture file's date and size texts of the status bars.

#include "options/FormOptions.h"
#include "platform/core/SysUtils.h"

#include <cstdint>

bool TFormOptions::FormatFileSize(const String& path, String& date, String& size)
{
    TDateTime age = 0.0;
    const int64_t bytes = FileSize(path);
    if (bytes < 0 || !FileAge(path, age))
        return false;
    date = DateTimeToStr(age);
    // Sizes are 64-bit; the precision keeps the MB text of any size in fixed notation.
    if (bytes > 1048576)
        size = FloatToStrF(double(bytes) / 1048576.0, ffFixed, 15, 1) + L" MB";
    else if (bytes >= 1025)
        size = FloatToStrF(double(bytes) / 1024.0, ffFixed, 15, 1) + L" KB";
    else
        size = FloatToStrF(double(bytes), ffFixed, 15, 0) + L" Byte";
    return true;
}
