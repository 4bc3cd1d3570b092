// What the recording module has the live-view side do: stop every local recording when the record
// disks have no room, and start or stop a window's plan recording. All of it goes through the
// preview handle, as the program's own requests do. A recording finished at start after it had
// been cut short is entered in the recorded-files index as a stopped one is.
#include "core/api/ClientRuntime.h"
#include "core/api/PreviewHandle.h"
#include "core/api/RuntimeLinks.h"
#include "core/stores/StorageManager.h"

#include <cstring>

pelko::RecordModuleLinks pelko::makeRecordModuleLinks()
{
    RecordModuleLinks links;
    links.stopAllLocalRecord = [] { CPreviewHandle::instance()->stopAllRecord(); };
    links.startPlanRecord = [](int window, const QByteArray& recordPath) {
        CPreviewHandle::instance()->startPlanRecord(window, recordPath.constData());
    };
    links.stopPlanRecord = [](int window) { CPreviewHandle::instance()->stopPlanRecord(window); };
    links.indexCutRecording = [](const RecordFileInfo& file) {
        // A file finished on an earlier start may have its row already.
        RecordFileList rows;
        CStorageManager::instance()->queryRecordFiles(long(file.DevID), file.Channel, file.StartTime,
                                                      file.StartTime, &rows);
        for (const RecordFileInfo& row : rows) {
            if (std::strcmp(row.FilePath, file.FilePath) == 0)
                return true;
        }
        ClientRuntime* runtime = ClientRuntime::existing();
        const ClientRuntime::RecordFileSink sink = runtime ? runtime->recordFileSink() : nullptr;
        return sink && sink(file);
    };
    return links;
}
