/*
 * Maps BaudRateType values to bits per second and back through one table indexed by enum value,
 * and gives the plain port's waitForInput, which only sleeps.
 */
#include "axis/AbstractSerialPort.h"

#include <unistd.h>

namespace {
// Entry i is the rate of enum value i (index 12: 9600), so the order must follow BaudRateType.
const uint kRates[] = {50,    75,    110,   134,   150,    200,    300,   600,
                       1200,  1800,  2400,  4800,  9600,   14400,  19200, 38400,
                       56000, 57600, 76800, 115200, 128000, 256000};
const int kRateCount = int(sizeof(kRates) / sizeof(kRates[0]));
}

uint baudRateValue(BaudRateType rate)
{
    const int i = int(rate);
    // Negative values or 22 and above give 0.
    return i >= 0 && i < kRateCount ? kRates[i] : 0;
}

bool baudRateFromValue(uint bitsPerSecond, BaudRateType *rate)
{
    for (int i = 0; i < kRateCount; ++i) {
        if (kRates[i] == bitsPerSecond) {
            *rate = BaudRateType(i);
            return true;
        }
    }
    return false;
}

// A zero wait sleeps 200 microseconds, so a caller looping on it does not spin.
void AbstractSerialPort::waitForInput(unsigned long microseconds)
{
    // A port that cannot wait for input looks again soon.
    ::usleep(useconds_t(microseconds ? microseconds : 200));
}
