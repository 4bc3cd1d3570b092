#pragma once
// The module for device configuration, PTZ commands, device logs and upgrades.
// Until its message handlers are built, every request is answered as a type without a case (-1)
// and notifications are dropped.
#include "core/engine/ProcessBase.h"

class CConfigureMdl : public CProcessBase
{
public:
    explicit CConfigureMdl(CProcessBase* parentModule) : CProcessBase(parentModule) {}

protected:
    int HandleRequest(BusMessage& message) override;
};
