#pragma once
// A fresh client context on a fresh per-user data directory, with a recording session control in
// place of the module bus, a reachability hook that answers for test addresses, and a record of
// the events raised.
#include "PelkoClient.h"
#include "core/api/ClientContext.h"
#include "core/api/LibraryState.h"
#include "core/api/SessionRegistry.h"
#include "core/base/AppPaths.h"
#include "core/base/Reachability.h"
#include "core/stores/DataDirectory.h"
#include "core/stores/DeviceInfoManager.h"

#include <QDir>
#include <QMutex>
#include <QMutexLocker>
#include <QUuid>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

namespace pelko::test {

struct RecordedEvent
{
    int kind, code;
    long device;
    int p1, p2;
    std::string text; // pData1 of a text event (kind 7)
};

// What the context asked of the session engine. A removal logout is answered, on another thread,
// with the result set in removalAnswer; an empty answer leaves the removal waiting.
class RecordingSessionControl : public IDeviceSessionControl
{
public:
    void queueLogin(int id) override { push(logins, id); }
    void queueRelogin(int id) override { push(relogins, id); }
    void reconnect(int id) override { push(reconnects, id); }
    void checkAllLinks() override { ++linkChecks; }
    void requestRemovalLogout(int id) override
    {
        push(removals, id);
        if (!answerRemovals)
            return;
        const int result = removalAnswer;
        if (answerInline) { // the answer arrives before the remover starts waiting
            CClientContext::instance()->completeDeviceRemoval(id, result);
            return;
        }
        threads.emplace_back([id, result] { CClientContext::instance()->completeDeviceRemoval(id, result); });
    }
    ~RecordingSessionControl() override
    {
        for (auto& t : threads)
            t.join();
    }
    std::vector<int> get(const std::vector<int>& list)
    {
        QMutexLocker lock(&mutex);
        return list;
    }

    QMutex mutex;
    std::vector<int> logins, relogins, reconnects, removals;
    std::atomic<int> linkChecks{0};
    bool answerRemovals = true;
    bool answerInline = false;
    int removalAnswer = 1;
    std::vector<std::thread> threads;

private:
    void push(std::vector<int>& list, int id)
    {
        QMutexLocker lock(&mutex);
        list.push_back(id);
    }
};

class ClientContextFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The context is assembled by hand here, without the library's threads.
        pelko::setLibraryStarted(true);
        events().clear();
        CSessionRegistry::instance()->setEventCallback(&ClientContextFixture::record, nullptr);
        userDir = pelko::appDirectory() + "/data/users/" + QUuid::createUuid().toString(QUuid::Id128);
        ASSERT_TRUE(QDir().mkpath(userDir));
        pelko::setAccountKind(pelko::AccountLocal);
        pelko::setDataDirectory(userDir);
        CDeviceInfoManager::destroyInstance();
        CClientContext::destroyInstance();
        ASSERT_TRUE(CDeviceInfoManager::instance()->loadGroups());
        control = std::make_shared<RecordingSessionControl>();
        ctx()->setSessionControl(control);
        // Addresses 127.0.0.1-99 answer at once, 127.0.0.100 and up and names do not; no real
        // echo is sent unless a test removes the hook.
        pelko::setPingHook([](const QByteArray& host, int) -> std::optional<bool> {
            if (!host.startsWith("127.0.0."))
                return false;
            return host.mid(8).toInt() < 100;
        });
    }
    void TearDown() override
    {
        pelko::setPingHook({});
        CClientContext::destroyInstance();
        control.reset();
        CDeviceInfoManager::destroyInstance();
        pelko::setDataDirectory(QString());
        pelko::setAccountKind(pelko::AccountLocal);
        CSessionRegistry::destroy();
        pelko::setLibraryStarted(false);
    }

    static CClientContext* ctx() { return CClientContext::instance(); }
    static CDeviceInfoManager* store() { return CDeviceInfoManager::instance(); }

    static int record(int kind, int code, long device, int p1, int p2, void* d1, void*, int, void*)
    {
        std::string text = kind == PELKO_EVENT_KIND_TEXT && d1 ? static_cast<const char*>(d1) : "";
        QMutexLocker lock(&eventMutex());
        events().push_back({kind, code, device, p1, p2, std::move(text)});
        return 0;
    }
    static std::vector<RecordedEvent> takeEvents()
    {
        QMutexLocker lock(&eventMutex());
        std::vector<RecordedEvent> out;
        out.swap(events());
        return out;
    }
    static QMutex& eventMutex()
    {
        static QMutex m;
        return m;
    }
    static std::vector<RecordedEvent>& events()
    {
        static std::vector<RecordedEvent> e;
        return e;
    }

    // Marks a stored device as logged in, as the login module would.
    static void markLoggedIn(int id, int handle = 7)
    {
        Pelko_DeviceInfo d;
        ASSERT_TRUE(store()->copyDevice(id, &d));
        d.LoginHandle = handle;
        ASSERT_EQ(store()->updateDevice(d), 1);
    }

    QString userDir;
    std::shared_ptr<RecordingSessionControl> control;
};

} // namespace pelko::test
