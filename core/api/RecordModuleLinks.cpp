// What the recording module has the live-view side do: stop every local recording when the record
// disks have no room, and start or stop a window's plan recording. All of it goes through the
// preview handle, as the program's own requests do.
#include "core/api/PreviewHandle.h"
#include "core/api/RuntimeLinks.h"

pelko::RecordModuleLinks pelko::makeRecordModuleLinks()
{
    RecordModuleLinks links;
    links.stopAllLocalRecord = [] { CPreviewHandle::instance()->stopAllRecord(); };
    links.startPlanRecord = [](int window, const QByteArray& recordPath) {
        CPreviewHandle::instance()->startPlanRecord(window, recordPath.constData());
    };
    links.stopPlanRecord = [](int window) { CPreviewHandle::instance()->stopPlanRecord(window); };
    return links;
}
