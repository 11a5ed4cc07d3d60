// Text on a TCanvas through QtGui: QPainter draws on a QImage that wraps the bitmap's own buffer
// (pf24bit as B,G,R bytes, pf32bit as 0xXXRRGGBB words); pf8bit and pf1bit bitmaps are drawn on
// a 24-bit copy whose changed pixels go back through the palette. Without a QGuiApplication
// (tests, tools) one is created on first use on the "offscreen" platform, since QPainter cannot
// draw text without one. Fonts: the font's name, DejaVu Sans when it is installed by default.

#include "platform/graphics/Graphics.h"

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstdlib>

#if defined(__SANITIZE_ADDRESS__)
// Fontconfig keeps its caches until exit, and the text engine's application object lives as
// long as the process; neither is ours to free.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}
#endif

namespace
{
void EnsureGuiApplication()
{
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return;
    if (QCoreApplication::instance())
        throw EInvalidOperation(L"Text drawing needs a GUI application object");
    static int argc = 3;
    static char arg0[] = "vendrix", arg1[] = "-platform", arg2[] = "offscreen";
    static char* argv[] = {arg0, arg1, arg2, nullptr};
    // Lives as long as the process: Qt objects may outlive any scope we could give it.
    new QGuiApplication(argc, argv);
}

QFont ToQFont(const TFont& font)
{
    EnsureGuiApplication();
    QFont q(QString::fromStdWString(font.Name));
    const int height = font.Height();
    q.setPixelSize(std::max(1, std::abs(height)));
    if (height > 0)
    {
        // A positive height counts the whole cell, internal leading included.
        const QFontMetrics metrics(q);
        if (metrics.height() > 0)
            q.setPixelSize(std::max(1, height * height / metrics.height()));
    }
    q.setBold(font.Style.Contains(fsBold));
    q.setItalic(font.Style.Contains(fsItalic));
    q.setUnderline(font.Style.Contains(fsUnderline));
    q.setStrikeOut(font.Style.Contains(fsStrikeOut));
    return q;
}

QColor ToQColor(TColor c)
{
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

void DrawText(QImage& image, const TCanvas& canvas, int x, int y, const QString& text,
              const QFont& font)
{
    QPainter painter(&image);
    painter.setFont(font);
    const QFontMetrics metrics(font);
    if (canvas.Brush.Style == bsSolid)
        painter.fillRect(x, y, metrics.horizontalAdvance(text), metrics.height(),
                         ToQColor(canvas.Brush.Color));
    painter.setPen(ToQColor(canvas.Font.Color));
    painter.drawText(x, y + metrics.ascent(), text);
}
} // namespace

void TCanvas::TextOut(int x, int y, const String& text)
{
    const QFont font = ToQFont(Font);
    const QString q = QString::fromStdWString(text);
    TBitmap& bitmap = bitmap_;
    if (!bitmap.Empty())
    {
        const int format = bitmap.PixelFormat();
        if (format == pf24bit || format == pf32bit)
        {
            QImage image(bitmap.ScanLine(0), bitmap.Width(), bitmap.Height(), bitmap.BytesPerLine(),
                         format == pf24bit ? QImage::Format_BGR888 : QImage::Format_RGB32);
            DrawText(image, *this, x, y, q, font);
        }
        else
        {
            QImage image(bitmap.Width(), bitmap.Height(), QImage::Format_RGB32);
            for (int py = 0; py < bitmap.Height(); ++py)
                for (int px = 0; px < bitmap.Width(); ++px)
                    image.setPixel(px, py, ToQColor(bitmap.PixelColor(px, py)).rgb());
            const QImage before = image.copy();
            DrawText(image, *this, x, y, q, font);
            for (int py = 0; py < bitmap.Height(); ++py)
                for (int px = 0; px < bitmap.Width(); ++px)
                    if (image.pixel(px, py) != before.pixel(px, py))
                    {
                        const QRgb c = image.pixel(px, py);
                        bitmap.SetPixelColor(
                            px, py, RGB(uint8_t(qRed(c)), uint8_t(qGreen(c)), uint8_t(qBlue(c))));
                    }
        }
        bitmap.Modified();
    }
    penPos_ = {x + TextWidth(text), y};
}

int TCanvas::TextWidth(const String& text) const
{
    return TextExtent(text).x;
}

int TCanvas::TextHeight(const String& text) const
{
    return TextExtent(text).y;
}

TPoint TCanvas::TextExtent(const String& text) const
{
    const QFontMetrics metrics(ToQFont(Font));
    return {metrics.horizontalAdvance(QString::fromStdWString(text)), metrics.height()};
}
