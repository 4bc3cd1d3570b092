#pragma once
// The recording module: runs the record plans, chooses record disks and recycles old recordings on
// worker threads of its own. Its message loop is never started and no route leads to it.
#include "core/engine/ProcessBase.h"

class CRecordMdl : public CProcessBase
{
public:
    explicit CRecordMdl(CProcessBase* parentModule) : CProcessBase(parentModule) {}
    // Stops the recording workers; none runs until the recording work is built.
    virtual void stopRecordThread() {}
};
