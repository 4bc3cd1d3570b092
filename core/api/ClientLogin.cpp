#include "core/api/ClientLogin.h"

#include "core/api/ClientContext.h"
#include "core/api/ClientRuntime.h"
#include "core/api/CloudDevices.h"
#include "core/api/SessionRegistry.h"
#include "core/base/AppPaths.h"
#include "core/base/CodePage.h"
#include "core/base/MyThread.h"
#include "core/base/SettingsFile.h"
#include "core/base/WriteLogThread.h"
#include "core/engine/LogicMdl.h"
#include "core/stores/AlarmManager.h"
#include "core/stores/DataDirectory.h"
#include "core/stores/DeviceInfoManager.h"
#include "core/stores/TourInfoManager.h"
#include "core/stores/UserInfoManager.h"
#include "core/stores/UserSettings.h"
#include "core/stores/ViewProjectInfoManager.h"
#include "core/stores/XmlAlarmLink.h"
#include "core/stores/XmlBackup.h"
#include "platform/quorcloud/QuorCloudClientAPI.h"

#include <QDir>
#include <QFileInfo>
#include <QMutexLocker>
#include <QSettings>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace pelko {

namespace {

constexpr int32_t kCloudLoginId = 2;
constexpr int32_t kCloudLoginType = 1;
constexpr int32_t kAllRights = 0xFFFF;
constexpr int32_t kAdministratorType = 0;

// ---- Settings --------------------------------------------------------------------------------

CloudSettings loadCloudSettings()
{
    CloudSettings s;
    s.updateServer = QByteArrayLiteral("127.0.0.1");
    s.clientVersion = QByteArrayLiteral("V0.1.0");
    const QString path = appDirectory() + QStringLiteral("/config.ini");
    if (!QFileInfo::exists(path))
        return s;
    QSettings settings(pelko::settingsFile(path), QSettings::IniFormat);
    const QString server = settings.value(QStringLiteral("Cloud/UpdateServer")).toString();
    if (!server.isEmpty())
        s.updateServer = server.toLocal8Bit();
    const QString version = settings.value(QStringLiteral("Cloud/ClientVersion")).toString();
    if (!version.isEmpty())
        s.clientVersion = version.toLocal8Bit();
    return s;
}

// ---- The cloud account's device calls --------------------------------------------------------

class QuorCloudDeviceAccount final : public ICloudDeviceAccount
{
public:
    int addDevice(const CloudAddDeviceRecord& record, const char* account, const char* password) override
    {
        static_assert(sizeof(QuorCloud_AddDeviceInfo) == sizeof(CloudAddDeviceRecord), "same wire record");
        QuorCloud_AddDeviceInfo wire;
        std::memcpy(&wire, &record, sizeof wire);
        return QuorCloudClient_AddDevice(wire, account, password);
    }
    int changeDeviceInfo(const CloudDeviceRecord& record, const char* account, const char* password) override
    {
        static_assert(sizeof(QuorCloud_DeviceInfo) == sizeof(CloudDeviceRecord), "same wire record");
        QuorCloud_DeviceInfo wire;
        std::memcpy(&wire, &record, sizeof wire);
        return QuorCloudClient_ChangeDevInfo(&wire, account, password);
    }
    int deleteDevice(const char* cloudId, const char* account, const char* password) override
    {
        return QuorCloudClient_DeleteDevice(cloudId, account, password);
    }
};

void installCloudDeviceAccount()
{
    // A test may have put its own account in place; it is left alone.
    if (!cloudDeviceAccount())
        setCloudDeviceAccount(std::make_shared<QuorCloudDeviceAccount>());
}

// ---- Reload steps and worker state -----------------------------------------------------------

void runSteps(ReloadStage stage)
{
    for (const auto& step : ClientRuntime::get().reloadSteps(stage))
        step();
}

void checkAllLinks()
{
    const std::function<void()> check = ClientRuntime::get().reloadLinkCheck();
    if (check)
        check();
    else if (CLogicMdl* logic = CSessionRegistry::instance()->logicModule())
        logic->StartCheckAllDevLinkStatus();
}

// At process exit without UnInit, the thread of the last, finished pass is joined; a pass still
// running is left alone. An exit handler of the process, not a part of the runtime: it acts
// exactly when nobody ended the runtime, and the runtime left running is never deleted.
struct ReloadWorkerExit
{
    ~ReloadWorkerExit()
    {
        if (ClientRuntime* runtime = ClientRuntime::existing()) {
            if (CClientLogin* login = runtime->clientLogin.existing())
                login->joinFinishedWorker(1000);
        }
    }
} g_reloadWorkerExit;

void makeUserDirectory(const char* kind, const QByteArray& name)
{
    makePrivateDirectories(appDirectory(),
                           {QStringLiteral("data"), QLatin1String(kind), QString::fromLocal8Bit(name)});
}

} // namespace

struct CClientLogin::ReloadState
{
    std::mutex mutex;
    bool busy = false;  // a pass runs or is about to
    bool rerun = false; // a login came while a pass ran: run once more
    std::atomic<int> finished{0};
    // Passes that hold the device list (or found no context): a login returns only once its pass
    // holds the list, so a device added right after the login waits for the reload instead of
    // landing in the list the reload then replaces.
    int entered = 0;
    std::condition_variable enteredChanged;
    std::unique_ptr<CMyThread> worker = std::make_unique<CMyThread>();
};

const CloudSettings& cloudSettings()
{
    static const CloudSettings s = loadCloudSettings();
    return s;
}

bool isSafeUserName(const QByteArray& name)
{
    if (name.isEmpty() || name == ".")
        return false;
    // Local users' directories share data/users with the users database and the files SQLite
    // keeps beside it.
    const QByteArray database(CUserInfoManager::kFileName);
    for (const char* suffix : {"", "-journal", "-wal", "-shm"}) {
        if (name == database + suffix)
            return false;
    }
    return !name.contains('/') && !name.contains('\\') && !name.contains("..") && !name.contains('\0');
}

void registerReloadStep(ReloadStage stage, std::function<void()> step)
{
    if (!step)
        return;
    ClientRuntime::get().addReloadStep(stage, std::move(step));
}

void setReloadLinkCheck(std::function<void()> check)
{
    // Clearing after UnInit builds no runtime.
    if (ClientRuntime* runtime = check ? &ClientRuntime::get() : ClientRuntime::existing())
        runtime->setReloadLinkCheck(std::move(check));
}

// ---- Login -----------------------------------------------------------------------------------

CClientLogin* CClientLogin::instance()
{
    return ClientRuntime::get().clientLogin.get([] { return new CClientLogin; });
}

void CClientLogin::destroy()
{
    if (ClientRuntime* runtime = ClientRuntime::existing())
        runtime->clientLogin.drop([](CClientLogin* login) { delete login; });
}

CClientLogin::CClientLogin() : m_state(std::make_unique<ReloadState>()) {}

CClientLogin::~CClientLogin()
{
    // A pass still running reads the stores and the context that end after this: it is waited for.
    stopReloadWorker(-1);
}

void CClientLogin::joinFinishedWorker(int timeoutMs)
{
    ReloadState& state = *m_state;
    if (!state.worker->wait(timeoutMs))
        return;
    std::lock_guard<std::mutex> lock(state.mutex);
    if (!state.busy)
        state.worker.reset();
}

void CClientLogin::markReloadEntered()
{
    ReloadState& state = *m_state;
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        ++state.entered;
    }
    state.enteredChanged.notify_all();
}

int CClientLogin::login(const char* name, const char* password, int accountType, const char* server)
{
    switch (accountType) {
    case AccountLocal:
    case AccountCloud:
        break;
    case 2:
        return PELKO_CLIENT_ERROR_NOT_SUPPORTED;
    default:
        return PELKO_CLIENT_ERROR_UNKNOWN;
    }
    if (!name || !password)
        return PELKO_CLIENT_ERROR_INVALID_PARAM;
    if (accountType == AccountCloud && !server)
        return PELKO_CLIENT_ERROR_INVALID_PARAM;
    // The name becomes a directory below data/: a name that would leave it is refused before
    // anything is looked up or created.
    const QByteArray userName(name);
    if (!isSafeUserName(userName))
        return PELKO_CLIENT_ERROR_INVALID_PARAM;
    return accountType == AccountLocal ? loginLocal(userName, QByteArray(password))
                                       : loginCloud(userName, QByteArray(password), server);
}

int CClientLogin::loginLocal(const QByteArray& name, const QByteArray& password)
{
    CUserInfoManager* users = CUserInfoManager::instance();
    // The store's check: a stored password that cannot be deciphered matches nothing, not even
    // the empty password it reads back as.
    const int checked = users->checkUser(name, password);
    if (checked != PELKO_CLIENT_SUCCESS)
        return checked;
    Pelko_UserInfo user;
    if (!users->copyUserByName(name, &user))
        return PELKO_CLIENT_ERROR_USER_NOTEXIST;
    // An operator without a password would be a login nobody checks, with every right the account
    // was given: it waits for the administrator to set one. The administrator's own empty password
    // (a first password set so) still logs in, or nobody could manage the users.
    if (user.Type != kAdministratorType && user.Password[0] == '\0') {
        CWriteLogThread::instance()->append(
            QStringLiteral("Client login refused, the account has no password yet"));
        return PELKO_CLIENT_ERROR_PASSWORD_NOT_SET;
    }

    CClientContext* context = CClientContext::instance();
    const Pelko_UserInfo current = context->loginUser();
    // The same local user again: nothing to reload.
    if (accountKind() == AccountLocal && !dataDirectory().isEmpty() && fieldBytes(current.Name) == name)
        return PELKO_CLIENT_SUCCESS;

    user.AccountType = AccountLocal;
    context->setLoginUser(user);
    makeUserDirectory("users", name);
    restartReloadWorker();
    return PELKO_CLIENT_SUCCESS;
}

int CClientLogin::loginCloud(const QByteArray& name, const QByteArray& password, const char* server)
{
    installCloudDeviceAccount();
    const int connected = QuorCloudClient_Init(server, kCloudPort, kCloudTimeoutMs);
    if (connected < 1)
        return mapCloudError(connected);

    // The account's devices are fetched before anything changes, so a failed login leaves the
    // previous login record, account kind and data directory in place.
    std::vector<QuorCloud_DeviceInfo> list(QUORCLOUD_MAX_DEVICES);
    std::memset(list.data(), 0, QUORCLOUD_DEVICE_LIST_SIZE);
    const int count =
        QuorCloudClient_GetDeviceByUserName(list.data(), name.constData(), password.constData());
    if (count < 0)
        return mapCloudError(count);

    Pelko_UserInfo user;
    std::memset(&user, 0, sizeof user);
    user.ID = kCloudLoginId;
    copyToField(user.Name, name);
    copyToField(user.Password, password);
    user.AccountType = AccountCloud;
    user.Type = kCloudLoginType;
    user.Right = kAllRights;
    CClientContext* context = CClientContext::instance();
    context->setLoginUser(user);

    const int records = std::min(count, QUORCLOUD_MAX_DEVICES);
    for (int i = 0; i < records; ++i) {
        const QuorCloud_DeviceInfo& entry = list[size_t(i)];
        Pelko_DeviceInfo device;
        initDeviceInfo(&device);
        copyToField(device.CloudID, fieldBytes(entry.SerialNo));
        copyToField(device.Name, fieldBytes(entry.DeviceName));
        copyToField(device.UserName, fieldBytes(entry.UserName));
        copyToField(device.Password, fieldBytes(entry.Password));
        device.Reserved1 = 1;
        device.LoginType = 2;
        device.DeviceType = 2;
        device.GroupID = 0;
        // A device whose name is already used is refused (-12); the others are still added.
        context->addDevice(&device);
    }
    makeUserDirectory("cloudusers", name);
    restartReloadWorker();
    return PELKO_CLIENT_SUCCESS;
}

// ---- Reload worker ---------------------------------------------------------------------------

void CClientLogin::restartReloadWorker()
{
    ReloadState& state = *m_state;
    std::unique_lock<std::mutex> lock(state.mutex);
    if (state.busy) {
        state.rerun = true;
        return;
    }
    if (!state.worker)
        return; // the process is ending
    state.busy = true;
    // The previous pass has finished its work; let its thread end before starting anew.
    state.worker->wait(-1);
    state.worker->init(&CClientLogin::reloadWorker, this);
    const int before = state.entered;
    state.worker->start();
    // Bounded: a pass that cannot get the list (someone holds it for long) must not hang the
    // login; the list exports still wait for the pass once it holds the list.
    state.enteredChanged.wait_for(lock, std::chrono::seconds(5), [&] { return state.entered != before; });
}

bool CClientLogin::stopReloadWorker(int timeoutMs)
{
    ReloadState& state = *m_state;
    CMyThread* worker = nullptr;
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        state.rerun = false;
        worker = state.worker.get(); // only the exit guard drops it, when no pass runs
    }
    return !worker || worker->wait(timeoutMs);
}

int CClientLogin::finishedReloads() const
{
    return m_state->finished.load();
}

void CClientLogin::reloadWorker(void* self)
{
    auto* login = static_cast<CClientLogin*>(self);
    ReloadState& state = *login->m_state;
    for (;;) {
        login->reloadUserData();
        std::lock_guard<std::mutex> lock(state.mutex);
        if (!state.rerun) {
            state.busy = false;
            return;
        }
        state.rerun = false;
    }
}

void CClientLogin::reloadUserData()
{
    CClientContext* context = CClientContext::existing();
    if (!context) {
        markReloadEntered();
        return;
    }
    {
        QMutexLocker lock(&context->deviceListMutex());
        markReloadEntered();
        // A cloud account's devices are the account's list, in memory only: the device store
        // is not read from disk for it.
        if (accountKind() != AccountCloud) {
            context->reloadGroups();
            CDeviceInfoManager::instance()->loadDevices();
        }
        Pelko_DeviceInfo first;
        context->firstDevice(&first); // rewinds the shared device cursor
        checkAllLinks();

        CViewProjectInfoManager::instance()->loadViewProjects();
        CTourInfoManager::instance()->loadTourProjects();
        runSteps(ReloadStage::ViewsAndTours);
        {
            // The load's result is not looked at: a missing or broken file leaves what it could
            // read. Nothing of the previous user's file stays.
            AlarmLinkStore& links = alarmLinkStore();
            QMutexLocker linkLock(&links.mutex);
            links.links.clearDevices();
            links.links.clearAlarmSets();
            links.links.load((dataDirectory() + QStringLiteral("/alarmlink.xml")).toLocal8Bit().constData());
        }
        backupSettingsStore().reload(dataDirectory());
        runSteps(ReloadStage::XmlFiles);
        CUserPaths::instance()->loadUserSettings();
        runSteps(ReloadStage::RecordPlans);
        CAlarmManager::instance()->loadAlarmSettings();
    }
    m_state->finished.fetch_add(1);
    CSessionRegistry::notify(kEventUserDataReloaded, -1, -1, -1);
}

} // namespace pelko
