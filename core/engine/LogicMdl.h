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

    CMonitorMdl* monitorModule() const { return m_monitorMdl; }
    CLoginDeviceMdl* loginModule() const { return m_logDevMdl; }
    CConfigureMdl* configureModule() const { return m_cfgMdl; }
    CDevControlMdl* devControlModule() const { return m_devCtrlMdl; }
    CPlayBackMdl* playbackModule() const { return m_playbackMdl; }
    CRecordMdl* recordModule() const { return m_recordMdl; }
    // The module behind a route value, or null for the router's own routes.
    CProcessBase* moduleForRoute(int route) const;

protected:
    int HandleDirect(BusMessage& message) override;
    int HandleNotify(BusMessage& message) override;

private:
    void StopAllThread();

    CMonitorMdl* m_monitorMdl = nullptr;
    CLoginDeviceMdl* m_logDevMdl = nullptr;
    CConfigureMdl* m_cfgMdl = nullptr;
    CDevControlMdl* m_devCtrlMdl = nullptr;
    CPlayBackMdl* m_playbackMdl = nullptr;
    CRecordMdl* m_recordMdl = nullptr;
    struct AlarmModule
    {
    };
    AlarmModule* m_alarmMdl = nullptr;

    QMutex m_callbackMutex;
    AppCallback m_appCallback = nullptr;
    void* m_appUser = nullptr;
};
