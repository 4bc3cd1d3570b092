/*
 * Wraps the guarded XML load and save so that refused files reach the error log and write results
 * reach the fault tracking.
 */
#include "core/stores/XmlFile.h"

#include "core/base/WriteLogThread.h"
#include "core/stores/WriteFaults.h"

namespace pelko {

bool loadUserXml(const char* path, qint64 maxBytes, TiXmlDocument* document)
{
    const xmlguard::Outcome outcome = xmlguard::load(path, maxBytes, document);
    if (outcome.refused())
        CWriteLogThread::instance()->append(pelko::xmlguard::report(outcome, path));
    return outcome.loaded();
}

bool saveUserXml(const TiXmlDocument& document, const char* path, xmlguard::Access access)
{
    if (!path || !*path)
        return false;
    int error = 0;
    const bool kept = xmlguard::save(document, path, access, &error);
    // Called for kept writes too, since a success ends an earlier fault.
    noteFileWrite(QString::fromLocal8Bit(path), kept, error);
    return kept;
}

} // namespace pelko
