#include "core/stores/XmlFile.h"

#include "core/base/WriteLogThread.h"

namespace pelko {

bool loadUserXml(const char* path, qint64 maxBytes, TiXmlDocument* document)
{
    const xmlguard::Outcome outcome = xmlguard::load(path, maxBytes, document);
    if (outcome.refused())
        CWriteLogThread::instance()->append(pelko::xmlguard::report(outcome, path));
    return outcome.loaded();
}

} // namespace pelko
