#pragma once
// Conversions between the platform's value types and Qt's, used by every peer and service.

#include "platform/core/String.h"
#include "platform/core/Types.h"

#include <QColor>
#include <QPoint>
#include <QRect>
#include <QString>

inline QString ToQString(const String& text)
{
    return QString::fromStdWString(text);
}

inline String FromQString(const QString& text)
{
    return text.toStdWString();
}

// TColor is 0x00BBGGRR; system colours (clDefault, clNone) have no QColor and give an invalid one.
inline QColor ToQColor(TColor color)
{
    if (color > 0xFFFFFF)
        return QColor();
    return QColor(GetRValue(color), GetGValue(color), GetBValue(color));
}

inline TColor FromQColor(const QColor& color)
{
    return RGB(static_cast<uint8_t>(color.red()), static_cast<uint8_t>(color.green()),
               static_cast<uint8_t>(color.blue()));
}

inline QRect ToQRect(const TRect& r)
{
    return QRect(r.Left, r.Top, r.Width(), r.Height());
}

inline QPoint ToQPoint(const TPoint& p)
{
    return QPoint(p.x, p.y);
}
