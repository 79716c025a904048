/*
 * Loads a tag layout from an INI-style UTF-8 file into BalluffLayout: the head and tag settings
 * first, then TotFields field sections, each checked, normalized and appended in turn. read stops
 * at the first fatal problem with a translated message that names the offending section. Warnings
 * are collected and reading goes on. After all fields are read, their byte lengths together must
 * fit TagSize. takeRules holds the pattern rules shared by the reader and by records built
 * elsewhere, so a field ends up with the same Format and FormatNum rules either way.
 */
#include "rfid/BalluffLayout.h"
#include "shared/ValueFormat.h"
#include "shared/FieldStyle.h"
#include "shared/IniText.h"

#include <QCoreApplication>

#include <cstdio>

namespace {

QString tr(const char *text)
{
    // Translations are looked up under the cBalluffUI context, so these texts share that context's
    // translations.
    return QCoreApplication::translate("cBalluffUI", text);
}

int toInt(const IniText &s, const QString &key, const QString &def)
{
    // A value that is not a decimal number reads as 0.
    return s.value(key, def).toInt();
}

bool toBool(const IniText &s, const QString &key, const QString &def)
{
    // Through QVariant, an empty text, "0" and "false" in any case read as false, and any other
    // text as true; "-1" therefore reads as true.
    return QVariant(s.value(key, def)).toBool();
}

char toChar(const IniText &s, const QString &key, const QString &def)
{
    // Only the first character counts, and only when it is Latin-1: "E" gives 'E', while an empty
    // value or a character above 0xFF gives 0.
    const QString t = s.value(key, def);
    if (t.isEmpty() || t.at(0).unicode() > 0xFF)
        return 0;
    return char(t.at(0).unicode());
}

const QStringList &typeNames()
{
    // The accepted Type values; read refuses a field whose Type is not listed, with the exact case
    // shown here.
    static const QStringList names = {
        "UBIN", "SBIN", "CHAR", "CHARSPACE", "UNUMCHAR", "SNUMCHAR", "SNUMCHARDEC3", "FORMATNUM",
        "BCD", "UBCD", "TIMESTAMP", "COUNTER", "IEEE", "MODSIGN", "FORMATID", "PRESERVE"};
    return names;
}

bool telegramNumber(int n)
{
    // Four telegram digits hold 0 to 9999.
    return n >= 0 && n <= BalluffLayout::kMaxTelegramNumber;
}

} // namespace

void BalluffLayout::takeRules(DatiCampo &f)
{
    // A field that is not a number keeps its Format as given. A numeric one keeps it only when
    // ValueFormat accepts it for a tag field; otherwise the field is shown without a pattern.
    f.kind = FieldValues::kindOf(f.FieldType);
    f.takeFormat(!f.isNumber() || ValueFormat(f.Format, f.isInt()).takenBy(ValueFormat::tagField));
    // FormatNum is read as an integer pattern when a bit mask is set or the field is an int. When
    // it is unusable for the tag's text, an empty integer pattern takes its place.
    const ValueFormat text(f.FormatNum, f.BitMask != 0 || f.isInt());
    f.formatNumRule = text.takenBy(ValueFormat::tagText) ? text : ValueFormat(QString(), true);
}

bool BalluffLayout::read(const QString &path, QStringList *messages)
{
    const IniText s(path, IniText::Utf8);

    // Returns false so that "return refuse(...)" both records the message and ends read; warn
    // records it and lets reading go on.
    auto refuse = [messages](const QString &message) {
        if (messages)
            messages->append(message);
        return false;
    };
    auto warn = [messages](const QString &message) {
        if (messages)
            messages->append(message);
    };

    Customer = s.value("/SETTINGS/Customer");
    SockAddress = s.value("/SETTINGS/SockAddress");
    SockNotifyError = toBool(s, "/SETTINGS/SockNotifyError", "false");
    Com = s.value("/SETTINGS/Com", "TTYS1");
    Parameter = s.value("/SETTINGS/Parameter", "9600,e,8,1");
    Device = s.value("/SETTINGS/Device", "BISC600");
    Head = toInt(s, "/SETTINGS/Head", "1");
    // A head outside 1 to 4 is reported and replaced by 1.
    if (Head < 1 || Head > 4) {
        warn(tr("Invalid head number in configuration"));
        Head = 1;
    }
    // Upper-cased first, so "c" and "m" are accepted. Any other value is reported but kept.
    TagType = s.value("/SETTINGS/TagType", "C").toUpper();
    if (TagType != QLatin1String("C") && TagType != QLatin1String("M"))
        warn(tr("Invalid tag type in configuration"));
    TagSize = toInt(s, "/SETTINGS/TagSize", "512");
    // The read request carries the size in four digits.
    if (!telegramNumber(TagSize))
        return refuse(tr("Invalid tag size") + "\n" + "/SETTINGS/");
    ForceConstraints = toBool(s, "/SETTINGS/ForceConstraints", "false");
    // Only the low byte is kept: 300 becomes 44.
    formatId = qint8(toInt(s, "/SETTINGS/formatId", "0") & 0xFF);
    ScriptFunctions = s.value("/SETTINGS/ScriptFunctions");
    scriptsRead = true;
    TotFields = toInt(s, "/SETTINGS/TotFields", "0");
    // A layout without fields is refused.
    if (TotFields == 0)
        return refuse(tr("Invalid TotFields in configuration"));
    BCDdot = toChar(s, "/SETTINGS/BCDdot", "E");
    BCDminus = toChar(s, "/SETTINGS/BCDminus", "D");
    BCDplus = toChar(s, "/SETTINGS/BCDplus", "B");

    // Fields and hasCounter are reset, so reading into a used layout does not add to the previous
    // one.
    fields.clear();
    hasCounter = false;
    // A 64-bit sum cannot overflow while many fields of up to 9999 bytes are added.
    qint64 sum = 0;
    for (int n = 0; n < TotFields; ++n) {
        // Sections are numbered from 0: "/FIELD0/", "/FIELD1/" and so on.
        const QString S = QString::asprintf("/FIELD%d/", n);
        auto key = [&S](const char *k) { return S + QLatin1String(k); };
        DatiCampo f;
        // A missing label defaults to "?" and passes; only a label written as empty is refused.
        f.Label = s.value(key("Label"), "?");
        if (f.Label.isEmpty())
            return refuse(tr("Error in configuration") + "\n" + S);
        f.Address = toInt(s, key("Address"), "0");
        f.ByteLength = toInt(s, key("ByteLength"), "0");
        // Together with the range check after it: Address 9990 with ByteLength 10 ends at 10000
        // and passes, while ByteLength 11 is refused.
        if (f.ByteLength <= 0 || f.Address < 0)
            return refuse(tr("Error in configuration") + "\n" + S);
        // Address and count travel as four digits; a field the telegram
        // cannot reach would be written somewhere else.
        if (!telegramNumber(f.Address) || !telegramNumber(f.ByteLength)
            || f.Address + f.ByteLength > kMaxTelegramNumber + 1)
            return refuse(tr("Invalid tag size") + "\n" + S);
        f.FirstByte = s.value(key("FirstByte"), "MSB");
        if (f.FirstByte != QLatin1String("LSB") && f.FirstByte != QLatin1String("MSB"))
            return refuse(tr("Invalid FirstByte") + "\n" + S);
        f.DefaultValue = s.value(key("DefaultValue"));
        f.Type = s.value(key("Type"), "?");
        if (!typeNames().contains(f.Type))
            return refuse(tr("Invalid Type") + "\n" + S + " (Type=" + f.Type + ")");
        // A zero Div or diaMpy falls back to 1, the same as when the key is absent.
        f.Div = toInt(s, key("Div"), "1");
        if (f.Div == 0)
            f.Div = 1;
        f.diaMpy = toInt(s, key("diaMpy"), "1");
        if (f.diaMpy == 0)
            f.diaMpy = 1;
        f.FormatNum = s.value(key("FormatNum"));
        f.Min = s.value(key("Min"), "0").toFloat();
        f.Max = s.value(key("Max"), "0").toFloat();
        f.Locked = toBool(s, key("Locked"), "0");
        // The "-1" default makes a field visible unless the file says otherwise.
        f.Visible = toBool(s, key("Visible"), "-1");
        f.HasInputBox = toBool(s, key("HasInputBox"), "0");
        f.FieldType = s.value(key("FieldType"));
        f.GetX = toBool(s, key("GetX"), "0");
        f.GetZ = toBool(s, key("GetZ"), "0");
        f.Format = s.value(key("Format"));
        f.Script = s.value(key("Script"));
        // The layout's shared script functions are prepended, so each field script carries them.
        if (!f.Script.isEmpty())
            f.Script = ScriptFunctions + "\n" + f.Script;
        f.RightJustify = toBool(s, key("RightJustify"), "false");
        const QString list = s.value(key("List")).trimmed();
        if (!list.isEmpty()) {
            // Empty pieces are dropped, so "a;;b;" gives two entries. An input box or a bit field
            // takes the place of the list.
            f.List = list.split(QLatin1Char(';'), Qt::SkipEmptyParts);
            f.hasList = !f.List.isEmpty();
            if (f.HasInputBox)
                f.hasList = false;
        }
        f.BitField = toBool(s, key("BitField"), "0");
        f.AutoDefault = toBool(s, key("AutoDefault"), "0");
        f.ResetToDefault = toBool(s, key("ResetToDefault"), "0");
        if (f.BitField)
            f.hasList = false;

        // Timestamps and counters are always locked and four bytes long, and their FieldType is
        // replaced whatever the file says.
        if (f.Type == QLatin1String("TIMESTAMP") || f.Type == QLatin1String("COUNTER")) {
            f.Locked = true;
            if (f.ByteLength != 4)
                return refuse(tr("Invalid bytelength") + "\n" + S);
            if (f.Type == QLatin1String("COUNTER")) {
                hasCounter = true;
                f.FieldType = QStringLiteral("counter");
            } else {
                f.FieldType = QStringLiteral("date");
            }
        } else if (f.Type == QLatin1String("IEEE")) {
            if (f.ByteLength != 4)
                return refuse(tr("Invalid bytelength") + "\n" + S);
        } else if (f.Type == QLatin1String("PRESERVE")) {
            f.Locked = true;
        } else if (f.Type == QLatin1String("FORMATNUM")) {
            const FieldValues::Kind kind = FieldValues::kindOf(f.FieldType);
            // A FORMATNUM field needs both a FormatNum pattern and a FieldType of float or int
            // kind.
            if (f.FormatNum.isEmpty() || (kind != FieldValues::Kind::Float && kind != FieldValues::Kind::Int))
                return refuse(tr("Missing or invalid FieldType") + "\n" + S);
        }

        bool hexOk = false;
        // BitMask is hexadecimal: "F0" gives 0xF0. Text that does not parse gives 0, which means
        // no mask.
        f.BitMask = quint8(s.value(key("BitMask"), "0").toInt(&hexOk, 16) & 0xFF);
        if (f.BitMask != 0) {
            const bool ubin = f.Type == QLatin1String("UBIN");
            const bool ubcd = f.Type == QLatin1String("UBCD");
            const bool fnum = f.Type == QLatin1String("FORMATNUM");
            if (!ubin && !ubcd && !fnum)
                return refuse(tr("Invalid Type") + "\n" + S + " (Type=" + f.Type + " bitMask)");
            // A masked UBIN or UBCD field is one byte, and a masked FORMATNUM field two.
            if (((ubin || ubcd) && f.ByteLength != 1) || (fnum && f.ByteLength != 2))
                return refuse(tr("Invalid bytelength") + "\n" + S + " bitMask");
            // A UBCD mask must cover exactly one nibble.
            if (ubcd && f.BitMask != 0xF0 && f.BitMask != 0x0F)
                return refuse(tr("Invalid bitmask UBCD field") + "\n" + S);
        }

        // Both patterns go to a printf-style formatter with one argument of a
        // known kind; anything else would read or write memory it does not
        // own. The editor shows a field with an unusable display pattern as
        // it shows one without a pattern; the tag's bytes cannot do without theirs.
        takeRules(f);
        // An unusable display pattern is only reported on stderr; the field is still read.
        if (f.isNumber() && !f.Format.isEmpty() && !f.format.isValid())
            std::fprintf(stderr, "%s %s: unusable Format \"%s\", the field is shown without it\n",
                         qPrintable(path), qPrintable(S), qPrintable(f.Format));
        // A date's pattern goes to strftime as it stands.
        if (f.kind == FieldValues::Kind::Date && !ValueFormat::isDateFormat(f.Format))
            return refuse(tr("Invalid format") + "\n" + S);
        if (f.Type == QLatin1String("FORMATNUM")) {
            // The decoder reads the tag's text back in the pattern's base, in
            // hex for a bit group, in decimal or hex for an int, in decimal
            // for a float; and it takes the whole text as the number, so any
            // other character around it would read back as 0.
            const ValueFormat &text = f.formatNumRule;
            const int base = text.base();
            // With a bit mask only base 16 reads back. An int field may use base 10 or 16, and a
            // float only base 10: a float pattern in hex is refused.
            const bool readsBack = f.BitMask != 0 ? base == 16 : f.isInt() ? base == 10 || base == 16 : base == 10;
            // Text before or after the number may only be whitespace.
            if (!text.isValid() || !readsBack || !(text.before + text.after).trimmed().isEmpty())
                return refuse(tr("Invalid format") + "\n" + S);
        }

        f.RegExp = s.value(key("RegExp"));
        f.BackgroundColor = s.value(key("BackgroundColor"));
        f.ForegroundColor = s.value(key("ForegroundColor"));
        // The default 99 is kept as given, and only the value's low byte is stored.
        f.FontSize = quint8(toInt(s, key("FontSize"), "99") & 0xFF);
        f.FontBold = toBool(s, key("FontBold"), "false");
        f.FontItalic = toBool(s, key("FontItalic"), "false");

        // The previously appended field is handed over for inheriting style, and null for the
        // first field.
        inheritFieldStyle(f, fields.isEmpty() ? nullptr : &fields.last());
        fields.append(f);
        sum += f.ByteLength;
    }
    // Checked only after every field: fields of 300 and 250 bytes on a 512-byte tag are refused
    // with "Required 550" and "Available 512".
    if (sum > TagSize)
        return refuse(tr("Invalid tag size") + "\n" + tr("Required") + QString::asprintf(" %lld \n", sum)
                      + tr("Available") + QString::asprintf(" %d", TagSize));
    return true;
}
