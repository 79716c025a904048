#include "support/TextContrast.h"

#include <QImage>
#include <QVector>

#include <algorithm>
#include <cstdlib>

int textContrast(const QImage &image, const QRect &area)
{
    QVector<int> count(256, 0);
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            ++count[qGray(image.pixel(x, y))];
    const int ground = int(std::max_element(count.begin(), count.end()) - count.begin());
    int best = 0;
    for (int g = 0; g < 256; ++g)
        if (count[g] >= 4)
            best = std::max(best, std::abs(g - ground));
    return best;
}
