#include "app/IppAnswer.h"

#include <QXmlStreamReader>

#include <utility>
#include <vector>

namespace
{
// An answer nests three levels deep; a deeper one is none of ipptool's.
constexpr int kMaxDepth = 8;

struct Value
{
    QString text;                                  // a single value
    std::vector<std::pair<QString, Value>> items;  // a dict's entries in order, keys may repeat
    std::vector<Value> list;                       // an array's values
};

// Reads the element the reader stands on to its end.
bool readValue(QXmlStreamReader &xml, Value &value, int depth)
{
    const QString name = xml.name().toString();
    if (name == QLatin1String("dict") || name == QLatin1String("array")) {
        if (depth >= kMaxDepth)
            return false;
        const bool dict = name == QLatin1String("dict");
        QString key;
        bool keyed = false;
        while (xml.readNextStartElement()) {
            // A dict holds a key before each value, an array values only.
            const bool isKey = xml.name() == QLatin1String("key");
            if (isKey != (dict && !keyed))
                return false;
            if (isKey) {
                key = xml.readElementText();
                keyed = true;
                if (xml.hasError())
                    return false;
                continue;
            }
            Value item;
            if (!readValue(xml, item, depth + 1))
                return false;
            if (dict)
                value.items.emplace_back(key, std::move(item));
            else
                value.list.push_back(std::move(item));
            keyed = false;
        }
        return !xml.hasError() && !keyed;
    }
    if (name == QLatin1String("true") || name == QLatin1String("false")) {
        value.text = name;
        xml.skipCurrentElement();
    } else {
        value.text = xml.readElementText();
    }
    return !xml.hasError();
}

// The answer with every byte the XML reader refuses in text made U+FFFD.
// ipptool escapes only the markup's own characters and bytes it cannot place
// in UTF-8: a value may hold a form feed, a vertical tab, U+FFFE or a
// surrogate, as a title any local user gives a job. Markup is ASCII, so no
// replacement changes it; only such a value reads otherwise than sent.
QByteArray readable(const QByteArray &xml)
{
    static const char replacement[] = "\xEF\xBF\xBD";
    QByteArray out;
    out.reserve(xml.size());
    const auto *bytes = reinterpret_cast<const unsigned char *>(xml.constData());
    const int size = xml.size();
    for (int i = 0; i < size;) {
        const unsigned char lead = bytes[i];
        if (lead < 0x80) {
            // XML takes no control character but tab, line feed and carriage return.
            if (lead < 0x20 && lead != '\t' && lead != '\n' && lead != '\r')
                out += replacement;
            else
                out += char(lead);
            ++i;
            continue;
        }
        // A whole UTF-8 sequence of a character XML takes, or one replacement for its first byte.
        const int length = lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3
                                                           : lead >= 0xF0 && lead <= 0xF4 ? 4 : 0;
        uint code = length == 2 ? lead & 0x1F : length == 3 ? lead & 0x0F : lead & 0x07;
        bool whole = length > 0 && i + length <= size;
        for (int k = 1; whole && k < length; ++k) {
            whole = (bytes[i + k] & 0xC0) == 0x80;
            code = (code << 6) | (bytes[i + k] & 0x3F);
        }
        // Not overlong, no surrogate, none of U+FFFE and U+FFFF, nothing past U+10FFFF.
        whole = whole && !(length == 3 && code < 0x800) && !(length == 4 && (code < 0x10000 || code > 0x10FFFF)) &&
                !(code >= 0xD800 && code <= 0xDFFF) && code != 0xFFFE && code != 0xFFFF;
        if (whole) {
            out.append(xml.constData() + i, length);
            i += length;
        } else {
            out += replacement;
            ++i;
        }
    }
    return out;
}

const Value *entry(const Value &dict, const char *key)
{
    for (const auto &item : dict.items)
        if (item.first == QLatin1String(key))
            return &item.second;
    return nullptr;
}
} // namespace

IppAnswer::IppAnswer(const QByteArray &plist)
{
    QXmlStreamReader xml(readable(plist));
    Value root;
    if (!xml.readNextStartElement() || xml.name() != QLatin1String("plist") || !xml.readNextStartElement() ||
        !readValue(xml, root, 0) || xml.readNextStartElement())
        return;
    while (!xml.atEnd())
        xml.readNext();
    if (xml.hasError())
        return;
    // One request asked: its test is the first.
    const Value *tests = entry(root, "Tests");
    if (!tests || tests->list.empty())
        return;
    const Value &test = tests->list.front();
    const Value *status = entry(test, "StatusCode");
    const Value *response = entry(test, "ResponseAttributes");
    if (!status || !response)
        return;
    m_status = status->text;
    for (const Value &dict : response->list) {
        Group group;
        for (const auto &item : dict.items) {
            if (item.second.list.empty())
                group.append({item.first, item.second.text});
            for (const Value &one : item.second.list)
                group.append({item.first, one.text});
        }
        m_groups.append(group);
    }
    m_answered = !m_groups.isEmpty() && !values(m_groups.first(), QStringLiteral("attributes-charset")).isEmpty();
}

QStringList IppAnswer::values(const Group &group, const QString &name)
{
    QStringList found;
    for (const auto &attribute : group)
        if (attribute.first == name)
            found << attribute.second;
    return found;
}
