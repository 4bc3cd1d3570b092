#pragma once
// The module for live view: opens device channels in windows, moves streams, records locally.
// Until its message handlers are built, every request is answered as a type without a case (-1)
// and notifications are dropped.
#include "core/engine/ProcessBase.h"

class CMonitorMdl : public CProcessBase
{
public:
    explicit CMonitorMdl(CProcessBase* parentModule) : CProcessBase(parentModule) {}

    // True while a local recording of the device channel runs.
    virtual bool isRecording(int deviceId, int channel);

protected:
    int HandleRequest(BusMessage& message) override;
};
