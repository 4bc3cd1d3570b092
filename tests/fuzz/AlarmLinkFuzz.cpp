// libFuzzer entry over the alarm-link loader: any bytes, as the file alarmlink.xml might hold them.
// A load must end with one of its codes; whatever it kept must copy and clone cleanly.
#include "core/stores/XmlAlarmLink.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CXmlAlarmLinkManager links;
    const int result = links.loadDocument(QByteArray(reinterpret_cast<const char*>(data), int(size)));
    switch (result) {
    case 0:
    case CXmlAlarmLinkManager::kUnreadable:
    case CXmlAlarmLinkManager::kNoRoot:
    case CXmlAlarmLinkManager::kMissingAttribute:
        break;
    default:
        std::abort(); // a code the loader does not give
    }
    std::unique_ptr<CXmlAlarmLinkManager> copy(links.clone());
    if (copy->deviceCount() != links.deviceCount())
        std::abort();
    for (CXmlAlarmLinkDevice* device = copy->firstDevice(); device; device = copy->nextDevice()) {
        for (int16_t kind = 0; kind < 4; ++kind) {
            if (CXmlAlarmLinkAction* action = device->findAction(kind)) {
                CXmlAlarmLinkPolicy policy;
                for (int r = action->firstPolicy(&policy); r == 0; r = action->nextPolicy(&policy)) {
                }
            }
        }
    }
    return 0;
}
