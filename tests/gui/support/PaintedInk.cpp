/*
 * Measures rendered pictures and turns a label printer's byte stream into a picture. paintedInk
 * and inkMarks both clip the asked area to the image and read each pixel's grey with qGray. The
 * first takes the commonest grey as background and bounds whatever lies far from it. The second
 * flood-fills dark regions into separate boxes. labelPrinterDots walks the data command by
 * command, painting one row per dot line into a white canvas sized for the most rows the data can
 * hold, then crops it to the widest line and the rows used.
 */
#include "support/PaintedInk.h"

#include <QByteArray>
#include <QImage>
#include <QVector>

#include <algorithm>

QRect paintedInk(const QImage &image, const QRect &area)
{
    // Clipped first, so an area reaching past the picture reads only its pixels; an area wholly
    // outside gives an empty rectangle.
    const QRect r = area & image.rect();
    QVector<int> count(256, 0);
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            ++count[qGray(image.pixel(x, y))];
    // max_element returns the first maximum, so on a tie the darker grey is taken as the
    // background.
    const int background = int(std::max_element(count.begin(), count.end()) - count.begin());
    QRect ink;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (std::abs(qGray(image.pixel(x, y)) - background) >= 96)
                ink |= QRect(x, y, 1, 1);
    return ink;
}

QList<QRect> inkMarks(const QImage &image, const QRect &area)
{
    const QRect r = area & image.rect();
    // One flag per pixel of the clipped area, indexed row by row from its top-left corner.
    QVector<bool> seen(r.width() * r.height(), false);
    auto dark = [&](int x, int y) { return qGray(image.pixel(x, y)) < 128; };
    QList<QRect> marks;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            if (seen[(y - r.top()) * r.width() + x - r.left()] || !dark(x, y))
                continue;
            QRect box;
            int pixels = 0;
            // An explicit stack instead of recursion; each pixel is flagged when pushed, so none
            // is pushed twice.
            QVector<QPoint> todo{QPoint(x, y)};
            seen[(y - r.top()) * r.width() + x - r.left()] = true;
            while (!todo.isEmpty()) {
                const QPoint p = todo.takeLast();
                box |= QRect(p, QSize(1, 1));
                ++pixels;
                // All eight neighbours, so pixels touching only at a corner join one mark.
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const QPoint n(p.x() + dx, p.y() + dy);
                        if (!r.contains(n))
                            continue;
                        const int i = (n.y() - r.top()) * r.width() + n.x() - r.left();
                        if (!seen[i] && dark(n.x(), n.y())) {
                            seen[i] = true;
                            todo << n;
                        }
                    }
            }
            if (pixels >= 3)
                marks << box;
        }
    return marks;
}

QImage labelPrinterDots(const QByteArray &data)
{
    // An upper bound on height: one row per SYN or ETB line and up to 255 per ESC f, whose count
    // byte holds at most 255; the width has room for 255 skipped bytes plus 255 line bytes of 8
    // dots.
    QImage dots(8 * 510, data.count('\x16') + data.count('\x17') + 255 * data.count("\x1b" "f"), QImage::Format_Grayscale8);
    dots.fill(255);
    int y = 0, width = 0, skipped = 0, bytes = 0;
    // Reads past the end give 0, so a command cut off at the end reads its missing arguments as
    // zero.
    auto at = [&](int i) { return i < data.size() ? uchar(data[i]) : 0; };
    for (int i = 0; i < data.size(); ++y) {
        const uchar c = at(i), command = at(i + 1);
        if (c == 0x1b) {  // a command, its arguments, no line
            skipped = command == 'B' ? at(i + 2) : skipped;
            bytes = command == 'D' ? at(i + 2) : bytes;
            // The loop's ++y adds one back, so an ESC command advances no row, and ESC f 1 n
            // advances n rows: for n = 3, the -1 becomes +2, then +1 makes three.
            y += (command == 'f' ? at(i + 3) : 0) - 1;
            // Bytes consumed: one for ESC ESC (the second ESC starts the next command), three for
            // ESC B n and ESC D n, four for ESC L, ESC Q and ESC f, two for any other ESC command.
            i += command == 0x1b ? 1 : command == 'B' || command == 'D' ? 3 : QByteArray("LQf").contains(char(command)) ? 4 : 2;
            continue;
        }
        if (c != 0x16 && c != 0x17)
            return QImage();
        // A line must fill exactly from the skipped bytes to skipped plus bytes-per-line: after
        // ESC B 2 and ESC D 3 it covers dots 16 to 39.
        int x = 8 * skipped, end = 8 * (skipped + bytes);
        for (++i; x < end && i < data.size(); ++i) {
            // An ETB byte 0x83 paints four black dots; 0x05 leaves six white ones.
            const int run = c == 0x16 ? 8 : (at(i) & 0x7f) + 1;  // a byte of dots, or a run of one
            for (int dot = 0; dot < run; ++dot, ++x)
                if (c == 0x16 ? at(i) >> (7 - dot) & 1 : at(i) >> 7)
                    dots.setPixel(x, y, 0);
        }
        // The data ran out before the line's end, or the last run went past it.
        if (x != end)
            return QImage();
        width = std::max(width, x);
    }
    return dots.copy(0, 0, width, y);
}
