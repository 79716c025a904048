// What the spooler's tools print: lpq's queue state, lp's request id,
// lpstat's acceptance, and ipptool's XML answers: a job's state and the list
// of one's own jobs.
//
// Input: the bytes of one answer, read as the tools' output is read (text up
// to a first NUL byte). The same bytes are also a job's title in a list of
// jobs, written as ipptool writes it (only "&", "<" and ">" escaped): the job
// is read whatever bytes its title holds.
#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

#include "app/IppAnswer.h"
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
    const IppAnswer ipp(bytes);
    // Only a spooler's whole answer tells a state or lists jobs.
    if (!ipp.answered() && (PrintSpooler::jobStateOf(ipp) != PrintSpooler::JobState::Unknown ||
                            PrintSpooler::listsJobs(ipp)))
        __builtin_trap();
    // Every job listed by its number; a label's run only from a title of that one line.
    for (const PrintSpooler::Job &job : PrintSpooler::jobsOf(ipp)) {
        if (job.number <= 0)
            __builtin_trap();
        for (const QString &title : job.titles) {
            const PrintSpooler::Run run = PrintSpooler::labelRun(title);
            if (run.pid > 0 && (run.boot.isEmpty() || run.space == 0 || run.start == 0 ||
                                !title.startsWith(PrintSpooler::labelTitle(run, 1).chopped(1))))
                __builtin_trap();
        }
    }
    QByteArray title = bytes;
    title.replace('&', "&amp;").replace('<', "&lt;").replace('>', "&gt;");
    const IppAnswer list("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>Tests</key>"
                         "<array><dict><key>StatusCode</key><string>client-error-bad-request</string>"
                         "<key>ResponseAttributes</key><array><dict><key>attributes-charset</key><string>utf-8"
                         "</string></dict><dict><key>job-id</key><integer>7</integer><key>job-name</key><string>" +
                         title +
                         "</string><key>job-state</key><integer>4</integer><key>job-originating-user-name</key>"
                         "<string>root</string></dict></array></dict></array></dict></plist>\n");
    const QList<PrintSpooler::Job> jobs = PrintSpooler::jobsOf(list);
    if (!PrintSpooler::listsJobs(list) || jobs.size() != 1 || jobs.first().number != 7 || jobs.first().state != 4 ||
        jobs.first().user != QLatin1String("root") || jobs.first().titles.size() != 1)
        __builtin_trap();
    PrintSpooler::jobNumber(answer);
    return 0;
}
