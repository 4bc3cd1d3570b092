#include "core/engine/ConfigureMdl.h"

int CConfigureMdl::HandleRequest(BusMessage&)
{
    return -1;
}
