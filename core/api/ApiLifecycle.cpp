// Start and end of the library, and the capability queries.
#include "PelkoClient.h"
#include "core/api/AppThread.h"
#include "core/api/ClientContext.h"
#include "core/api/ClientLogin.h"
#include "core/api/LibraryState.h"
#include "core/api/SessionRegistry.h"
#include "core/base/AppPaths.h"
#include "core/stores/AiFaceInfoManager.h"
#include "core/stores/AlarmManager.h"
#include "core/stores/ClientOptions.h"
#include "core/stores/DataDirectory.h"
#include "core/stores/DeviceInfoManager.h"
#include "core/stores/RecordPlanManager.h"
#include "core/stores/StorageManager.h"
#include "core/stores/TourInfoManager.h"
#include "core/stores/UserInfoManager.h"
#include "core/stores/UserSettings.h"
#include "core/stores/ViewProjectInfoManager.h"

#include <QMutex>
#include <QMutexLocker>
#include <atomic>

namespace {
// Guards the pump pointer: two threads calling Init at once still build one pump.
QMutex g_lifecycleMutex;
CAppThread* g_pump = nullptr;
std::atomic<bool> g_started{false};

// Once the pump and its modules are gone nothing of the library uses the stores: they are closed,
// so that a later Init opens them afresh, in the application directory of that time.
void releaseStores()
{
    CRecordPlanManager::destroyInstance();
    CAiFaceInfoManager::destroyInstance();
    CTourInfoManager::destroyInstance();
    CViewProjectInfoManager::destroyInstance();
    CStorageManager::destroyInstance();
    CAlarmManager::destroyInstance();
    CAlarmSettingsCache::destroyInstance();
    pelko::CRecordSettingsCache::destroyInstance();
    CDeviceInfoManager::destroyInstance();
    CUserInfoManager::destroyInstance();
    pelko::setDataDirectory(QString());
    pelko::forgetAppDirectory();
}
} // namespace

PELKO_CLIENT_API int Pelko_Client_Init(int /*reserved*/, Pelko_EventCallback callback, void* user,
                                       int optionWord)
{
    QMutexLocker lock(&g_lifecycleMutex);
    CSessionRegistry::instance()->setEventCallback(callback, user);
    if (!g_pump)
        g_pump = new CAppThread;
    // The client context keeps devices, groups and device states; its creation also starts the
    // error log. The pump's destructor releases it at UnInit.
    CClientContext::instance();
    // The users store exists from the first start: a fresh directory gets users.db with the
    // administrator at once.
    CUserInfoManager::instance();
    pelko::clientOptions().setOptionWord(optionWord);
    pelko::clientOptions().setSearchCallback(callback, user);
    g_started = true;
    return 0;
}

PELKO_CLIENT_API int Pelko_Client_UnInit(void)
{
    QMutexLocker lock(&g_lifecycleMutex);
    // From here on the exports that need the library refuse: nothing new is posted to the pump
    // that is about to go, and nothing builds a handle or a context again behind its back.
    g_started = false;
    if (!g_pump) {
        // Exports that need no start (the password cipher, for one) may have opened a store or
        // read the application directory meanwhile.
        releaseStores();
        return 0;
    }
    // No event reaches the application once this returns: the callback is detached first (waiting
    // for calls in flight on other threads), then the pump and everything behind it go.
    CSessionRegistry::detachEventCallback();
    // A reload still running would touch the client context and the stores that go below, so it
    // is waited for to its end: a bounded wait let a slow reload (a large store, a busy machine)
    // run on into freed stores.
    pelko::CClientLogin::instance()->stopReloadWorker(-1);
    pelko::CUserPaths::instance()->savePathSettings();
    pelko::CPtzTables::instance()->clear();
    g_pump->stop();
    delete g_pump;
    g_pump = nullptr;
    releaseStores();
    return 0;
}

bool pelko::libraryStarted()
{
    return g_started.load();
}

void pelko::setLibraryStarted(bool started)
{
    g_started = started;
}

PELKO_CLIENT_API int Pelko_Client_GetVendorCap(void)
{
    // Bits 0-3: own protocol, ONVIF, Hikvision, Dahua; bit 7 is the program's to read.
    return (1 << 0) | (1 << 1) | (1 << 2) | (1 << 3) | (1 << 7);
}

PELKO_CLIENT_API int Pelko_Client_GetPlatformCap(void)
{
    // Bit 0 local accounts, bit 1 cloud accounts.
    return 3;
}

PELKO_CLIENT_API int Pelko_Client_RegisterAllCallback(int kind, void* callback, void* user)
{
    pelko::clientOptions().registerCallback(kind, callback, user);
    return 1;
}
