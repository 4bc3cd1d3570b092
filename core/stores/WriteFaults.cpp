/*
 * Turns the outcomes of file writes into one report per run of failures. noteFileWrite classifies
 * an outcome and checks it against the shared set of failing store names; only a change of state
 * leads on to tellWriteFailed or tellWritesAgain, which write a log line and raise an event.
 */
#include "core/stores/WriteFaults.h"

#include "core/base/EventSink.h"
#include "core/base/LibraryParts.h"
#include "core/base/MessageCodes.h"
#include "core/base/WriteLogThread.h"

#include <QFileInfo>
#include <cstring>
#include <mutex>

namespace pelko {

int storeResult(storeguard::Fault fault)
{
    switch (fault) {
    case storeguard::Fault::Full:
        return kStoreFull;
    case storeguard::Fault::ReadOnly:
        return kStoreReadOnly;
    case storeguard::Fault::Denied:
        return kStoreDenied;
    default:
        return 0;
    }
}

void tellWriteFailed(const char* kind, const QString& name, storeguard::Fault fault, const QString& text)
{
    CWriteLogThread::instance()->append(
        QStringLiteral("%1 %2 write failed (%3): %4")
            .arg(QLatin1String(kind), name, QLatin1String(storeguard::faultName(fault)), text));
    // These local arrays own the text handed to the event and live until raiseEvent returns.
    QByteArray store = name.toLocal8Bit();
    QByteArray why = text.toLocal8Bit();
    raiseEvent(kEventStoreNotSaved, 0, storeResult(fault), 0, store.data(), why.data());
}

void tellWritesAgain(const char* kind, const QString& name)
{
    CWriteLogThread::instance()->append(QStringLiteral("%1 %2 writes again").arg(QLatin1String(kind), name));
    QByteArray store = name.toLocal8Bit();
    raiseEvent(kEventStoreSavesAgain, 0, 0, 0, store.data());
}

QString fileStoreName(const QString& path)
{
    return QFileInfo(path).completeBaseName();
}

storeguard::Fault noteFileWrite(const QString& path, bool kept, int error)
{
    const storeguard::Fault fault = kept ? storeguard::Fault::None : storeguard::fileWriteFault(error, path);
    const QString name = fileStoreName(path);
    bool begins = false;
    bool ends = false;
    {
        // insert reports true only for a name not yet in the set, and erase returns 0 for an
        // absent one. Three failures followed by two kept writes thus give one failure report and
        // one recovery report.
        LibraryParts& parts = libraryParts();
        std::lock_guard<std::mutex> lock(parts.fileStoreMutex);
        if (kept)
            ends = parts.failingFileStores.erase(name) != 0;
        else
            begins = parts.failingFileStores.insert(name).second;
    }
    // Telling waits until the lock is released, so an event handler that writes a file itself does
    // not meet this mutex held by its own thread.
    if (begins) {
        const QString text =
            error != 0 ? QString::fromLocal8Bit(std::strerror(error)) : QStringLiteral("not written");
        tellWriteFailed("file", name, fault, text);
    }
    if (ends)
        tellWritesAgain("file", name);
    return fault;
}

} // namespace pelko
