/*
 * Converts between the fields of a network configuration record and the widgets that edit them.
 * Text functions come in show and store pairs that share state through dynamic properties on the
 * line edit, so showing has to run before storing for an untouched edit to be recognised. The
 * number and address parsers work on plain text, and the port check reads a filled record,
 * reserved ports first and then equal pairs.
 */
#include "gui/remoteconfig/network/NetworkRecord.h"

#include "gui/remoteconfig/CConfigPageBase.h"
#include "gui/widgets/FancyMessageBox.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QStringList>
#include <cstring>

namespace netpage {

namespace {

// Properties an edit keeps about the field it shows.
constexpr const char* kShownBytes = "netRecordBytes";
constexpr const char* kShownText = "netRecordText";

// The context string has to match the one in the QT_TRANSLATE_NOOP entries of portConflict, or the
// lookup falls back to the source text.
QString trPort(const char* text)
{
    return QCoreApplication::translate("CNetTCPIPConfig", text);
}

} // namespace

std::optional<quint32> parseIPv4(const QString& text)
{
    QString plain = text;
    plain.remove(QLatin1Char(' '));
    const QStringList groups = plain.split(QLatin1Char('.'));
    if (groups.size() != 4)
        return std::nullopt;
    quint32 value = 0;
    for (const QString& group : groups) {
        if (group.isEmpty() || group.size() > 3)
            return std::nullopt;
        // At most three digits get here, so the octet peaks at 999 and cannot overflow before the
        // range check.
        quint32 octet = 0;
        for (QChar c : group) {
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return std::nullopt;
            octet = octet * 10 + quint32(c.unicode() - '0');
        }
        if (octet > 255)
            return std::nullopt;
        value = (value << 8) | octet;
    }
    return value;
}

QString ipv4Text(int32_t field)
{
    // Applies the same conversion as storeIPv4 to get back to host order, which relies on the byte
    // swap being its own inverse.
    const auto host = static_cast<quint32>(toNetworkOrder(field));
    return QStringLiteral("%1.%2.%3.%4")
        .arg(host >> 24)
        .arg((host >> 16) & 0xFF)
        .arg((host >> 8) & 0xFF)
        .arg(host & 0xFF);
}

bool storeIPv4(int32_t* field, const QString& text)
{
    const std::optional<quint32> host = parseIPv4(text);
    if (!host)
        return false;
    *field = toNetworkOrder(static_cast<int>(*host));
    return true;
}

int32_t signedOf(const QString& text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? value : 0;
}

// A negative number or one above 4294967295 fails the conversion and also gives 0.
uint32_t unsignedOf(const QString& text)
{
    bool ok = false;
    const uint value = text.trimmed().toUInt(&ok);
    return ok ? value : 0;
}

QByteArray fieldBytes(const char* field, int width)
{
    if (!field || width <= 0)
        return {};
    // The search is bounded by the width because a full field carries no terminator.
    const void* end = std::memchr(field, 0, size_t(width));
    const int length = end ? int(static_cast<const char*>(end) - field) : width;
    return QByteArray(field, length);
}

void copyFixed(char* field, int width, const QByteArray& bytes)
{
    if (!field || width <= 0)
        return;
    std::memset(field, 0, size_t(width));
    std::memcpy(field, bytes.constData(), size_t(qMin(int(bytes.size()), width)));
}

void copyEnded(char* field, int width, const QByteArray& bytes)
{
    if (!field || width <= 0)
        return;
    // With a width of 1 no text fits and only the terminator is written.
    const int length = qMin(int(bytes.size()), width - 1);
    std::memcpy(field, bytes.constData(), size_t(length));
    field[length] = 0;
}

void copyTerminated(char* field, int width, const QString& text)
{
    if (!field || width <= 0)
        return;
    QString cut = text;
    QByteArray bytes = cut.toLocal8Bit();
    // The text is encoded again after each cut because a character's byte count depends on the
    // code page. In UTF-8 with width 4, "aéé" takes 5 bytes and is cut to "aé", which takes 3.
    while (bytes.size() > width - 1) {
        // Drop whole characters (a surrogate pair together) until the text fits.
        cut.chop(cut.size() >= 2 && cut.at(cut.size() - 1).isLowSurrogate() ? 2 : 1);
        bytes = cut.toLocal8Bit();
    }
    copyFixed(field, width, bytes);
}

void showText(QLineEdit* edit, const char* field, int width)
{
    const QByteArray bytes = fieldBytes(field, width);
    const QString text = QString::fromLocal8Bit(bytes);
    edit->setText(text);
    edit->setProperty(kShownBytes, bytes);
    edit->setProperty(kShownText, text);
}

void storeText(QLineEdit* edit, char* field, int width)
{
    const QString text = edit->text();
    const QVariant shown = edit->property(kShownText);
    // Bytes that don't decode would not survive re-encoding, so unchanged text takes the
    // remembered bytes instead. Text changed and then typed back counts as unchanged.
    if (shown.isValid() && shown.toString() == text)
        copyFixed(field, width, edit->property(kShownBytes).toByteArray());
    else
        copyFixed(field, width, text.toLocal8Bit());
}

namespace {

// Separate from the showText properties, so an edit must be stored by the counterpart of the
// function that filled it.
constexpr const char* kEndedText = "netEndedText";

QByteArray encoded(const QString& text, TextCodec codec)
{
    return codec == TextCodec::Latin1 ? text.toLatin1() : text.toLocal8Bit();
}

} // namespace

QByteArray encodedCut(const QString& text, int maxBytes, TextCodec codec)
{
    QString cut = text;
    QByteArray bytes = encoded(cut, codec);
    // The clamp to 0 lets the loop end for a negative limit, since an empty text still has 0
    // bytes.
    while (bytes.size() > qMax(maxBytes, 0)) {
        // Drop whole characters (a surrogate pair together) until the text fits.
        cut.chop(cut.size() >= 2 && cut.at(cut.size() - 1).isLowSurrogate() ? 2 : 1);
        bytes = encoded(cut, codec);
    }
    return bytes;
}

void showEndedText(QLineEdit* edit, const char* field, int width, TextCodec codec)
{
    const QByteArray bytes = fieldBytes(field, width);
    edit->setText(codec == TextCodec::Latin1 ? QString::fromLatin1(bytes) : QString::fromLocal8Bit(bytes));
    // What the edit returns, an input mask's blanks included.
    edit->setProperty(kEndedText, edit->text());
}

void storeEndedText(QLineEdit* edit, char* field, int width, TextCodec codec)
{
    const QVariant shown = edit->property(kEndedText);
    // Compared before blanks are stripped, because the remembered text includes them. Nothing is
    // written here, so the field must still hold the bytes that were shown.
    if (shown.isValid() && shown.toString() == edit->text())
        return;
    QString text = edit->text();
    if (!edit->inputMask().isEmpty())
        text.remove(QLatin1Char(' '));
    copyEnded(field, width, encodedCut(text, width - 1, codec));
}

void showSwitch(QCheckBox* box, uint8_t value)
{
    box->setChecked(value != 0);
}

// Yields only 0 or 1, so a record byte of 5 shows as checked and is stored as 1.
uint8_t switchOf(const QCheckBox* box)
{
    return box->isChecked() ? 1 : 0;
}

bool isOwnRecord(const CConfigPageBase* page, int type, long device, int channel)
{
    return type == page->configType() && device == ConfigTarget.lDeviceID && channel == ConfigTarget.nChannel;
}

QString portConflict(const netrecord::NetCommon& record)
{
    const bool onvif = record.onvifPresent != 0;
    const char* const names[4] = {QT_TRANSLATE_NOOP("CNetTCPIPConfig", "TCP Port"),
                                  QT_TRANSLATE_NOOP("CNetTCPIPConfig", "Http Port"),
                                  QT_TRANSLATE_NOOP("CNetTCPIPConfig", "RTSP Port"),
                                  QT_TRANSLATE_NOOP("CNetTCPIPConfig", "Onvif Port")};
    // An absent ONVIF port is replaced by 0 so that a leftover value cannot hit the reserved
    // range.
    const int32_t ports[4] = {record.tcpPort, record.httpPort, record.rtspPort, onvif ? record.onvifPort : 0};
    for (int32_t port : ports) {
        if (port == 34568 || port == 34569 || port == 34570)
            return trPort("Port Conflict");
    }
    const int pairs[6][2] = {{0, 1}, {0, 2}, {0, 3}, {1, 2}, {1, 3}, {2, 3}};
    for (const auto& pair : pairs) {
        // Without this skip, the substituted 0 would clash with another port that is 0.
        if (!onvif && pair[1] == 3)
            continue;
        // The first equal pair decides the message: TCP 34567, HTTP 80 and RTSP 80 report the HTTP
        // and RTSP ports. Two ports of 0 also count as equal.
        if (ports[pair[0]] == ports[pair[1]])
            return trPort(names[pair[0]]) + trPort(" and ") + trPort(names[pair[1]]) + trPort(" Conflict");
    }
    return QString();
}

bool passesPortCheck(const netrecord::NetCommon& record)
{
    const QString conflict = portConflict(record);
    if (conflict.isEmpty())
        return true;
    showMessage(conflict);
    return false;
}

} // namespace netpage
