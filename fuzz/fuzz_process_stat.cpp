// A process's /proc stat text, read to find another session's terminal: its
// command is whatever the process named itself.
#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

#include "axis/LineDevice.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    int session = 0;
    dev_t terminal = 0;
    QString command;
    LineDevice::processStat(QByteArray(reinterpret_cast<const char *>(data), int(size)), &session, &terminal,
                            &command);
    return 0;
}
