#pragma once
// The module for record search, playback and download of device recordings.
// Until its message handlers are built, every request is answered as a type without a case (-1)
// and notifications are dropped.
#include "core/engine/ProcessBase.h"

class CPlayBackMdl : public CProcessBase
{
public:
    explicit CPlayBackMdl(CProcessBase* parentModule) : CProcessBase(parentModule) {}

protected:
    int HandleRequest(BusMessage& message) override;
};
