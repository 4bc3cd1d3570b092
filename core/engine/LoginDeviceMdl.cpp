#include "core/engine/LoginDeviceMdl.h"

int CLoginDeviceMdl::HandleRequest(BusMessage&)
{
    return -1;
}

void CLoginDeviceMdl::queueDeviceLogin(int) {}
void CLoginDeviceMdl::queueDeviceRelogin(int) {}
void CLoginDeviceMdl::reconnectDevice(int) {}
void CLoginDeviceMdl::StartCheckAllDevLinkStatus() {}
void CLoginDeviceMdl::onJcsdkValue(intptr_t) {}
