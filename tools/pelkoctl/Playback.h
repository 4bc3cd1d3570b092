#pragma once
// Commands of pelkoctl for record search, playback and download. A record is written as one
// argument "dev:ch:source:type:begin:end:sizeKb:vendor:name" (the name last, so it may hold ':');
// records found on a device are printed in that form by their (1,12) events, and local records
// by qureylocalrecordbychannel as "RECORD <record>" lines.
#include "PelkoClient.h"
#include "tools/pelkoctl/Commands.h"

#include <string>
#include <vector>

namespace pelkoctl {

const std::vector<CommandDef>& playbackCommands();

std::string recordText(const Pelko_RecordInfo& record);
bool parseRecord(const char* text, Pelko_RecordInfo* out);

} // namespace pelkoctl
