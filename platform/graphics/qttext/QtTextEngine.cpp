// The text engine on QtGui: QPainter draws on a QImage that wraps the caller's pixels (B,G,R
// bytes or 0xXXRRGGBB words). Without a QGuiApplication (tests, tools) one is created on first
// use on the "offscreen" platform, since QPainter cannot draw text without one. Fonts: the
// font's name, DejaVu Sans when it is installed by default.

#include "platform/graphics/TextEngine.h"

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstdlib>

namespace
{
bool EnsureGuiApplication()
{
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return true;
    if (QCoreApplication::instance())
        return false;
    static int argc = 3;
    static char arg0[] = "vendrix", arg1[] = "-platform", arg2[] = "offscreen";
    static char* argv[] = {arg0, arg1, arg2, nullptr};
    // Lives as long as the process: Qt objects may outlive any scope we could give it.
    new QGuiApplication(argc, argv);
    return true;
}

QFont ToQFont(const TTextEngineFont& font)
{
    QFont q(QString::fromWCharArray(font.Name));
    const int height = font.Height;
    q.setPixelSize(std::max(1, std::abs(height)));
    if (height > 0)
    {
        // A positive height counts the whole cell, internal leading included.
        const QFontMetrics metrics(q);
        if (metrics.height() > 0)
            q.setPixelSize(std::max(1, height * height / metrics.height()));
    }
    q.setBold(font.Bold);
    q.setItalic(font.Italic);
    q.setUnderline(font.Underline);
    q.setStrikeOut(font.StrikeOut);
    return q;
}

QColor ToQColor(uint32_t rgb)
{
    return QColor(int(rgb >> 16 & 0xFF), int(rgb >> 8 & 0xFF), int(rgb & 0xFF));
}

bool Measure(const TTextEngineFont& font, const wchar_t* text, size_t length, int& width,
             int& height)
{
    if (!EnsureGuiApplication())
        return false;
    const QFontMetrics metrics(ToQFont(font));
    width = metrics.horizontalAdvance(QString::fromWCharArray(text, qsizetype(length)));
    height = metrics.height();
    return true;
}

bool Draw(const TTextEngineSurface& surface, const TTextEngineFont& font, int x, int y,
          const wchar_t* text, size_t length, uint32_t textColour, bool fillBox, uint32_t boxColour)
{
    if (!EnsureGuiApplication())
        return false;
    const QFont qfont = ToQFont(font);
    const QString q = QString::fromWCharArray(text, qsizetype(length));
    QImage image(surface.Bits, surface.Width, surface.Height, surface.BytesPerLine,
                 surface.Words ? QImage::Format_RGB32 : QImage::Format_BGR888);
    QPainter painter(&image);
    painter.setFont(qfont);
    const QFontMetrics metrics(qfont);
    if (fillBox)
        painter.fillRect(x, y, metrics.horizontalAdvance(q), metrics.height(), ToQColor(boxColour));
    painter.setPen(ToQColor(textColour));
    painter.drawText(x, y + metrics.ascent(), q);
    return true;
}

constexpr TTextEngine Engine{Measure, Draw};
} // namespace

extern "C" __attribute__((visibility("default"))) const TTextEngine* VxTextEngine()
{
    return &Engine;
}
