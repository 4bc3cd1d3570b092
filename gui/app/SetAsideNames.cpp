/*
 * Settles the names that interrupted removals left behind, and reports those that cannot be
 * settled. The start-up function goes through the user folder first and then each record disk,
 * whose folder list comes from a directory scan. Each root is opened once and its folders are
 * settled relative to it; the lines for names that stay are gathered and end up in the debug log
 * and the client log's queue.
 */
#include "gui/app/SetAsideNames.h"

#include "gui/app/AppLog.h"
#include "gui/app/ProgramLog.h"
#include "platform/sweep/Sweep.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>

QStringList settleSetAsideNames(const QString& root, const QStringList& folders, QStringList* settled)
{
    QStringList stays;
    if (root.isEmpty())
        return stays;
    // An empty root or one that cannot be opened, such as an unplugged disk, yields an empty list,
    // the same answer as when nothing stays.
    const pelko::sweep::Root opened(QFile::encodeName(root).toStdString());
    if (opened.fd() < 0)
        return stays;
    for (const QString& folder : folders) {
        for (const pelko::sweep::Settled& one :
             opened.settleAsides(QFile::encodeName(folder).toStdString())) {
            const QString where = QFile::decodeName(QByteArray::fromStdString(one.where));
            if (one.how != pelko::sweep::Settled::How::Stays) {
                qCInfo(lcTarvo).noquote() << "a name a removal set aside was settled:" << where;
                if (settled)
                    settled->append(where);
                continue;
            }
            stays << where + QStringLiteral(": ") + QString::fromStdString(one.why);
        }
    }
    return stays;
}

QStringList recordFolders(const QString& disk)
{
    QStringList folders{QStringLiteral("Records")};
    // Window folders are 1 to 999 without a leading zero: "12" matches, while "0", "012" and
    // "1000" do not.
    static const QRegularExpression window(QStringLiteral("^[1-9][0-9]{0,2}$"));
    // The walk into each refuses a link or a mount on the way; the list only names them.
    for (const QString& name : QDir(disk + QStringLiteral("/Records"))
                                   .entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks)) {
        if (window.match(name).hasMatch())
            folders << QStringLiteral("Records/") + name;
    }
    return folders;
}

void settleSetAsideNamesAtStart(const QString& userFolder, const QStringList& recordDisks)
{
    // The empty name stands for the user folder itself.
    QStringList stays = settleSetAsideNames(userFolder, {QString(), QStringLiteral("maps")});
    for (const QString& disk : recordDisks)
        stays << settleSetAsideNames(disk, recordFolders(disk));
    for (const QString& line : std::as_const(stays)) {
        qCWarning(lcTarvo).noquote() << "a name a removal set aside stays:" << line;
        queueProgramLog(programWarningRecord(
            QCoreApplication::translate("SetAsideNames", "A file set aside by an earlier removal stays: %1")
                .arg(line)));
    }
}
