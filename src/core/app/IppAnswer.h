#pragma once

#include <QByteArray>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>

// The spooler's answer to one request as ipptool writes it in XML (-X): the
// status and the attribute groups of the response. Every value is an element
// of its own, so no text inside a value (a job's title with a line break or
// markup in it) can pose as another attribute or another job, and a value
// ipptool writes with bytes XML does not take (a form feed, U+FFFE, a
// surrogate) reads with U+FFFD in their place, the rest of the answer whole.
class IppAnswer
{
public:
    // One group's attributes in the order given; an attribute given twice, or
    // a set of values, is there once per value.
    using Group = QVector<QPair<QString, QString>>;

    explicit IppAnswer(const QByteArray &plist = QByteArray());

    // The XML was read whole and holds the spooler's own answer (its first
    // group names the charset), not only ipptool's word that none came.
    bool answered() const { return m_answered; }
    // The status ipptool reports ("successful-ok", "client-error-not-found").
    // ipptool reports a value it finds malformed (a title with a line break)
    // as "client-error-bad-request" although the spooler's answer came whole.
    QString status() const { return m_status; }
    const QVector<Group> &groups() const { return m_groups; }

    // The values of that attribute in a group.
    static QStringList values(const Group &group, const QString &name);

private:
    bool m_answered = false;
    QString m_status;
    QVector<Group> m_groups;
};
