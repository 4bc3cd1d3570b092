#include "core/engine/MonitorMdl.h"

int CMonitorMdl::HandleRequest(BusMessage&)
{
    return -1;
}

bool CMonitorMdl::isRecording(int, int)
{
    return false;
}
