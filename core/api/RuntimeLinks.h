#pragma once
// What the layers below ask of core/api, made for each runtime when it is built: the record-plan
// store's links and the recording module's links.
#include "core/engine/RecordMdl.h"
#include "core/stores/RecordPlanManager.h"

namespace pelko {

RecordPlanLinks makeRecordPlanLinks();
RecordModuleLinks makeRecordModuleLinks();

} // namespace pelko
