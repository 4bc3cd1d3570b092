#pragma once
// The router of the module bus: creates and starts the working modules, sends every message from
// the application side to its module by type range, carries answers and notifications back to the
// application's callback, fans the device-offline notification out, and tears the modules down.
#include "core/engine/ProcessBase.h"

#include <QMutex>
#include <memory>

class CMonitorMdl;
class CLoginDeviceMdl;
class CConfigureMdl;
class CDevControlMdl;
class CPlayBackMdl;
class CRecordMdl;

class CLogicMdl : public CProcessBase
{
public:
    using AppCallback = int (*)(const BusMessage& message, void* user);

    // The modules share the router's run-time device state; without one given the router makes
    // its own (a bus assembled on its own, in tests).
    explicit CLogicMdl(std::shared_ptr<DeviceRuntime> devices = nullptr);
    ~CLogicMdl() override;

    // The module route of a message type: 152-199 live view, 202-249 login, 252-349 configuration,
    // 352-399 device control, 402-499 playback, anything else the router itself.
    static int routeFor(int type);

    // The only entry from the application side: routes a copy, answers going back to route 6.
    void route(const ModuleMessage& message);
    void setAppCallback(AppCallback callback, void* user);

    void queueDeviceLogin(int deviceId);
    void queueDeviceRelogin(int deviceId);
    void reconnectDevice(int deviceId);
    void setAutoModifyDeviceIp(bool enable);
    void StartCheckAllDevLinkStatus();
    bool isRecording(int deviceId, int channel);

    CMonitorMdl* monitorModule() const { return m_monitorMdl.get(); }
    CLoginDeviceMdl* loginModule() const { return m_logDevMdl.get(); }
    CConfigureMdl* configureModule() const { return m_cfgMdl.get(); }
    CDevControlMdl* devControlModule() const { return m_devCtrlMdl.get(); }
    CPlayBackMdl* playbackModule() const { return m_playbackMdl.get(); }
    CRecordMdl* recordModule() const { return m_recordMdl.get(); }
    // The module behind a route value, or null for the router's own routes.
    CProcessBase* moduleForRoute(int route) const;

protected:
    int HandleDirect(BusMessage& message) override;
    int HandleNotify(BusMessage& message) override;

private:
    void StopAllThread();

    // Owned by the router; the destructor stops and deletes them in the order the teardown names.
    std::unique_ptr<CMonitorMdl> m_monitorMdl;
    std::unique_ptr<CLoginDeviceMdl> m_logDevMdl;
    std::unique_ptr<CConfigureMdl> m_cfgMdl;
    std::unique_ptr<CDevControlMdl> m_devCtrlMdl;
    std::unique_ptr<CPlayBackMdl> m_playbackMdl;
    std::unique_ptr<CRecordMdl> m_recordMdl;
    struct AlarmModule
    {
    };
    std::unique_ptr<AlarmModule> m_alarmMdl;

    QMutex m_callbackMutex;
    AppCallback m_appCallback = nullptr;
    void* m_appUser = nullptr;
};
