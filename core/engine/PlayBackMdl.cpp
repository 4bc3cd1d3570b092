#include "core/engine/PlayBackMdl.h"

int CPlayBackMdl::HandleRequest(BusMessage&)
{
    return -1;
}
