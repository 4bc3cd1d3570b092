#pragma once
// The user's XML files as the stores read and write them: through the guards of platform/xmlguard,
// with a refused file reported in the error log, and a write that the folder did not keep told as
// a fault of the file's store (WriteFaults.h).
#include "platform/xmlguard/XmlGuard.h"

namespace pelko {

// Loads the file at path into document; true when it was loaded. A file that is there but refused
// (not a regular file, too large, too deep, not well-formed) is reported with one line in the
// error log; either way the caller goes on as if there were no file.
bool loadUserXml(const char* path, qint64 maxBytes, TiXmlDocument* document);

// Writes document to path whole or not at all (xmlguard::save: the file as it was stays when the
// write fails); true when it was kept. A write not kept starts the episode of the file's store
// (event (7,2) with why), a kept one ends it.
bool saveUserXml(const TiXmlDocument& document, const char* path,
                 xmlguard::Access access = xmlguard::Access::Umask);

} // namespace pelko
