/*
 * Draws a small set of skin pictures in memory and writes them out as PNG files and one animated
 * GIF. write() paints each button on its own flat colour and passes the loading frames to the GIF
 * writer. That writer builds one palette for all frames, turns each pixel into a palette index and
 * emits the indexes as plain one-byte codes, so the image data is not compressed. The colour
 * functions serve both the drawing and callers that compare pixels.
 */
#include "tools/screens/SampleSkin.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QList>
#include <QPainter>
#include <QtMath>
#include <climits>
#include <cmath>
#include <functional>

namespace sampleskin {
namespace {

QImage buttonPicture(const QColor& background, const std::function<void(QPainter&)>& glyph)
{
    QImage image(20, 20, QImage::Format_ARGB32);
    image.fill(background);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(40, 40, 40), 2));
    glyph(p);
    return image;
}

bool save(const QImage& image, const QString& path)
{
    // QImage does not create missing folders when it saves.
    QDir().mkpath(QFileInfo(path).absolutePath());
    return image.save(path, "PNG");
}

QList<QImage> loadingFrames()
{
    QList<QImage> frames;
    constexpr int kDots = 8;
    for (int frame = 0; frame < kDots; ++frame) {
        QImage image(124, 124, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter p(&image);
        // Hard edges keep the frames to the dots' own shades plus transparent, which fits the GIF
        // palette; smoothed edges would add many blended colours.
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(Qt::NoPen);
        for (int dot = 0; dot < kDots; ++dot) {
            // The quarter turn taken off puts dot 0 at the top, at (62, 22). Since y grows
            // downwards, the dots go clockwise, with dot 2 at the right, at (102, 62).
            const double angle = 2 * M_PI * dot / kDots - M_PI / 2;
            const QPointF centre(62 + 40 * std::cos(angle), 62 + 40 * std::sin(angle));
            // The lit dot runs round; the others fade behind it.
            const int age = (dot - frame + kDots) % kDots;
            QColor c = loadingDotColour();
            c = c.lighter(100 + age * 25);
            p.setBrush(c);
            p.drawEllipse(centre, 10, 10);
        }
        frames.append(image);
    }
    return frames;
}

// GIF writing. Colour codes are 7 bits wide, so every LZW code of a frame fits one byte as long
// as the code table is cleared before it grows to 256 entries.
constexpr int kCodeSize = 7;
constexpr int kClear = 1 << kCodeSize;
constexpr int kEnd = kClear + 1;
constexpr int kPaletteSize = 128;

// GIF stores 16-bit numbers low byte first: 300 becomes 0x2c, 0x01.
void putWord(QByteArray& out, int value)
{
    out.append(char(value & 0xff));
    out.append(char((value >> 8) & 0xff));
}

// Colours are taken in the order they are met. Once the table is full, further ones are left out
// and nearest() maps them to an entry that is there.
QList<QRgb> buildPalette(const QList<QImage>& frames)
{
    QList<QRgb> palette{qRgb(255, 255, 255)}; // index 0: transparent
    for (const QImage& frame : frames) {
        for (int y = 0; y < frame.height(); ++y) {
            for (int x = 0; x < frame.width(); ++x) {
                const QRgb px = frame.pixel(x, y);
                if (qAlpha(px) < 128)
                    continue;
                const QRgb opaque = qRgb(qRed(px), qGreen(px), qBlue(px));
                if (!palette.contains(opaque) && palette.size() < kPaletteSize)
                    palette.append(opaque);
            }
        }
    }
    // The file header promises 128 entries, so a shorter table would make a reader take image data
    // for colours.
    while (palette.size() < kPaletteSize)
        palette.append(qRgb(0, 0, 0));
    return palette;
}

int nearest(const QList<QRgb>& palette, QRgb px)
{
    // The same alpha limit as in buildPalette, so a pixel is either transparent in both or a
    // colour in both.
    if (qAlpha(px) < 128)
        return 0;
    int best = 1;
    int bestDistance = INT_MAX;
    // Starts at 1 so that an opaque pixel never gets the transparent index. On equal distances the
    // lower index wins.
    for (int i = 1; i < palette.size(); ++i) {
        const int dr = qRed(px) - qRed(palette[i]);
        const int dg = qGreen(px) - qGreen(palette[i]);
        const int db = qBlue(px) - qBlue(palette[i]);
        const int d = dr * dr + dg * dg + db * db;
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}

} // namespace

QColor minimiseColour()
{
    return QColor(200, 200, 200);
}
QColor maximiseColour()
{
    return QColor(120, 170, 240);
}
QColor normalColour()
{
    return QColor(130, 210, 130);
}
QColor closeColour()
{
    return QColor(235, 110, 100);
}
QColor loadingDotColour()
{
    return QColor(40, 90, 160);
}

QColor skinColour(int role)
{
    switch (role) {
    case 3:
        return QColor(138, 138, 138); // border
    case 5:
        return QColor(30, 30, 30); // title text
    case 9:
        return QColor(223, 233, 245); // dialog caption, top
    case 10:
        return QColor(185, 205, 229); // dialog caption, bottom
    case 21:
        return QColor(244, 244, 244); // dialog body
    default:
        return QColor();
    }
}

bool writeAnimatedGif(const QString& path, const QList<QImage>& frames, int delayCentiseconds)
{
    if (frames.isEmpty())
        return false;
    const QSize size = frames.first().size();
    const QList<QRgb> palette = buildPalette(frames);

    QByteArray out("GIF89a");
    putWord(out, size.width());
    putWord(out, size.height());
    // This works out as 0xe6: the top bit announces a global table, and each size field holds 6,
    // which stands for 2^(6+1) = 128 colours.
    out.append(char(0x80 | ((kCodeSize - 1) << 4) | (kCodeSize - 1))); // global table of 128
    out.append(char(0));                                               // background index
    out.append(char(0));                                               // aspect
    for (QRgb c : palette) {
        out.append(char(qRed(c)));
        out.append(char(qGreen(c)));
        out.append(char(qBlue(c)));
    }
    // Loop for ever.
    out.append("\x21\xff\x0bNETSCAPE2.0\x03\x01\x00\x00\x00", 19);

    for (const QImage& source : frames) {
        const QImage frame = source.convertToFormat(QImage::Format_ARGB32);
        // Graphics control: restore to background, transparent index 0.
        out.append("\x21\xf9\x04", 3);
        out.append(char((2 << 2) | 1));
        putWord(out, delayCentiseconds);
        out.append(char(0));
        out.append(char(0));
        // Image descriptor.
        out.append(char(0x2c));
        putWord(out, 0);
        putWord(out, 0);
        putWord(out, size.width());
        putWord(out, size.height());
        out.append(char(0));
        out.append(char(kCodeSize));

        QByteArray codes;
        int sinceClear = 0;
        codes.append(char(kClear));
        for (int y = 0; y < size.height(); ++y) {
            for (int x = 0; x < size.width(); ++x) {
                // A reader adds at most one table entry per colour code, starting at 130. A
                // hundred codes therefore stay well below 256, where codes would widen to nine
                // bits and no longer match these bytes.
                if (sinceClear == 100) {
                    codes.append(char(kClear));
                    sinceClear = 0;
                }
                codes.append(char(nearest(palette, frame.pixel(x, y))));
                ++sinceClear;
            }
        }
        codes.append(char(kEnd));
        // GIF data goes in blocks led by a length byte, hence at most 255 bytes each. A 124 by 124
        // frame has 15376 pixels, 154 clear codes and one end code, 15531 in all, which makes 60
        // full blocks and one of 231. The zero byte after the loop ends the list.
        for (int i = 0; i < codes.size(); i += 255) {
            const QByteArray block = codes.mid(i, 255);
            out.append(char(block.size()));
            out.append(block);
        }
        out.append(char(0));
    }
    out.append(char(0x3b));

    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    return file.write(out) == out.size();
}

bool write(const QString& skinDir)
{
    // A failed file does not stop the rest from being written; it only makes the final result
    // false.
    bool ok = true;
    ok &= save(buttonPicture(minimiseColour(), [](QPainter& p) { p.drawLine(5, 14, 15, 14); }),
               skinDir + "/buttons/sys_min.png");
    ok &= save(buttonPicture(maximiseColour(), [](QPainter& p) { p.drawRect(5, 5, 10, 10); }),
               skinDir + "/buttons/sys_max.png");
    ok &= save(buttonPicture(normalColour(),
                             [](QPainter& p) {
                                 p.drawRect(7, 4, 8, 8);
                                 p.drawRect(4, 8, 8, 8);
                             }),
               skinDir + "/buttons/sys_normal.png");
    ok &= save(buttonPicture(closeColour(),
                             [](QPainter& p) {
                                 p.drawLine(5, 5, 15, 15);
                                 p.drawLine(15, 5, 5, 15);
                             }),
               skinDir + "/buttons/sys_cls.png");
    // Eight frames of ten hundredths of a second make one turn last 0.8 seconds.
    ok &= writeAnimatedGif(skinDir + "/image/loading_124_124.gif", loadingFrames(), 10);
    return ok;
}

} // namespace sampleskin
