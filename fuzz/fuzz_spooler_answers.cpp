// What the spooler's tools print: lpq's queue state, lp's request id,
// lpstat's acceptance, and ipptool's job state and list of own jobs.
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
    PrintSpooler::jobStateOf(answer);
    // Only jobs of the very title asked, by a job number.
    for (const int job : PrintSpooler::jobsTitled(answer, QStringLiteral("label 4242-1")))
        if (job <= 0 || !answer.contains(QString::number(job) + QStringLiteral(",label 4242-1")))
            __builtin_trap();
    PrintSpooler::jobNumber(answer);
    return 0;
}
