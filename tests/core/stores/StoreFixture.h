/*
 * Collects the stores' events in one process-wide list behind a mutex and gives each test a data
 * directory named by a random UUID. SetUp installs the callback, drops events left from earlier
 * tests, and only then points the stores at the new directory. Tests reach the device store
 * through store() and read events with take(), which also empties the list.
 */
#pragma once
// A fresh per-user data directory for each test, the device store recreated on it, and a record
// of the events the stores raise.
#include "core/api/SessionRegistry.h"
#include "core/base/AppPaths.h"
#include "core/stores/DataDirectory.h"
#include "core/stores/DeviceInfoManager.h"

#include <QDir>
#include <QMutex>
#include <QMutexLocker>
#include <QSqlQuery>
#include <QUuid>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace pelko::test {

struct StoreEvent
{
    int kind = 0;
    int code = 0;
    std::string text;
    int p1 = 0;
};

class StoreEvents
{
public:
    static int callback(int kind, int code, long, int p1, int, void* d1, void*, int, void*)
    {
        QMutexLocker lock(&mutex());
        // The text is copied because the list outlives the call. A null d1 becomes an empty
        // string, and any other d1 has to point to zero-terminated text.
        list().push_back({kind, code, d1 ? std::string(static_cast<const char*>(d1)) : std::string(), p1});
        return 0;
    }
    static std::vector<StoreEvent> take()
    {
        QMutexLocker lock(&mutex());
        std::vector<StoreEvent> out;
        // Swapping under the lock hands each event to one caller only.
        out.swap(list());
        return out;
    }
    // The text events (kind 7) among those taken.
    static std::vector<StoreEvent> takeTexts()
    {
        std::vector<StoreEvent> out;
        // take() empties the whole list, so events of other kinds are lost here too and a later
        // take() won't find them.
        for (const StoreEvent& e : take()) {
            if (e.kind == PELKO_EVENT_KIND_TEXT)
                out.push_back(e);
        }
        return out;
    }

private:
    static QMutex& mutex()
    {
        static QMutex m;
        return m;
    }
    static std::vector<StoreEvent>& list()
    {
        static std::vector<StoreEvent> l;
        return l;
    }
};

class DeviceStoreFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CSessionRegistry::instance()->setEventCallback(&StoreEvents::callback, nullptr);
        StoreEvents::take();
        m_userDir = appDirectory() + "/data/users/" + QUuid::createUuid().toString(QUuid::WithoutBraces);
        ASSERT_TRUE(QDir().mkpath(m_userDir));
        pelko::setAccountKind(pelko::AccountLocal);
        pelko::setDataDirectory(m_userDir);
        CDeviceInfoManager::destroyInstance();
    }
    void TearDown() override
    {
        // The store goes while its directory is still set, and the callback is detached last, so
        // events raised by the teardown still land in the list.
        CDeviceInfoManager::destroyInstance();
        pelko::setDataDirectory(QString());
        pelko::setAccountKind(pelko::AccountLocal);
        CSessionRegistry::detachEventCallback();
    }

    CDeviceInfoManager* store() { return CDeviceInfoManager::instance(); }
    QString dbPath() const { return m_userDir + "/devices.db"; }

    // A device record with the defaults and the given texts.
    static Pelko_DeviceInfo device(const char* name, const char* address, const char* password = "",
                                   int group = 0)
    {
        Pelko_DeviceInfo d;
        initDeviceInfo(&d);
        // Copying one byte less than the field leaves its last byte as initDeviceInfo set it.
        std::strncpy(d.Name, name, sizeof d.Name - 1);
        std::strncpy(d.Address, address, sizeof d.Address - 1);
        std::strncpy(d.Password, password, sizeof d.Password - 1);
        d.GroupID = group;
        return d;
    }

    QString m_userDir;
};

} // namespace pelko::test
