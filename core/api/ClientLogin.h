#pragma once
// The client login: who is logged in to the client (a local account of the users store or an
// account of the cloud service), the per-user data directory, and the reload worker that loads
// the user's stores after each login and then raises event (3,21).
//
// The login record, the account kind and the data directory are kept by the client context
// (CClientContext::setLoginUser); this file adds the login itself, the reload worker, the cloud
// account's device calls (installed as the context's ICloudDeviceAccount) and the update check.
#include "PelkoClient.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>

namespace pelko {

// Settings of the cloud client, from the application's config.ini beside the program (group
// "Cloud"); every value has its default in code.
struct CloudSettings
{
    QByteArray updateServer;  // "Cloud/UpdateServer": the update service's address
    QByteArray clientVersion; // "Cloud/ClientVersion": the version text sent with an update check
};
const CloudSettings& cloudSettings();

// The cloud service's port and connection time-out.
constexpr int kCloudPort = 15010;
constexpr int kCloudTimeoutMs = 5000;

// True for a name that can be a directory of its own under data/users or data/cloudusers: not
// empty, not ".", without '/', '\' or "..", and not the name of the users database ("users.db")
// or of a file SQLite keeps beside it.
bool isSafeUserName(const QByteArray& name);

// The steps of the reload that belong to other parts of the library, run in this order after the
// devices (views and tours, then the XML files of the data directory) and after the per-user
// settings (the window record plans, before the alarm settings). Registered with the library's
// runtime, before its first login; each step runs on the reload worker while the device-list
// mutex is held.
enum class ReloadStage
{
    ViewsAndTours,
    XmlFiles,
    RecordPlans
};
void registerReloadStep(ReloadStage stage, std::function<void()> step);

// The one-pass link check of every device that the reload starts. By default the module bus's
// check (ping, then login or retry queue); tests put their own in place. Empty restores it.
void setReloadLinkCheck(std::function<void()> check);

class CClientLogin
{
public:
    // Made on first use and ended with the library's runtime, after its reload worker.
    static CClientLogin* instance();
    static void destroy();

    // Pelko_Client_UserLogin.
    int login(const char* name, const char* password, int accountType, const char* server);

    // Starts the reload worker; when it is still running, it runs once more after this pass.
    void restartReloadWorker();
    // Waits up to timeoutMs for the worker; true when it is idle.
    bool stopReloadWorker(int timeoutMs = 1000);
    // Number of reloads finished since the library's runtime started (tests).
    int finishedReloads() const;
    // Joins the worker's thread when its last pass has ended within timeoutMs (the process's end).
    void joinFinishedWorker(int timeoutMs);

private:
    struct ReloadState;

    CClientLogin();
    ~CClientLogin();

    void markReloadEntered();

    int loginLocal(const QByteArray& name, const QByteArray& password);
    int loginCloud(const QByteArray& name, const QByteArray& password, const char* server);
    static void reloadWorker(void* self);
    void reloadUserData();

    std::unique_ptr<ReloadState> m_state;
};

} // namespace pelko
