/*
 * Loads one XML file through the guarded reader and reduces its outcome to a bool, logging only a
 * refusal.
 */
#include "gui/app/ProgramXml.h"

#include "gui/app/AppLog.h"

bool loadProgramXml(const QByteArray& path, qint64 maxBytes, TiXmlDocument* document)
{
    const pelko::xmlguard::Outcome outcome = pelko::xmlguard::load(path.constData(), maxBytes, document);
    if (outcome.refused())
        qCWarning(lcTarvo).noquote() << pelko::xmlguard::report(outcome, path.constData());
    return outcome.loaded();
}
