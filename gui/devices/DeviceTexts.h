#pragma once
// What the device pages share: the checks of device and group names, the record fields' byte
// limit, the texts of refusals, the group list and whether a cloud account is logged in.
#include "gui/widgets/ByteLimit.h"

#include <QCoreApplication>
#include <QList>
#include <QString>
#include <cstring>

class CDeviceTexts
{
    Q_DECLARE_TR_FUNCTIONS(CDeviceTexts)

public:
    // The text fields of the library's device and group records hold 63 bytes and the NUL.
    static constexpr int kFieldBytes = 64;
    // The client holds at most this many devices; an add beyond it is refused with -100.
    static constexpr int kMaxDevices = 1000;

    // True when the text holds one of the characters no device name may hold: ?\/*"<>|'
    static bool hasRefusedNameChar(const QString& text);
    // "Device name can't contains ?\/*"<>|'"
    static QString refusedNameText();
    // The bytes of text a record field holds beside its NUL.
    static constexpr int kTextBytes = kFieldBytes - 1;
    // "<field> Maximum character limit is 63 bytes (...)": the limit a refused text went past.
    static QString limitText(const QString& field);
    // True when the text's local 8-bit form fits a record field with its NUL.
    static bool fitsField(const QString& text) { return kit::fitsBytes(text, kTextBytes); }
    // The text of the library's refusal of an added or edited device.
    static QString refusalText(int code);
    // Tells the user that the library refused to add (or, add false, to change) the named device:
    // a refusal of the data folder through the program's one notice of what was not kept
    // (CStoreNotice), any other refusal as a toast of its text.
    static void tellRefusal(int code, const QString& name, bool add);

    // Copies the text's local 8-bit form into a record field, cut to fit with its NUL on a
    // character boundary.
    template <size_t N> static void copyField(char (&field)[N], const QString& text)
    {
        const QByteArray bytes = kit::fittingPrefix(text, int(N) - 1).toLocal8Bit();
        const size_t n = std::min(size_t(bytes.size()), N - 1);
        std::memcpy(field, bytes.constData(), n);
        std::memset(field + n, 0, N - n);
    }
    // A record field as text, decoded from local 8-bit; a field without its NUL ends at its size.
    template <size_t N> static QString fieldText(const char (&field)[N])
    {
        return QString::fromLocal8Bit(field, int(strnlen(field, N)));
    }

    struct Group
    {
        long id;
        QString name; // the default group's name translated
    };
    // Up to 128 groups of the library, in its order.
    static QList<Group> groups();

    // True when the logged-in client user is a cloud account.
    static bool isCloudLogin();
};
