// A program that writes one backup and nothing else, as the backup page does (gui/playback's
// backupcopy::writeBackup), for the tests that end it or fail its system calls at a chosen step:
//   pelko_backup_probe <user name> <user folder> <backup folder> <backup id>
// Exit code 0 when the backup was written whole; 1 when it was not written (the folder holds the
// backup it held before); 3 when it is in place but the disk did not confirm it, 4 when it is in
// place but not tidied up; the file that failed and why on standard error. 2 for a wrong command
// line.
#include "gui/playback/BackupCopy.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 5)
        return 2;
    const backupcopy::Written written =
        backupcopy::writeBackup(arguments[1], arguments[2], arguments[3], arguments[4]);
    if (written.whole())
        return 0;
    const char* how = !written.inPlace     ? "not written"
                      : !written.confirmed ? "in place, not confirmed"
                                           : "in place, not tidied up";
    std::fprintf(stderr, "%s: %s: %s\n", how, written.failed.path.toLocal8Bit().constData(),
                 written.failed.reason.toLocal8Bit().constData());
    return !written.inPlace ? 1 : !written.confirmed ? 3 : 4;
}
