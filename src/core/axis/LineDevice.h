#pragma once

#include <QByteArray>
#include <QString>

#include <sys/types.h>

struct stat;

// The device a serial line's name leads to, as a lost line compares it before
// taking the name up again: a pseudo-terminal by its number and the links
// that led to it (a number freed is the next terminal's), a USB adapter by its
// serial number or, without one, the USB port it sits in, a fixed port by its
// device number. Also tells a terminal no line may take at all.
struct LineDevice
{
    enum Kind { Unknown, PseudoTerminal, UsbAdapter, FixedPort };
    Kind kind = Unknown;
    QString id;   // what two looks compare
    QString text; // what the log says of it

    // What `name` leads to, st being its stat (links followed), without
    // opening it: a USB adapter as the kernel's device tree shows it.
    static LineDevice of(const QString &name, const struct stat &st);
    // A line lost on this device may take up `now`: a pseudo-terminal any but
    // its own number through the same links (a link pointed elsewhere is the
    // user's choice), an adapter or port only itself.
    bool takesUp(const LineDevice &now) const;
    // Why no line may take this terminal, first or again: a pseudo-terminal
    // of another user, the controlling terminal of another session. Empty
    // when it may.
    static QString othersTerminal(const struct stat &st);
    // One /proc/<pid>/stat text: the process's session, its controlling
    // terminal (0: none) and its command; false without those fields.
    static bool processStat(const QByteArray &text, int *session, dev_t *terminal, QString *command);
};
