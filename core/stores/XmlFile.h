#pragma once
// The user's XML files as the stores read them: through the guards of platform/xmlguard, with a
// refused file reported in the error log.
#include "platform/xmlguard/XmlGuard.h"

namespace pelko {

// Loads the file at path into document; true when it was loaded. A file that is there but refused
// (not a regular file, too large, too deep, not well-formed) is reported with one line in the
// error log; either way the caller goes on as if there were no file.
bool loadUserXml(const char* path, qint64 maxBytes, TiXmlDocument* document);

} // namespace pelko
