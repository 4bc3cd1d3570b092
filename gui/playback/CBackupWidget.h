#pragma once
// Function page 35: copies the logged-in user's data files and map pictures into a chosen folder
// (owner-only, with a marker naming the user and a list of the files it wrote) that is empty or
// holds a backup of the same user, whose listed files the new one replaces (another user's backup:
// the administrator's choice; files the program did not write stay), restores a backup of
// the same user (any folder for the administrator) through the restore program Movako (which runs once this
// program has ended), and converts a recorded .h264 file into an AVI file through the library.
#include <QWidget>
#include <memory>

namespace pelko::backupfolder {
class UsersFolderLock;
}
namespace backupcopy {
struct Written;
}
class QLineEdit;
class QToolButton;
class BackgroundTask;

class CBackupWidget : public QWidget
{
    Q_OBJECT

public:
    explicit CBackupWidget(QWidget* parent = nullptr);
    ~CBackupWidget() override;

    static void registerPage();
    // The restore program, beside the program.
    static QString restoreProgram();
    // The restore program's report of a restore it could not do (nothing was changed), and of one
    // it did, in the application folder.
    static QString restoreReportPath();
    static QString restoreDoneReportPath();
    // At start-up: tells the user of each restore done, refused or stopped since the last run, with
    // every line of its report (each also written to the client log as a warning), and
    // forgets each report once its box was closed by the user (a request to end keeps it for the
    // next start); false when there was none. Only a report that is a regular file of the
    // program's user, under its one name, is read.
    static bool reportRestore(QWidget* parent);
    // The note a backup keeps in the application folder while it is under way (its folder, its
    // user and its id, one a line); one left behind is a backup that was stopped.
    static QString backupNotePath();
    // Writes that note for a backup of userName into folder, named id in its list; what a write of
    // it that was stopped left beside it goes first.
    static bool noteBackupUnderWay(const QString& folder, const QString& userName, const QString& id);
    // At start-up: tells the user of a backup that was stopped on its way, and which backup its
    // folder holds whole (the new one when it had got that far, else the earlier one); false when
    // there was none. The note goes once it has been shown; what a write of the note that was
    // stopped left beside it goes at once.
    static bool reportInterruptedBackup(QWidget* parent);
    // At start-up, before anything of a user's is read: the users folder's lock, held shared for
    // the program's run so that no restore works on a user folder meanwhile. Taken once no restore
    // works there (waiting up to waitMs); what a restore that was stopped left is settled first
    // (finished or undone, and reported for reportRestore) unless another instance runs; a restore
    // the last run asked for that still runs (it holds its note) gets the lock first. While a
    // restore works a box says at once that the start waits; the lock turns shared without
    // waiting. Null, with the user told, when a restore still works after waitMs, and at once when
    // the user leaves the box or the program is asked to end: the program must not start then.
    static std::unique_ptr<pelko::backupfolder::UsersFolderLock> holdUsersFolder(int waitMs);
    // The file Backup writes into its folder once the backup's list is in place, with the name of
    // the user whose data it holds; the list names that user too, committed with the files, and
    // its name comes first (the marker speaks for a list without owner: an earlier program's). A
    // restore takes a folder only with the logged-in user's name there, unless the administrator
    // restores a folder that names no owner, and a backup goes into a folder only with no owner
    // and nothing else there (what a stopped first backup left aside), or with the logged-in
    // user's name (the administrator: any name). Neither Backup nor the restore program copies it
    // as data.
    static QString markerFileName();
    // What the page tells of a backup into folder that ended so: done; in place but not confirmed by
    // the disk, or not tidied up (what and why); or not written (what and why), with the backup the
    // folder holds then.
    static QString backupOutcomeText(const backupcopy::Written& written, const QString& folder);

    QLineEdit* backupPathEdit() const { return m_backupPathEdit; }
    QLineEdit* recoveryPathEdit() const { return m_recoveryPathEdit; }
    QLineEdit* h264FileEdit() const { return m_h264FileEdit; }
    QLineEdit* aviPathEdit() const { return m_aviPathEdit; }
    // Runs a backup's copies or a conversion off the GUI thread; Backup and Convert wait for it.
    BackgroundTask* work() const { return m_work; }

public slots:
    void onDevicesExportPathBtnClicked();
    void onDevicesExportClicked();
    void onDevicesImportPathBtnClicked();
    void onDevicesImportClicked();
    void onbtnH264BackClicked();
    void onbtnAviBrowseClicked();
    void onbtnConvertClicked();

private:
    void chooseFolderInto(QLineEdit* edit);
    void takeChosenPath(QLineEdit* edit, const QString& path);

    QLineEdit* m_backupPathEdit = nullptr;
    QLineEdit* m_recoveryPathEdit = nullptr;
    QLineEdit* m_h264FileEdit = nullptr;
    QLineEdit* m_aviPathEdit = nullptr;
    QToolButton* m_backupButton = nullptr;
    QToolButton* m_convertButton = nullptr;
    BackgroundTask* m_work = nullptr;
};
