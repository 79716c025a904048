/*
 * Two legibility measures on rendered pictures. Each takes the commonest grey as the background
 * and, as the mark, the grey farthest from it that covers at least four pixels. textContrast
 * returns a grey-level difference. stateContrast compares two renderings pixel by pixel, counts
 * the background only inside the box bounding their differences, and returns a luminance ratio.
 */
#include "support/TextContrast.h"

#include <QImage>
#include <QVector>

#include <algorithm>
#include <cmath>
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

double stateContrast(const QImage &on, const QImage &off)
{
    QVector<int> changed(256, 0), around(256, 0);
    QRect area;
    for (int y = 0; y < on.height(); ++y)
        for (int x = 0; x < on.width(); ++x)
            if (on.pixel(x, y) != off.pixel(x, y)) {
                area |= QRect(x, y, 1, 1);
                ++changed[qGray(on.pixel(x, y))];
            }
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            ++around[qGray(on.pixel(x, y))];
    const auto light = [](int g) {
        const double s = g / 255.0;
        // Relative luminance plus 0.05: white gives 1.05 and black 0.05, and their ratio of 21 is
        // full contrast.
        return (s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4)) + 0.05;
    };
    const double box = light(int(std::max_element(around.begin(), around.end()) - around.begin()));
    // When no pixel differs, nothing is counted in changed and the result stays 1.
    double best = 1.0;
    for (int g = 0; g < 256; ++g)
        if (changed[g] >= 4)
            best = std::max({best, light(g) / box, box / light(g)});
    return best;
}
