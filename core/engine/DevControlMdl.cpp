#include "core/engine/DevControlMdl.h"

int CDevControlMdl::HandleRequest(BusMessage&)
{
    return -1;
}
