#pragma once
// The module for device login: logs devices in and out, watches their links, queues their alarms.
// Until its message handlers are built, every request is answered as a type without a case (-1)
// and notifications are dropped.
#include "core/engine/ProcessBase.h"

#include <atomic>

class CLoginDeviceMdl : public CProcessBase
{
public:
    explicit CLoginDeviceMdl(CProcessBase* parentModule) : CProcessBase(parentModule) {}

    // What the client context asks of device login through the router. Until the login work is
    // built they record nothing and start nothing.
    virtual void queueDeviceLogin(int deviceId);
    virtual void queueDeviceRelogin(int deviceId);
    virtual void reconnectDevice(int deviceId);
    virtual void StartCheckAllDevLinkStatus();
    void setAutoModifyDeviceIp(bool enable) { m_autoModifyIp = enable; }
    bool autoModifyDeviceIp() const { return m_autoModifyIp; }
    // The value a JCSDK device reports through the router (notification 701).
    virtual void onJcsdkValue(intptr_t value);

protected:
    int HandleRequest(BusMessage& message) override;

private:
    std::atomic<bool> m_autoModifyIp{false};
};
