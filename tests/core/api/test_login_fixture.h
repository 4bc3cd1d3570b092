#pragma once
// A client context as ClientContextFixture builds it, on a first-run application directory (no
// users store yet), with the reload's link check counted instead of reaching the module bus and
// an empty device world for the cloud client.
#include "ClientContextFixture.h"

#include "core/api/ClientLogin.h"
#include "core/stores/AlarmManager.h"
#include "core/stores/UserInfoManager.h"
#include "platform/devsim/DevSim.h"
#include "platform/quorcloud/QuorCloudClientAPI.h"
#include "tests/support/Wait.h"

#include <atomic>
#include <string>

namespace pelko::test {

class LoginFixture : public ClientContextFixture
{
protected:
    void SetUp() override
    {
        ClientContextFixture::SetUp();
        // The login decides the data directory; a test starts logged out.
        pelko::setDataDirectory(QString());
        CUserInfoManager::destroyInstance();
        CAlarmManager::destroyInstance();
        CAlarmSettingsCache::destroyInstance();
        QDir(pelko::appDirectory() + QStringLiteral("/data")).removeRecursively();
        linkChecks() = 0;
        pelko::setReloadLinkCheck([] { ++linkChecks(); });
        std::string error;
        ASSERT_TRUE(devsim::World::instance().loadJson(R"({"devices": []})", {}, &error)) << error;
        devsim::World::instance().clearFaults();
        QuorCloudSim_Reset();
        m_reloadsBefore = CClientLogin::instance()->finishedReloads();
    }
    void TearDown() override
    {
        CClientLogin::instance()->stopReloadWorker(5000);
        pelko::setReloadLinkCheck({});
        ClientContextFixture::TearDown();
        CUserInfoManager::destroyInstance();
        CAlarmManager::destroyInstance();
    }

    static std::atomic<int>& linkChecks()
    {
        static std::atomic<int> count{0};
        return count;
    }

    static int countEvents(int kind, int code)
    {
        QMutexLocker lock(&eventMutex());
        int n = 0;
        for (const RecordedEvent& e : events())
            n += (e.kind == kind && e.code == code) ? 1 : 0;
        return n;
    }

    // Waits until the reloads finished since SetUp reach count, and (3,21) was raised as often.
    // A reload may read a user's files of several megabytes: on a loaded machine that takes a
    // while, so the wait is a generous one.
    bool waitForReloads(int count)
    {
        return waitUntil(
            [&] {
                return CClientLogin::instance()->finishedReloads() - m_reloadsBefore >= count &&
                       countEvents(PELKO_EVENT_KIND_WINDOW, PELKO_EVENT_USER_DATA_RELOADED) >= count;
            },
            std::chrono::seconds(30));
    }
    int reloadsSinceSetUp() const { return CClientLogin::instance()->finishedReloads() - m_reloadsBefore; }

    static QString appDir() { return pelko::appDirectory(); }

    int m_reloadsBefore = 0;
};

} // namespace pelko::test
