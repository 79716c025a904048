#include "support/PaintedInk.h"

#include <QImage>
#include <QVector>

#include <algorithm>

QRect paintedInk(const QImage &image, const QRect &area)
{
    const QRect r = area & image.rect();
    QVector<int> count(256, 0);
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            ++count[qGray(image.pixel(x, y))];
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
    QVector<bool> seen(r.width() * r.height(), false);
    auto dark = [&](int x, int y) { return qGray(image.pixel(x, y)) < 128; };
    QList<QRect> marks;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            if (seen[(y - r.top()) * r.width() + x - r.left()] || !dark(x, y))
                continue;
            QRect box;
            int pixels = 0;
            QVector<QPoint> todo{QPoint(x, y)};
            seen[(y - r.top()) * r.width() + x - r.left()] = true;
            while (!todo.isEmpty()) {
                const QPoint p = todo.takeLast();
                box |= QRect(p, QSize(1, 1));
                ++pixels;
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
