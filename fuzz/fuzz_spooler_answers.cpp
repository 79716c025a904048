// What the spooler's tools print: lpq's queue state (readiness, whether the
// label's job is still listed), lp's request id and lpstat's acceptance.
//
// Input: the bytes of one answer, read as the tools' output is read (text up
// to a first NUL byte).
#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

#include "app/PrintSpooler.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    const int nul = bytes.indexOf('\0');
    if (nul >= 0)
        bytes.truncate(nul);
    const QString answer = QString::fromLocal8Bit(bytes);
    PrintSpooler::isReady(answer);
    PrintSpooler::isAccepting(answer, QStringLiteral("LabelWriter"));
    const QString id = PrintSpooler::requestId(answer);
    const int number = PrintSpooler::jobNumber(id);
    // An id is found only with its job number.
    if (id.isEmpty() != (number == 0))
        __builtin_trap();
    PrintSpooler::isJobGone(answer, number > 0 ? number : 17);
    PrintSpooler::jobNumber(answer);
    return 0;
}
