#pragma once
// The checks an export makes on the texts and numbers it is given before anything is stored.
#include "core/base/CodePage.h"
#include "core/base/Utils.h"
#include "core/base/WriteLogThread.h"

#include <QByteArray>
#include <QString>
#include <QStringDecoder>
#include <cstddef>

namespace pelko {

// Vendors with a connector: 0 own protocol, 1 ONVIF, 2 Hikvision, 3 Dahua.
inline bool isKnownVendor(int vendor)
{
    return vendor >= 0 && vendor <= 3;
}

inline bool isValidPort(int port)
{
    return port >= 1 && port <= 65535;
}

// The checks an add or edit export makes before anything is stored. A record the store could not
// keep as given is refused rather than stored cut or unusable: the first failed check writes its
// error-log line and the export answers PELKO_CLIENT_ERROR_INVALID_PARAM.
class RecordCheck
{
public:
    explicit RecordCheck(const char* operation) : m_operation(operation) {}

    // A text that would have to be cut to fit its field reaches no device as given.
    template <size_t N> RecordCheck& fits(const char (&)[N], const QByteArray& text, const char* what)
    {
        return require(size_t(text.size()) < N, [&] {
            return QStringLiteral("%1 is longer than %2 bytes").arg(QLatin1String(what)).arg(N - 1);
        });
    }
    template <size_t N>
    RecordCheck& fitsNonEmpty(const char (&field)[N], const QByteArray& text, const char* what)
    {
        require(!text.isEmpty(), [&] { return QStringLiteral("%1 is empty").arg(QLatin1String(what)); });
        return fits(field, text, what);
    }
    // Text of a field given by the caller: fitting means ending inside the field.
    template <size_t N> RecordCheck& fitsField(const char (&field)[N], const char* what)
    {
        return fits(field, pelko::fieldBytes(field), what);
    }
    RecordCheck& address(const QByteArray& text, bool required)
    {
        if (text.isEmpty() && !required)
            return *this;
        return require(pelko::isDeviceAddress(text),
                       [] { return QStringLiteral("the address is neither an IP address nor a host name"); });
    }
    RecordCheck& port(int port)
    {
        return require(isValidPort(port),
                       [&] { return QStringLiteral("port %1 is outside 1-65535").arg(port); });
    }
    RecordCheck& vendor(int vendor)
    {
        return require(isKnownVendor(vendor),
                       [&] { return QStringLiteral("vendor %1 is unknown").arg(vendor); });
    }
    RecordCheck& given(const void* argument, const char* what)
    {
        return require(argument != nullptr,
                       [&] { return QStringLiteral("%1 is missing").arg(QLatin1String(what)); });
    }

    // A text in the local code page (UTF-8) that holds whole characters only: one cut inside a
    // character would show and be found as another name.
    RecordCheck& wholeCharacters(const QByteArray& text, const char* what)
    {
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString decoded = decoder.decode(text);
        return require(!decoder.hasError(), [&] {
            return QStringLiteral("%1 holds a cut or broken character").arg(QLatin1String(what));
        });
    }
    RecordCheck& within(long long value, long long low, long long high, const char* what)
    {
        return require(value >= low && value <= high, [&] {
            return QStringLiteral("%1 %2 is outside %3-%4")
                .arg(QLatin1String(what))
                .arg(value)
                .arg(low)
                .arg(high);
        });
    }
    // A time range that holds a second at least.
    RecordCheck& span(long long begin, long long end)
    {
        return require(end > begin, [&] {
            return QStringLiteral("the range ends at %1, not after its begin %2").arg(end).arg(begin);
        });
    }

    bool passed() const { return m_passed; }

private:
    template <typename Why> RecordCheck& require(bool condition, Why why)
    {
        if (m_passed && !condition) {
            m_passed = false;
            CWriteLogThread::instance()->append(
                QStringLiteral("%1 failed: PELKO_CLIENT_ERROR_INVALID_PARAM, %2").arg(m_operation, why()));
        }
        return *this;
    }

    QString m_operation;
    bool m_passed = true;
};

} // namespace pelko
