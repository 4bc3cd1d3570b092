// What the record-plan store asks of the rest of the library: the side it serves (the option word
// given to Pelko_Client_Init), the live windows of its slots, and a reload of the device list.
#include "core/api/ClientContext.h"
#include "core/api/PreviewHandle.h"
#include "core/api/RuntimeLinks.h"
#include "core/stores/ClientOptions.h"

pelko::RecordPlanLinks pelko::makeRecordPlanLinks()
{
    RecordPlanLinks links;
    links.side = [] { return pelko::clientOptions().optionWord(); };
    links.stopWindow = [](int window) { CPreviewHandle::instance()->stopPreviewByWindow(window, 0); };
    links.openWindow = [](int deviceId, int channel, int window) {
        CPreviewHandle::instance()->startPreview(deviceId, channel, window, 1, 1, 0, true);
    };
    links.reloadDevices = [] {
        if (CClientContext* context = CClientContext::existing())
            context->reloadDevices();
    };
    return links;
}
