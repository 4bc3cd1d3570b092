#include "core/engine/ConfigureMdl.h"

#include "core/base/MessageCodes.h"

int CConfigureMdl::HandleRequest(BusMessage&)
{
    return pelko::kResultNoCase;
}
