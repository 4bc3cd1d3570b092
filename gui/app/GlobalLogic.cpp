// The facade's core: its life, the hooks, the result texts and IPv6 helpers pages call it for
// (forwarded to ResultTexts.h and Ipv6Address.h), and the library's
// event callback, which hands each event to the area that owns it. The areas keep their
// wrappers, their events and their slots in files of their own: GlobalLogicLive.cpp,
// GlobalLogicPlayback.cpp, GlobalLogicDevices.cpp, GlobalLogicConfig.cpp,
// GlobalLogicUsersLogs.cpp and GlobalLogicAlarms.cpp.
#include "gui/app/GlobalLogic.h"
#include "gui/app/BackgroundTask.h"

#include "gui/app/ClientSettings.h"
#include "gui/app/CrossThreadFence.h"
#include "gui/app/GlobalData.h"
#include "gui/app/Ipv6Address.h"
#include "gui/app/KeptBuffers.h"
#include "gui/app/ResultTexts.h"
#include "gui/app/SoundPlayer.h"
#include "gui/app/SqlLogManager.h"
#include "gui/app/StoreNotice.h"

#include <QStringList>
#include <mutex>

namespace {

CGlobalLogic* g_instance = nullptr;
// Texts for the toast that came before the program set it (postMessage, setHooks); one facade
// lives at a time.
std::mutex g_earlyMessagesMutex;
QStringList g_earlyMessages;

} // namespace

// ---- result texts and the IPv6 helpers ----------------------------------------------------------

QString CGlobalLogic::errorString(int code)
{
    return CResultTexts::library(code);
}

QString CGlobalLogic::upgradeErrorString(int code)
{
    return CResultTexts::upgrade(code);
}

void* CGlobalLogic::ipv6ToHex(char* out, const char* text)
{
    return ipv6AddressToHex(out, text);
}

int CGlobalLogic::ipv6PrefixLength(const char* hexA, const char* hexB)
{
    return ipv6HexPrefixLength(hexA, hexB);
}

// ---- lifecycle ---------------------------------------------------------------------------------

CGlobalLogic* CGlobalLogic::instance()
{
    if (!g_instance)
        g_instance = new CGlobalLogic;
    return g_instance;
}

void CGlobalLogic::releaseInstance()
{
    delete g_instance;
    g_instance = nullptr;
}

CGlobalLogic::CGlobalLogic()
{
    // The alarm gate reads the settings on library threads: they are loaded here, in the GUI
    // thread, before the first event can arrive.
    if (!clientSettingsLoaded())
        loadClientSettings();
    m_hooks = programHooks();
    // A new session of the library: its stores start without a fault.
    CStoreNotice::reset();
    // Before the library's threads start: from then on they hand their signals over under it.
    CCrossThreadFence::install();

    CKeptBuffers::libraryStarted();
    Pelko_Client_Init(0, &CGlobalLogic::onLibraryEvent, this, 0);

    qRegisterMetaType<Pelko_LanDeviceInfo>("Pelko_LanDeviceInfo");
    qRegisterMetaType<Pelko_DeviceInfo>("Pelko_DeviceInfo");
    qRegisterMetaType<Pelko_AIFaceInfo_CV_Face*>("Pelko_AIFaceInfo_CV_Face*");
    qRegisterMetaType<unsigned char*>("unsigned char*");
    qRegisterMetaType<Pelko_DeviceGroupInfo>("Pelko_DeviceGroupInfo");
    qRegisterMetaType<Pelko_UserInfo>("Pelko_UserInfo");
    qRegisterMetaType<Pelko_ProjectInfo>("Pelko_ProjectInfo");
    connect(this, &CGlobalLogic::updateDeviceStatus, this, &CGlobalLogic::onUpdateDeviceStatus);
    connect(this, &CGlobalLogic::updateRealPlayStatus, this, &CGlobalLogic::onUpdateRealPlayStatus);
    connect(this, &CGlobalLogic::closeVideoByDeviceDisConnect, this,
            &CGlobalLogic::onCloseVideoByDeviceDisConnect);
    qRegisterMetaType<Pelko_LogInfo>("Pelko_LogInfo");
    qRegisterMetaType<Pelko_RecordInfo>("Pelko_RecordInfo");
    connect(this, &CGlobalLogic::alarmInfo, this, &CGlobalLogic::onAlarmInfo);
    connect(this, &CGlobalLogic::notifyRebootResult, this, &CGlobalLogic::onNotifyRebootResult);
}

CGlobalLogic::~CGlobalLogic()
{
    // Record switches still being saved end first: they call the library.
    for (BackgroundTask* task : findChildren<BackgroundTask*>(Qt::FindDirectChildrenOnly))
        task->finish();
    // No event arrives once this returns; only then may the hooks and players go.
    Pelko_Client_UnInit();
    // The library's threads have ended: nothing writes into the buffers kept for them.
    CKeptBuffers::libraryEnded();
    if (m_hooks.releaseLogStore)
        m_hooks.releaseLogStore();
    CSqlLogManager::setNoticeSink({});
    CStoreNotice::setSink({});
    CStoreNotice::reset();
    CSoundPlayer::reset();
}

void CGlobalLogic::setHooks(Hooks hooks)
{
    m_hooks = std::move(hooks);
    // The log store's damaged file is told with the library's damaged stores of the same moment.
    CSqlLogManager::setNoticeSink(m_hooks.postMessage
                                      ? std::function<void(const QString&)>(&CStoreNotice::tell)
                                      : std::function<void(const QString&)>());
    CStoreNotice::setSink(m_hooks.postMessage);
    QStringList early;
    {
        std::lock_guard<std::mutex> lock(g_earlyMessagesMutex);
        if (m_hooks.postMessage)
            early.swap(g_earlyMessages);
    }
    // Told together: several stores set aside at the library's start are all named.
    for (const QString& text : std::as_const(early))
        CStoreNotice::tell(text);
}

CGlobalLogic::Hooks CGlobalLogic::programHooks()
{
    Hooks hooks;
    // Records come from library threads: they go to a store that exists, never create one there.
    // The program creates the store on the GUI thread after the login.
    hooks.addLog = [](const Pelko_LogInfo& record) {
        CSqlLogManager* store = CSqlLogManager::existingInstance();
        return store ? store->addLog(record) : -1;
    };
    hooks.setLogSavingDays = [](int days) {
        if (CSqlLogManager* store = CSqlLogManager::existingInstance())
            store->setLogSavingDays(days);
    };
    hooks.releaseLogStore = [] { CSqlLogManager::releaseInstance(); };
    hooks.resumeDevicePreview = [](long device) { CGlobalLogic::instance()->resumeDevicePreview(device); };
    hooks.removeMonitorByWnd = [](int window) { CGlobalData::instance()->removeMonitorByWnd(window); };
    hooks.addReconnectMonitor = [](long device, int channel, int window, int stream) {
        CGlobalData::instance()->addReconnectMonitor(
            sMonitorInfo{int(device), channel, window, stream, false, false});
    };
    hooks.soundDir = [] { return CGlobalData::instance()->getSoundDir(); };
    return hooks;
}

// ---- library events ----------------------------------------------------------------------------

int CGlobalLogic::onLibraryEvent(int kind, int code, long dev, int p1, int p2, void* d1, void* d2, int p3,
                                 void* user)
{
    if (auto* logic = static_cast<CGlobalLogic*>(user)) {
        CCrossThreadFence::Guard fence;
        logic->dispatch(LibraryEvent{kind, code, dev, p1, p2, d1, d2, p3});
    }
    return 0;
}

void CGlobalLogic::dispatch(const LibraryEvent& event)
{
    // Every (kind, code) pair belongs to one area; a pair that no area takes is dropped.
    using Area = bool (CGlobalLogic::*)(const LibraryEvent&);
    static constexpr Area areas[] = {&CGlobalLogic::deviceEvent,    &CGlobalLogic::liveEvent,
                                     &CGlobalLogic::playbackEvent,  &CGlobalLogic::configEvent,
                                     &CGlobalLogic::usersLogsEvent, &CGlobalLogic::alarmEvent};
    for (Area area : areas) {
        if ((this->*area)(event))
            return;
    }
}

void CGlobalLogic::postMessage(const QString& text) const
{
    if (m_hooks.postMessage) {
        m_hooks.postMessage(text);
        return;
    }
    // A text of the library's start (a damaged store set aside) comes before the program has
    // set its toast: it waits for it.
    std::lock_guard<std::mutex> lock(g_earlyMessagesMutex);
    if (g_earlyMessages.size() < 16)
        g_earlyMessages << text;
}
