#pragma once
// The program's own XML files (the skin's colours, the windows to reopen), read through the guards
// of platform/xmlguard, with a refused file reported in the debug log.
#include "platform/xmlguard/XmlGuard.h"

// Loads the file at path into document; true when it was loaded. A file that is there but refused
// (not a regular file, too large, too deep, not well-formed) is reported with one line in the
// debug log; either way the caller goes on as if there were no file.
bool loadProgramXml(const QByteArray& path, qint64 maxBytes, TiXmlDocument* document);
