// A program that writes one backup and nothing else, as the backup page does (gui/playback's
// backupcopy::writeBackup), for the tests that end it at a chosen step:
//   pelko_backup_probe <user name> <user folder> <backup folder> <backup id>
// Exit code 0 when the backup was written whole, 1 (with the file that failed on standard error)
// when not, 2 for a wrong command line.
#include "gui/playback/BackupCopy.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 5)
        return 2;
    const QString failed = backupcopy::writeBackup(arguments[1], arguments[2], arguments[3], arguments[4]);
    if (!failed.isEmpty()) {
        std::fprintf(stderr, "not written: %s\n", failed.toLocal8Bit().constData());
        return 1;
    }
    return 0;
}
