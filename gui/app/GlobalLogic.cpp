#include "gui/app/GlobalLogic.h"

#include "gui/app/ClientSettings.h"
#include "gui/app/CrossThreadFence.h"
#include "gui/app/GlobalData.h"
#include "gui/app/SoundPlayer.h"
#include "gui/app/SqlLogManager.h"

#include <QByteArray>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

CGlobalLogic* g_instance = nullptr;

QByteArray local8(const QString& text)
{
    return text.toLocal8Bit();
}

// Copies text into a fixed record field, cut so that the terminator fits.
template <size_t N> void copyField(char (&field)[N], const QByteArray& text)
{
    const size_t n = std::min(size_t(text.size()), N - 1);
    std::memcpy(field, text.constData(), n);
    field[n] = '\0';
}

// Reads every record a library list call gives. The buffer starts at the library's own limit and
// grows while the call fills it completely, so nothing past a fixed count is lost.
template <typename Record, typename Fill, typename Init>
std::vector<Record> readAll(int startCapacity, Fill fill, Init init)
{
    int capacity = startCapacity;
    for (;;) {
        std::vector<Record> records(static_cast<size_t>(capacity));
        for (Record& r : records)
            init(&r);
        int count = capacity;
        const int result = fill(records.data(), &count);
        if (result < 0 || count <= 0)
            return {};
        if (count < capacity || capacity >= (1 << 20)) {
            records.resize(size_t(std::min(count, capacity)));
            return records;
        }
        capacity *= 2;
    }
}

// The library keeps at most this many devices.
constexpr int kLibraryDeviceLimit = 1000;
constexpr int kGroupListStart = 128;
constexpr int kLanRecordCount = 1024;

std::vector<Pelko_DeviceInfo> groupDevices(long group)
{
    return readAll<Pelko_DeviceInfo>(
        kLibraryDeviceLimit,
        [group](Pelko_DeviceInfo* out, int* count) {
            return Pelko_Client_GetLocalDeviceList(group, out, count);
        },
        [](Pelko_DeviceInfo* r) { initDeviceInfo(r); });
}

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

// ---- IPv6 helpers ----------------------------------------------------------------------------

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

// ---- result texts ----------------------------------------------------------------------------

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

// ---- lifecycle -------------------------------------------------------------------------------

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
    if (m_hooks.releaseLogStore)
        m_hooks.releaseLogStore();
    delete m_defaultSoundPlayer;
}

void CGlobalLogic::setHooks(Hooks hooks)
{
    m_hooks = std::move(hooks);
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

// ---- client users and login ------------------------------------------------------------------

int CGlobalLogic::userLogin(const QString& user, const QString& password, int type, const char* server)
{
    return Pelko_Client_UserLogin(local8(user).constData(), local8(password).constData(), type, server);
}

int CGlobalLogic::loadUsers()
{
    Pelko_UserInfo user;
    std::memset(&user, 0, sizeof user);
    if (Pelko_Client_GetFirstUser(&user) <= 0)
        return 0;
    do {
        emit userAdded(user);
    } while (Pelko_Client_GetNextUser(&user) > 0);
    return 1;
}

int CGlobalLogic::addUser(const QString& name, const QString& password, int rights)
{
    const QByteArray name8 = local8(name), password8 = local8(password);
    const int result = Pelko_Client_AddUser(name8.constData(), password8.constData(), rights);
    if (result >= 1) {
        Pelko_UserInfo user;
        std::memset(&user, 0, sizeof user);
        user.ID = result;
        copyField(user.Name, name8);
        copyField(user.Password, password8);
        user.Right = rights;
        emit userAdded(user);
    }
    return result;
}

int CGlobalLogic::editUser(const QString& oldName, const QString& newName, const QString& password,
                           int rights)
{
    return Pelko_Client_EditUser(local8(oldName).constData(), local8(newName).constData(),
                                 local8(password).constData(), rights);
}

bool CGlobalLogic::removeUser(const QString& name)
{
    return Pelko_Client_RemoveUser(local8(name).constData()) != 0;
}

int CGlobalLogic::addDeviceToUser(const QString& name, long device)
{
    return Pelko_Client_AddDeviceToUser(local8(name).constData(), device);
}

int CGlobalLogic::removeDeviceFromUser(const QString& name, long device)
{
    return Pelko_Client_RemoveDeviceFromUser(local8(name).constData(), device);
}

int CGlobalLogic::checkUserExist(const char* name)
{
    return Pelko_Client_CheckUserExist(name);
}

int CGlobalLogic::getLoginedUser(Pelko_UserInfo* out)
{
    return Pelko_Client_GetLoginedUser(out);
}

int CGlobalLogic::getUserPower(int right)
{
    return Pelko_Client_GetUserPower(right);
}

// ---- devices, groups and the LAN -------------------------------------------------------------

int CGlobalLogic::getVendorCap()
{
    return Pelko_Client_GetVendorCap();
}

int CGlobalLogic::getPlatformCap()
{
    return Pelko_Client_GetPlatformCap();
}

int CGlobalLogic::addGroup(const QString& name)
{
    const QByteArray name8 = local8(name);
    const int result = Pelko_Client_AddGroup(name8.constData());
    if (result >= 1) {
        Pelko_DeviceGroupInfo group;
        std::memset(&group, 0, sizeof group);
        group.ID = result;
        copyField(group.Name, name8);
        emit groupAdded(group);
    }
    return result;
}

int CGlobalLogic::removeGroup(long group)
{
    const int result = Pelko_Client_RemoveGroup(group);
    if (result <= 0)
        return result;
    for (const Pelko_DeviceInfo& device : groupDevices(group))
        removeDevice(device.ID);
    emit groupRemoved(group);
    return result;
}

int CGlobalLogic::getGroupList(Pelko_DeviceGroupInfo* buffer, int* count)
{
    if (!buffer || !count)
        return -1;
    return Pelko_Client_GetGroupList(buffer, count);
}

int CGlobalLogic::getGroupInfo(long group, Pelko_DeviceGroupInfo* out)
{
    if (!out)
        return -1;
    return Pelko_Client_GetGroupInfo(group, out);
}

int CGlobalLogic::getDeviceInfo(long device, Pelko_DeviceInfo* out)
{
    if (!out)
        return -1;
    return Pelko_Client_GetDeviceInfo(device, out);
}

int CGlobalLogic::getFirstDevice(Pelko_DeviceInfo* out, int reserved)
{
    return Pelko_Client_GetFirstDevice(out, reserved);
}

int CGlobalLogic::getNextDevice(Pelko_DeviceInfo* out, int reserved)
{
    return Pelko_Client_GetNextDevice(out, reserved);
}

int CGlobalLogic::addDevice(long group, int loginType, const QString& address, int port,
                            const QString& cloudId, const QString& user, const QString& password,
                            const QString& name, int vendor)
{
    const QByteArray address8 = local8(address), cloud8 = local8(cloudId), user8 = local8(user),
                     password8 = local8(password), name8 = local8(name);
    int result;
    if (loginType == 0 || loginType == 5 || vendor != 0)
        result = Pelko_Client_AddDeviceByIP(address8.constData(), port, user8.constData(),
                                            password8.constData(), vendor, name8.constData(), group);
    else if (loginType == 4)
        result = Pelko_Client_AddDeviceByUUID(cloud8.constData(), user8.constData(), password8.constData(), 0,
                                              name8.constData(), group);
    else
        result = Pelko_Client_AddDeviceByID(cloud8.constData(), user8.constData(), password8.constData(), 0,
                                            name8.constData(), group);
    if (result <= 0)
        return result;
    Pelko_DeviceInfo device;
    initDeviceInfo(&device);
    const int read = Pelko_Client_GetDeviceInfo(result, &device);
    if (read <= 0)
        return read;
    emit deviceAdded(device);
    return result;
}

int CGlobalLogic::editDevice(long device, const Pelko_DeviceInfo* info)
{
    stopDevice(device);
    return Pelko_Client_EditDevice(device, info);
}

int CGlobalLogic::removeDevice(long device)
{
    Pelko_DeviceInfo info;
    initDeviceInfo(&info);
    const int read = Pelko_Client_GetDeviceInfo(device, &info);
    if (read <= 0)
        return read;
    const int result = Pelko_Client_RemoveDevice(device);
    if (result >= 0)
        emit deviceRemoved(info);
    return result;
}

int CGlobalLogic::loadDevices()
{
    emit clearAddedDevice();
    const std::vector<Pelko_DeviceGroupInfo> groups = readAll<Pelko_DeviceGroupInfo>(
        kGroupListStart,
        [](Pelko_DeviceGroupInfo* out, int* count) { return Pelko_Client_GetGroupList(out, count); },
        [](Pelko_DeviceGroupInfo* r) { std::memset(r, 0, sizeof *r); });
    for (const Pelko_DeviceGroupInfo& group : groups) {
        emit groupAdded(group);
        for (const Pelko_DeviceInfo& device : groupDevices(group.ID))
            emit deviceAdded(device);
    }
    return 0;
}

int CGlobalLogic::exportDevicesDB(QString path)
{
    return Pelko_Client_ExportDevicesDB(path);
}

int CGlobalLogic::importDevicesDB(QString path)
{
    return Pelko_Client_ImportDevicesDB(path);
}

int CGlobalLogic::searchDevice(int timeoutMs, int includeAdded, int mode)
{
    std::vector<Pelko_LanDeviceInfo> records(kLanRecordCount);
    for (Pelko_LanDeviceInfo& r : records)
        initLanDeviceInfo(&r);
    int count = kLanRecordCount;
    const int result = Pelko_Client_SearchDevice(records.data(), &count, includeAdded, timeoutMs, mode);
    // Runs on the search thread; the fence only after the wait, which it must never cover.
    CCrossThreadFence::Guard fence;
    emit searchDeviceStarted();
    // A refused search found nothing, whatever the count still says.
    count = result < 0 ? 0 : std::max(0, std::min(count, kLanRecordCount));
    for (int i = 0; i < count; ++i)
        emit searchedOneDevice(records[size_t(i)], mode);
    emit searchDeviceEnded();
    return result;
}

int CGlobalLogic::modifyIPWithoutLogin(const char* key, const char* address, int port, const char* mask,
                                       const char* gateway, const char* user, const char* password)
{
    return Pelko_Client_ModifyIPWithoutLogin(key, address, port, mask, gateway, user, password);
}

int CGlobalLogic::enableAutoModDeviceIP(int enable)
{
    return Pelko_Client_EnableAutoModDeviceIP(enable);
}

int CGlobalLogic::rebootDevice(long device)
{
    return Pelko_Client_RebootDevice(device);
}

int CGlobalLogic::sycDeviceTime(long device)
{
    return Pelko_Client_SycDeviceTime(device);
}

int CGlobalLogic::searchWifiDevices(long device, int channel, void* buffer)
{
    return Pelko_Client_SearchWifiDevices(device, channel, buffer);
}

// ---- device configuration and upgrade --------------------------------------------------------

int CGlobalLogic::setDecoderSplit(long device, int windowCount, int index)
{
    int mode;
    if (windowCount < 2)
        mode = 1;
    else if (windowCount <= 4)
        mode = 2;
    else if (windowCount <= 8)
        mode = 3;
    else if (windowCount == 9)
        mode = 4;
    else if (windowCount <= 16)
        mode = 5;
    else if (windowCount <= 25)
        mode = 6;
    else
        mode = 7;
    int32_t record[2] = {mode, index};
    return Pelko_Client_SetDeviceConfig(device, 0, 0, record, int(sizeof record));
}

int CGlobalLogic::getDeviceConfig(long device, int channel, int type, void* buffer, int length, int flag)
{
    return Pelko_Client_GetDeviceConfig(device, channel, type, buffer, length, flag);
}

int CGlobalLogic::setDeviceConfig(long device, int channel, int type, void* buffer, int length)
{
    return Pelko_Client_SetDeviceConfig(device, channel, type, buffer, length);
}

int CGlobalLogic::getDeviceConfig_V2(long device, int reserved1, int type, void* record, int reserved2,
                                     int reserved3)
{
    return Pelko_Client_GetDeviceConfig_V2(device, reserved1, type, record, reserved2, reserved3);
}

int CGlobalLogic::setDeviceConfig_V2(long device, int reserved1, int type, void* record, int reserved2)
{
    return Pelko_Client_SetDeviceConfig_V2(device, reserved1, type, record, reserved2);
}

int CGlobalLogic::getDeviceEncodeConfigBitRateValue(long device, int reserved, void* encodeRecord,
                                                    int channel, int stream, void* videoFormat)
{
    return Pelko_Client_GetDeviceEncodeConfigBitRateValue(device, reserved, encodeRecord, channel, stream,
                                                          videoFormat);
}

int CGlobalLogic::getDeviceEncodeConfigBitRateValueByFrameChanged(long device, int reserved1,
                                                                  void* encodeRecord, int channel,
                                                                  void* videoFormat, int stream,
                                                                  int reserved2)
{
    return Pelko_Client_GetDeviceEncodeConfigBitRateValueByFrameChanged(
        device, reserved1, encodeRecord, channel, videoFormat, stream, reserved2);
}

int CGlobalLogic::getAlarmArmConfig(long device, int channel, int type, void* record)
{
    return Pelko_Client_GetAlarmArmConfig(device, channel, type, record);
}

int CGlobalLogic::setAlarmArmConfig(long device, int channel, int type, void* record)
{
    return Pelko_Client_SetAlarmArmConfig(device, channel, type, record);
}

int CGlobalLogic::setAlarmSettings(int window, const Pelko_AlarmSettings* settings)
{
    return Pelko_Client_SetAlarmSettings(window, settings);
}

int CGlobalLogic::startDeviceUpgrade(long device, const char* path, int value, int kind)
{
    return Pelko_Client_StartDeviceUpgrade(device, path, value, kind);
}

int CGlobalLogic::startDeviceBatchUpgrade(const char* path, int value, long* devices, int count)
{
    return Pelko_Client_StartDeviceBatchUpgrade(path, value, devices, count);
}

bool CGlobalLogic::checkAppVersionUpdate(char* info)
{
    return Pelko_Client_CheckAppUpdate(info) > 0;
}

int CGlobalLogic::addRecordPlanDevice(RecordPlanDeviceInfo record)
{
    return Pelko_Client_AddRecordPlanDevice(record);
}

int CGlobalLogic::getAllRecordPlanDevices(RecordPlanDeviceInfo* out, int reserved)
{
    return Pelko_Client_GetAllRecordPlanDevices(out, reserved);
}

int CGlobalLogic::addRecordPlanTime(const RecordPlanTimeInfo* plan)
{
    return Pelko_Client_AddRecordPlanTime(plan);
}

int CGlobalLogic::getRecordPlanTimeByIDandChannel(RecordPlanTimeInfo* out, long device, int channel)
{
    return Pelko_Client_GetRecordPlanTimeByIDandChannel(out, device, channel);
}

int CGlobalLogic::registerAllCallback(int kind, void* callback, void* user)
{
    return Pelko_Client_RegisterAllCallback(kind, callback, user);
}

// ---- public emitters -------------------------------------------------------------------------

void CGlobalLogic::notifyPlaybackTimePos(long a, long b, long c)
{
    CCrossThreadFence::Guard fence;
    emit playbackTimePos(a, b, c);
}

int CGlobalLogic::postAiFaceInfo(int a, Pelko_AIFaceInfo_CV_Face* face, unsigned char* picture, int b, int c)
{
    CCrossThreadFence::Guard fence;
    emit emitSetAiFaceInfo(a, face, picture, b, c);
    return 0;
}
