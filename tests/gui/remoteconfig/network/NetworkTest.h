#pragma once
// What the network page tests share: a page bound to a made-up device, its record filled by the
// test as the library would fill it, and the records its saves hand to the window.
#include "gui/remoteconfig/CConfigPageBase.h"
#include "gui/remoteconfig/ConfigTarget.h"
#include "platform/configrecords/Network.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <cstring>
#include <memory>

namespace nettest {

constexpr long kDevice = 7;
constexpr int kChannel = -1;

// Binds the configuration target as the window's panel does.
inline void bindTarget(int deviceType = 1)
{
    ConfigTarget.lDeviceID = kDevice;
    ConfigTarget.nChannel = kChannel;
    ConfigTarget.DeviceType = deviceType;
}

template <typename Record> Record& recordOf(CConfigPageBase* page)
{
    return *reinterpret_cast<Record*>(page->configBuffer());
}

// The device's answer: the record in the page's buffer, then the window's updateConfig.
inline void deliver(CConfigPageBase* page)
{
    page->onUpdateConfig(page->configType(), kDevice, kChannel, nullptr);
}

// The records a page asked the window to save, as they were at the call.
class SaveLog
{
public:
    explicit SaveLog(CConfigPageBase* page)
    {
        QObject::connect(page, &CConfigPageBase::saveConfig, &m_context,
                         [this](int type, char* buffer, int length) {
                             m_types << type;
                             m_records << QByteArray(buffer, length);
                         });
    }
    int count() const { return int(m_records.size()); }
    QByteArray last() const { return m_records.isEmpty() ? QByteArray() : m_records.last(); }
    int lastType() const { return m_types.isEmpty() ? -1 : m_types.last(); }
    template <typename Record> Record lastRecord() const
    {
        Record r{};
        std::memcpy(&r, last().constData(), qMin(sizeof r, size_t(last().size())));
        return r;
    }

private:
    QObject m_context;
    QList<int> m_types;
    QList<QByteArray> m_records;
};

// A page of the class bound to the made-up device, its record filled by fill and delivered.
template <typename Page, typename Record, typename Fill> std::unique_ptr<Page> loadedPage(Fill fill)
{
    auto page = std::make_unique<Page>();
    fill(recordOf<Record>(page.get()));
    deliver(page.get());
    return page;
}

// The offsets at which two records of the same length differ.
inline QList<int> differingBytes(const QByteArray& a, const QByteArray& b)
{
    QList<int> at;
    for (int i = 0; i < qMin(a.size(), b.size()); ++i) {
        if (a[i] != b[i])
            at << i;
    }
    return at;
}

} // namespace nettest
