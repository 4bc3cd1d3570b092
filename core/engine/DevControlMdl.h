#pragma once
// The module for device control: two-way talk, reboot and clock synchronisation.
// Until its message handlers are built, every request is answered as a type without a case (-1)
// and notifications are dropped.
#include "core/engine/ProcessBase.h"

class CDevControlMdl : public CProcessBase
{
public:
    explicit CDevControlMdl(CProcessBase* parentModule) : CProcessBase(parentModule) {}

protected:
    int HandleRequest(BusMessage& message) override;
};
