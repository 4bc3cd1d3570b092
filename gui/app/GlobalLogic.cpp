// The facade's core: its life, the hooks, the result texts, the IPv6 helpers, and the library's
// event callback, which hands each event to the area that owns it. The areas keep their
// wrappers, their events and their slots in files of their own: GlobalLogicLive.cpp,
// GlobalLogicPlayback.cpp, GlobalLogicDevices.cpp, GlobalLogicConfig.cpp,
// GlobalLogicUsersLogs.cpp and GlobalLogicAlarms.cpp.
#include "gui/app/GlobalLogic.h"

#include "gui/app/ClientSettings.h"
#include "gui/app/CrossThreadFence.h"
#include "gui/app/GlobalData.h"
#include "gui/app/SoundPlayer.h"
#include "gui/app/SqlLogManager.h"

#include <QStringList>
#include <cstdio>
#include <mutex>
#include <vector>

namespace {

CGlobalLogic* g_instance = nullptr;
// Texts for the toast that came before the program set it (postMessage, setHooks); one facade
// lives at a time.
std::mutex g_earlyMessagesMutex;
QStringList g_earlyMessages;

void printRejected(const char* format, const char* text)
{
    std::printf(format, text);
    std::printf("\n");
    std::fflush(stdout);
}

bool isHexDigitOrColon(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == ':';
}

int nibbleValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return 0;
}

} // namespace

// ---- IPv6 helpers ------------------------------------------------------------------------------

int parseIpv6Address(const char* text, unsigned char out[16])
{
    if (!text || !out)
        return 0;
    const size_t n = std::strlen(text);
    // The longest text form, eight groups of four digits and seven colons, is 39 characters.
    constexpr size_t kMaxText = 39;
    if (n < 3 || n > kMaxText || (text[0] == ':' && text[1] != ':') ||
        (text[n - 1] == ':' && text[n - 2] != ':')) {
        printRejected("Invalid ipv6 addr[%s]!", text);
        return 0;
    }
    for (size_t i = 0; i < n; ++i) {
        if (!isHexDigitOrColon(text[i])) {
            printRejected("Invalid ipv6 addr[%s]!", text);
            return 0;
        }
    }

    long doubleColon = -1;
    size_t groupLength = 0;
    for (size_t i = 0; i < n; ++i) {
        if (text[i] == ':') {
            groupLength = 0;
            if (i + 1 < n && text[i + 1] == ':') {
                if (doubleColon >= 0) {
                    printRejected("Invalid ipv6 addr[%s],:: appears once!", text);
                    return 0;
                }
                doubleColon = long(i);
            }
            continue;
        }
        if (++groupLength > 4) {
            printRejected("Invalid ipv6 addr[%s], every 2Bytes not more than 4 chars!", text);
            return 0;
        }
    }

    std::string work(text);
    if (doubleColon >= 0) {
        const std::string before(text, size_t(doubleColon));
        const std::string after(text + doubleColon + 2);
        int c1 = 0, c2 = 0;
        for (char c : before)
            c1 += c == ':';
        for (char c : after)
            c2 += c == ':';
        const int k = 7 - c1 - c2;
        // A leading "::" stands for zero groups before it, as in "::1".
        work = before.empty() ? std::string("0") : before;
        for (int i = 0; i < k; ++i)
            work += (i + 1 < k) ? ":0" : ":";
        work += after;
        if (work.size() > kMaxText) {
            printRejected("Invalid ipv6 addr [%s] format!", text);
            return 0;
        }
    }

    unsigned int groups[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    const int read = std::sscanf(work.c_str(), "%4x:%4x:%4x:%4x:%4x:%4x:%4x:%4x", &groups[0], &groups[1],
                                 &groups[2], &groups[3], &groups[4], &groups[5], &groups[6], &groups[7]);
    if (read <= 0 || (doubleColon < 0 && read < 8)) {
        printRejected("Invalid ipv6 addr [%s] format!", text);
        return 0;
    }
    for (int i = 0; i < 8; ++i) {
        out[2 * i] = static_cast<unsigned char>(groups[i] >> 8);
        out[2 * i + 1] = static_cast<unsigned char>(groups[i] & 0xFF);
    }
    return 1;
}

void* CGlobalLogic::ipv6ToHex(char* out, const char* text)
{
    unsigned char bytes[16];
    if (!out || !parseIpv6Address(text, bytes))
        return nullptr;
    for (int i = 0; i < 16; ++i)
        std::snprintf(out + 2 * i, 3, "%02x", bytes[i]);
    return out;
}

int CGlobalLogic::ipv6PrefixLength(const char* hexA, const char* hexB)
{
    if (!hexA || !hexB)
        return 0;
    const size_t length = std::min(std::strlen(hexA), std::strlen(hexB));
    for (size_t i = 0; i < length; ++i) {
        if (hexA[i] == hexB[i])
            continue;
        const int a = nibbleValue(hexA[i]), b = nibbleValue(hexB[i]);
        int same = 0;
        for (int bit = 3; bit >= 0 && ((a >> bit) & 1) == ((b >> bit) & 1); --bit)
            ++same;
        return int(4 * i) + same;
    }
    // No differing digit: every bit compared is common.
    return int(4 * length);
}

// ---- result texts ------------------------------------------------------------------------------

QString CGlobalLogic::errorString(int code)
{
    switch (code) {
    case 1:
        return tr("Success");
    case -1:
        return tr("Invalid Param");
    case -2:
        return tr("Device Not Exist");
    case -3:
        return tr("Offline");
    case -4:
        return tr("Timeout");
    case -5:
        return tr("Connect Server Error!");
    case -6:
        return tr("Group Not Exist");
    case -7:
        return tr("Invalid Password");
    case -8:
        return tr("User Not Exist");
    case -12:
        return tr("Device Name Is Exist");
    case -13:
        return tr("Device IP Is Exist");
    case -14:
        return tr("Group Is Exist");
    case -15:
        return tr("No power");
    case -25:
        return tr("Function is not supported");
    case -27:
        return tr("User is Locked");
    case -28:
        return tr("In BlackList");
    case -100:
        return tr("Success") + QStringLiteral(",") + tr("Take effect affter reboot device");
    default:
        return tr("Unknow Error");
    }
}

QString CGlobalLogic::upgradeErrorString(int code)
{
    switch (code) {
    case 1:
        return tr("Success");
    case -1:
        return tr("Device is not connected");
    case -2:
        return tr("Device is not existing");
    case -10008:
        return tr("Open file error");
    case -11804:
        return tr("No enough Memory");
    case -11805:
        return tr("Invalid Format");
    case -11806:
        return tr("Update part fail");
    case -11807:
        return tr("Invalid hardware");
    case -11808:
        return tr("Invalid vendor");
    case -11809:
        return tr("Invalid compalible");
    case -11810:
        return tr("Invalid version");
    case -11811:
        return tr("Invalid wifi drive");
    default:
        return tr("Unkown error");
    }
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

namespace {

std::mutex g_keptMutex;
std::vector<std::unique_ptr<char[]>> g_kept;

} // namespace

void CGlobalLogic::keepUntilLibraryEnds(std::unique_ptr<char[]> buffer)
{
    if (!g_instance)
        return; // no library runs: nothing can write into it any more
    std::lock_guard<std::mutex> lock(g_keptMutex);
    g_kept.push_back(std::move(buffer));
}

int CGlobalLogic::buffersKeptForTheLibrary()
{
    std::lock_guard<std::mutex> lock(g_keptMutex);
    return int(g_kept.size());
}

CGlobalLogic::CGlobalLogic()
{
    // The alarm gate reads the settings on library threads: they are loaded here, in the GUI
    // thread, before the first event can arrive.
    if (!clientSettingsLoaded())
        loadClientSettings();
    m_hooks = programHooks();
    // Before the library's threads start: from then on they hand their signals over under it.
    CCrossThreadFence::install();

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
    // No event arrives once this returns; only then may the hooks and players go.
    Pelko_Client_UnInit();
    {
        // The library's threads have ended: nothing writes into the buffers kept for them.
        std::lock_guard<std::mutex> lock(g_keptMutex);
        g_kept.clear();
    }
    if (m_hooks.releaseLogStore)
        m_hooks.releaseLogStore();
    CSqlLogManager::setNoticeSink({});
    delete m_defaultSoundPlayer;
}

void CGlobalLogic::setHooks(Hooks hooks)
{
    m_hooks = std::move(hooks);
    CSqlLogManager::setNoticeSink(m_hooks.postMessage);
    QStringList early;
    {
        std::lock_guard<std::mutex> lock(g_earlyMessagesMutex);
        if (m_hooks.postMessage)
            early.swap(g_earlyMessages);
    }
    for (const QString& text : std::as_const(early))
        m_hooks.postMessage(text);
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

void CGlobalLogic::setSoundPlayer(ISoundPlayer* player)
{
    m_soundPlayer = player;
}

ISoundPlayer* CGlobalLogic::soundPlayer()
{
    if (!m_soundPlayer) {
        if (!m_defaultSoundPlayer)
            m_defaultSoundPlayer = createDefaultSoundPlayer();
        m_soundPlayer = m_defaultSoundPlayer;
    }
    return m_soundPlayer;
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
