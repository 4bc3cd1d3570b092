#include "gui/playback/CBackupWidget.h"
#include "gui/app/AppLog.h"

#include "gui/app/AppDirectory.h"
#include "gui/app/BackgroundTask.h"
#include "gui/app/EndRequests.h"
#include "gui/app/FuncWidgetManager.h"
#include "gui/app/GlobalLogic.h"
#include "gui/app/ProgramLog.h"
#include "gui/app/UserFolder.h"
#include "gui/playback/BackupCopy.h"
#include "gui/widgets/CMessageBox.h"
#include "gui/widgets/Choosers.h"
#include "gui/widgets/FancyMessageBox.h"
#include "platform/backupfolder/BackupFolder.h"
#include "platform/backupfolder/RestoreJournal.h"
#include "platform/fileguard/FileGuard.h"
#include "platform/privatefiles/PrivateFiles.h"
#include "platform/sweep/Sweep.h"

#include "PelkoClient.h"

#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QUuid>
#include <QVBoxLayout>
#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>

namespace {

const char* const kQuoteRefusal = "path name can't contains American single quotes!";

QToolButton* button(const QString& text, QWidget* parent)
{
    auto* b = new QToolButton(parent);
    b->setText(text);
    b->setObjectName(QStringLiteral("CommonToolButton"));
    return b;
}

QLineEdit* pathEdit(QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setEnabled(false);
    return edit;
}

// Shows a box of the start-up unless the program is asked to end; a request to end that comes while
// it shows closes it at once. False when the box was not read to its end (the request came).
bool tellUnlessEnding(const std::function<void()>& show)
{
    if (CEndRequests::requestedSignal())
        return false;
    QObject scope;
    if (CEndRequests* ends = CEndRequests::instance())
        QObject::connect(ends, &CEndRequests::requested, &scope, [] {
            for (int i = 0; i < 4; ++i) {
                QWidget* modal = QApplication::activeModalWidget();
                if (!modal || !modal->close())
                    return;
            }
        });
    show();
    return !CEndRequests::requestedSignal();
}

// A marker is a name, a few bytes; anything larger was not written by Backup.
constexpr qint64 kMarkerLimit = 4096;

// The logged-in client user, zeroed when nobody is logged in.
Pelko_UserInfo loggedInUser()
{
    Pelko_UserInfo user;
    std::memset(&user, 0, sizeof user);
    if (CGlobalLogic::instance()->getLoginedUser(&user) != 1)
        std::memset(&user, 0, sizeof user);
    return user;
}

bool isAdministrator(const Pelko_UserInfo& user)
{
    return user.Name[0] != '\0' && user.Type == 0;
}

// Whether path is the program's data folder or lies inside it (links resolved): the users' live
// files, which neither a backup may overwrite nor a restore may take from another user.
bool insideDataFolder(const QString& path)
{
    const QString data = QFileInfo(appDirectory() + QStringLiteral("/data")).canonicalFilePath();
    const QString folder = QFileInfo(path).canonicalFilePath();
    return !data.isEmpty() && !folder.isEmpty() &&
           (folder == data || folder.startsWith(data + QLatin1Char('/')));
}

// The name the folder's marker gives as the backup's owner; empty when there is no marker that
// Backup could have written.
QString markedOwner(const QString& folder)
{
    const QFileInfo marker(folder + QLatin1Char('/') + CBackupWidget::markerFileName());
    if (marker.isSymLink() || !marker.isFile() || marker.size() > kMarkerLimit)
        return QString();
    QFile file(marker.filePath());
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.read(kMarkerLimit)).trimmed();
}

// Whose backup the folder holds: the owner its list names, committed with the backup's files; for
// a list without owner (an earlier program's backup) the marker's name. Empty when none is named.
QString backupOwner(const QString& folder)
{
    return pelko::backupfolder::ownerOf(backupcopy::backupList(folder), markedOwner(folder));
}

// Whether name, in a folder chosen for a backup, is what a backup that never reached its commit
// left: a copy's temporary or its database journal (of the top, or of "maps" with prefix "maps/").
bool isLeftover(const QString& prefix, const QString& name)
{
    return !pelko::backupfolder::leftoverEntry(prefix, name).isEmpty();
}

// What a folder chosen for a backup holds: nothing at all, a backup (its list or marker names the
// owner), or other things, which are no backup of this program's and are left alone.
enum class FolderKind
{
    Empty,
    Backup,
    Other
};

FolderKind folderKind(const QString& folder, QString* owner)
{
    *owner = backupOwner(folder);
    if (!owner->isEmpty())
        return FolderKind::Backup;
    // What a first backup that stopped before its commit left, and nothing else: its copies'
    // temporaries, a "maps" folder holding only such, a list without owner.
    const QDir::Filters all = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
    for (const QFileInfo& entry : QDir(folder).entryInfoList(all)) {
        const QString name = entry.fileName();
        if (name == pelko::backupfolder::listFileName() || (!entry.isDir() && isLeftover({}, name)))
            continue;
        if (name == QLatin1String("maps") && entry.isDir() && !entry.isSymLink()) {
            const QFileInfoList inMaps = QDir(entry.filePath()).entryInfoList(all);
            if (std::all_of(inMaps.begin(), inMaps.end(), [](const QFileInfo& picture) {
                    return !picture.isDir() && isLeftover(QStringLiteral("maps/"), picture.fileName());
                }))
                continue;
        }
        return FolderKind::Other;
    }
    return FolderKind::Empty;
}

// Removes a note or a report of the program's folder, walked down from that folder (a link goes as
// a link); what stays is told in the error log.
void removeFromProgramFolder(const QString& path)
{
    const QFileInfo file(path);
    const pelko::sweep::Outcome removed =
        pelko::sweep::Root(QFile::encodeName(file.absolutePath()).toStdString())
            .removeFile(QFile::encodeName(file.fileName()).toStdString(), pelko::sweep::Take::AnyEntry);
    if (!removed.ok())
        qCWarning(lcTarvo).noquote() << "not removed:" << QString::fromStdString(removed.text());
}

} // namespace

CBackupWidget::CBackupWidget(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("CBackupWidget"));
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(20, 20, 20, 4);

    auto* database = new QGroupBox(tr("Database Backup"), this);
    database->setObjectName(QStringLiteral("ButtonPanelGroup"));
    database->setMinimumHeight(200);
    auto* databaseArea = new QWidget(database);
    databaseArea->setGeometry(30, 30, 700, 150);
    auto* databaseGrid = new QGridLayout(databaseArea);
    m_backupPathEdit = pathEdit(databaseArea);
    m_recoveryPathEdit = pathEdit(databaseArea);
    auto* backupBrowse = button(tr("Browse"), databaseArea);
    auto* backup = button(tr("Backup"), databaseArea);
    auto* recoveryBrowse = button(tr("Browse"), databaseArea);
    auto* recovery = button(tr("Recovery"), databaseArea);
    databaseGrid->addWidget(new QLabel(tr("Backup data path:"), databaseArea), 0, 0);
    databaseGrid->addWidget(m_backupPathEdit, 0, 1);
    databaseGrid->addWidget(backupBrowse, 0, 2);
    databaseGrid->addWidget(backup, 0, 3);
    databaseGrid->addWidget(new QLabel(tr("Recovery data path:"), databaseArea), 1, 0);
    databaseGrid->addWidget(m_recoveryPathEdit, 1, 1);
    databaseGrid->addWidget(recoveryBrowse, 1, 2);
    databaseGrid->addWidget(recovery, 1, 3);
    page->addWidget(database);

    auto* records = new QGroupBox(tr("Record Backup"), this);
    records->setObjectName(QStringLiteral("ButtonPanelGroup"));
    records->setMinimumHeight(200);
    auto* recordArea = new QWidget(records);
    recordArea->setGeometry(30, 30, 780, 150);
    auto* recordGrid = new QGridLayout(recordArea);
    m_h264FileEdit = pathEdit(recordArea);
    m_aviPathEdit = pathEdit(recordArea);
    auto* h264Browse = button(tr("Browse"), recordArea);
    auto* aviBrowse = button(tr("Browse"), recordArea);
    auto* convert = button(tr("H264 to avi Convert"), recordArea);
    recordGrid->addWidget(new QLabel(tr("H264 Record file:"), recordArea), 3, 0);
    recordGrid->addWidget(m_h264FileEdit, 3, 1);
    recordGrid->addWidget(h264Browse, 3, 2);
    recordGrid->addWidget(new QLabel(tr("Save avi File path:"), recordArea), 4, 0);
    recordGrid->addWidget(m_aviPathEdit, 4, 1);
    recordGrid->addWidget(aviBrowse, 4, 2);
    recordGrid->addWidget(convert, 4, 3);
    page->addWidget(records);

    m_backupPathEdit->setObjectName(QStringLiteral("m_backupPathEdit"));
    m_recoveryPathEdit->setObjectName(QStringLiteral("m_recoveryPathEdit"));
    m_h264FileEdit->setObjectName(QStringLiteral("m_h264FileEdit"));
    m_aviPathEdit->setObjectName(QStringLiteral("m_aviPathEdit"));

    m_backupButton = backup;
    m_convertButton = convert;
    m_work = new BackgroundTask(this);
    // One copy or conversion at a time; the page stays usable meanwhile.
    connect(m_work, &BackgroundTask::runningChanged, this, [this](bool running) {
        m_backupButton->setEnabled(!running);
        m_convertButton->setEnabled(!running);
    });

    connect(backupBrowse, &QToolButton::clicked, this, &CBackupWidget::onDevicesExportPathBtnClicked);
    connect(backup, &QToolButton::clicked, this, &CBackupWidget::onDevicesExportClicked);
    connect(recoveryBrowse, &QToolButton::clicked, this, &CBackupWidget::onDevicesImportPathBtnClicked);
    connect(recovery, &QToolButton::clicked, this, &CBackupWidget::onDevicesImportClicked);
    connect(h264Browse, &QToolButton::clicked, this, &CBackupWidget::onbtnH264BackClicked);
    connect(aviBrowse, &QToolButton::clicked, this, &CBackupWidget::onbtnAviBrowseClicked);
    connect(convert, &QToolButton::clicked, this, &CBackupWidget::onbtnConvertClicked);
}

CBackupWidget::~CBackupWidget()
{
    // A backup under way is completed, and its result told, before the page goes.
    m_work->finish();
}

void CBackupWidget::registerPage()
{
    CFuncWidgetManager::setPageCreator(FuncWidget_Backup, [](int) -> QWidget* { return new CBackupWidget; });
}

QString CBackupWidget::markerFileName()
{
    return pelko::backupfolder::markerFileName();
}

QString CBackupWidget::restoreProgram()
{
    return appDirectory() + QStringLiteral("/Movako");
}

QString CBackupWidget::restoreReportPath()
{
    return appDirectory() + QStringLiteral("/restore-failed.txt");
}

QString CBackupWidget::restoreDoneReportPath()
{
    return appDirectory() + QStringLiteral("/restore-done.txt");
}

std::unique_ptr<pelko::backupfolder::UsersFolderLock> CBackupWidget::holdUsersFolder(int waitMs)
{
    namespace backupfolder = pelko::backupfolder;
    const QString appDir = appDirectory();
    pelko::makePrivateDirectories(appDir, {QStringLiteral("data"), QStringLiteral("users")});
    const std::string users = QFile::encodeName(appDir + QStringLiteral("/data/users")).toStdString();
    const std::string app = QFile::encodeName(appDir).toStdString();
    auto lock = std::make_unique<backupfolder::UsersFolderLock>(users);
    // Where no lock can be made no restore can run either.
    if (!lock->usable()) {
        qCWarning(lcTarvo) << "the users folder's lock cannot be opened";
        return lock;
    }
    QElapsedTimer waited;
    waited.start();
    // Shown at once when a restore is found under way, and gone when the wait ends.
    std::unique_ptr<QMessageBox> waitBox;
    bool leave = false;
    for (;;) {
        if (lock->tryExclusive()) {
            backupfolder::settleInterruptedRestores(users, app);
            // The restore program the last run asked for may still wait for it to end, or check the
            // backup, before it takes the lock: the program lets it have the lock. Otherwise the
            // lock turns shared without waiting (a restore that took it in between is waited for
            // here, never in a wait without bound).
            if (backupfolder::settleAskedRestore(app) != backupfolder::AskedRestore::Running &&
                lock->tryShared())
                return lock;
            lock->release();
        } else if (lock->tryShared()) {
            // Held shared: another instance runs, no restore; what a stopped restore left waits for a
            // start of the program alone.
            return lock;
        }
        if (leave || CEndRequests::requestedSignal()) {
            qCWarning(lcTarvo) << "the wait for a restore of the data was ended";
            return nullptr;
        }
        if (waited.elapsed() >= waitMs)
            break;
        if (!waitBox) {
            qCWarning(lcTarvo) << "a restore of the data is under way; waiting for it to end";
            waitBox = std::make_unique<QMessageBox>(
                QMessageBox::Information, tr("Prompt"),
                tr("A restore of the data is under way: the program starts once it has ended."));
            waitBox->setObjectName(QStringLiteral("RestoreWaitBox"));
            QPushButton* exit = waitBox->addButton(tr("Exit"), QMessageBox::RejectRole);
            exit->setObjectName(QStringLiteral("RestoreWaitExit"));
            waitBox->setModal(false);
            QObject::connect(waitBox.get(), &QMessageBox::finished, waitBox.get(),
                             [&leave] { leave = true; });
            waitBox->show();
        }
        // The wait goes on on the event loop: the box paints, answers, and a request to end is heard.
        QEventLoop loop;
        QTimer::singleShot(50, &loop, &QEventLoop::quit);
        QObject::connect(waitBox.get(), &QMessageBox::finished, &loop, &QEventLoop::quit);
        if (CEndRequests* ends = CEndRequests::instance())
            QObject::connect(ends, &CEndRequests::requested, &loop, &QEventLoop::quit);
        loop.exec();
    }
    waitBox.reset();
    qCWarning(lcTarvo) << "a restore of the data is under way; the program does not start";
    tellUnlessEnding([] {
        CMessageBox::warning(nullptr, tr("Prompt"),
                             tr("A restore of the data is under way: start the program again once it has "
                                "ended."),
                             tr("OK"));
    });
    return nullptr;
}

QString CBackupWidget::backupNotePath()
{
    return appDirectory() + QStringLiteral("/backup-under-way.txt");
}

namespace {

// Removes what a write of the backup's note that was stopped left in the application folder: its
// temporaries, "<note>.XXXXXX" (mkstemp's).
void dropNoteTemporaries()
{
    const QString note = QFileInfo(CBackupWidget::backupNotePath()).fileName() + QLatin1Char('.');
    const QString folder = appDirectory();
    for (const QString& name : QDir(folder).entryList({note + QStringLiteral("??????")},
                                                      QDir::Files | QDir::Hidden | QDir::System)) {
        const QString tail = name.mid(note.size());
        if (!std::all_of(tail.begin(), tail.end(),
                         [](QChar c) { return c.isLetterOrNumber() && c.unicode() < 128; }))
            continue;
        const pelko::sweep::Outcome removed = pelko::sweep::removeFile(
            QFile::encodeName(folder + QLatin1Char('/') + name).toStdString(), pelko::sweep::Take::OwnFile);
        if (!removed.ok())
            qCWarning(lcTarvo) << "a stopped backup's note stays:" << QString::fromStdString(removed.text());
    }
}

} // namespace

bool CBackupWidget::noteBackupUnderWay(const QString& folder, const QString& userName, const QString& id)
{
    dropNoteTemporaries();
    return pelko::writePrivateFile(
        backupNotePath(),
        (folder + QLatin1Char('\n') + userName + QLatin1Char('\n') + id + QLatin1Char('\n')).toUtf8());
}

bool CBackupWidget::reportInterruptedBackup(QWidget* parent)
{
    dropNoteTemporaries();
    const QString path = backupNotePath();
    QByteArray bytes;
    const pelko::fileguard::Outcome read = pelko::fileguard::readOwnRegularFile(path, 64 * 1024, &bytes);
    if (read.absent())
        return false;
    const QStringList lines = QString::fromUtf8(bytes).split(QLatin1Char('\n'));
    const QString folder = lines.value(0);
    const QString id = lines.value(2);
    QString text;
    if (!read.loaded() || folder.isEmpty()) {
        text = tr("A backup was stopped before it ended; which folder it was written into is not known.");
    } else if (!id.isEmpty() && backupcopy::backupList(folder).id == id) {
        text = CMessageBox::richText(
            tr("The backup into %1 was stopped before it ended, once the new backup was whole: the folder "
               "holds the new backup."),
            {QDir::toNativeSeparators(folder)});
    } else {
        text =
            CMessageBox::richText(tr("The backup into %1 was stopped before it ended: the new backup was not "
                                     "written, and the folder holds the backup it held before, as it was."),
                                  {QDir::toNativeSeparators(folder)});
    }
    qCWarning(lcTarvo) << "a backup was stopped before it ended:" << folder;
    // A box closed by a request to end was not read: it is shown again at the next start.
    if (tellUnlessEnding([&] { CMessageBox::warning(parent, tr("Prompt"), text, tr("OK")); }))
        removeFromProgramFolder(path);
    return true;
}

bool CBackupWidget::reportRestore(QWidget* parent)
{
    bool told = false;
    // Every restore told since the last start: the restore program's own report, and one for each
    // restore a start settled ("restore-failed-2.txt" and on), the failures first.
    QStringList paths;
    const QStringList names =
        QDir(appDirectory()).entryList(QDir::Files | QDir::System | QDir::Hidden, QDir::Name);
    for (const QString& first : {restoreReportPath(), restoreDoneReportPath()}) {
        const QString stem = QFileInfo(first).completeBaseName();
        if (QFileInfo(first).exists() || QFileInfo(first).isSymLink())
            paths << first;
        for (const QString& name : names) {
            if (name.startsWith(stem + QLatin1Char('-')) &&
                pelko::backupfolder::isReportName(QFile::encodeName(name).toStdString()))
                paths << appDirectory() + QLatin1Char('/') + name;
        }
    }
    for (const QString& path : paths) {
        // A report the user has not seen to its end (the program asked to end meanwhile) stays for
        // the next start.
        if (CEndRequests::requestedSignal())
            break;
        QByteArray bytes;
        // Only the restore program's own report is read: a link or a second name in its place would
        // show another file's text before anyone has logged in.
        const pelko::fileguard::Outcome read = pelko::fileguard::readOwnRegularFile(path, 64 * 1024, &bytes);
        if (read.absent())
            continue;
        told = true;
        const auto show = [&](const std::function<void()>& box) {
            if (tellUnlessEnding(box))
                removeFromProgramFolder(path);
        };
        if (!read.loaded()) {
            qCWarning(lcTarvo) << "restore report" << path << "not read:" << read.reason;
            show([&] {
                CMessageBox::warning(parent, tr("Prompt"),
                                     CMessageBox::richText(tr("The restore report %1 was not read: %2."),
                                                           {QDir::toNativeSeparators(path), read.reason}),
                                     tr("OK"));
            });
            continue;
        }
        qCWarning(lcTarvo) << "telling the restore report" << path;
        // Backup folder, user folder, outcome, then the refused files or the failed step.
        const QStringList lines = QString::fromUtf8(bytes).split(QLatin1Char('\n'));
        const QString backup = QDir::toNativeSeparators(lines.value(0));
        const QString outcome = lines.value(2).trimmed();
        QStringList details;
        // Every line: a long report scrolls in its box.
        for (int i = 3; i < lines.size(); ++i) {
            if (!lines.at(i).trimmed().isEmpty())
                details << lines.at(i).trimmed();
        }
        // Every line of the report is kept where the user looks for what went wrong, too: a folder
        // the restore could not remove still holds the earlier data, passwords and all.
        for (const QString& detail : details) {
            const QString line =
                tr("Restore from %1 (%2): %3").arg(backup, outcome, QDir::toNativeSeparators(detail));
            qCWarning(lcTarvo) << line;
            queueProgramLog(programWarningRecord(line));
        }
        if (outcome == QLatin1String("done") || outcome == QLatin1String("superseded")) {
            QString text = CMessageBox::richText(outcome == QLatin1String("done")
                                                     ? tr("The data were restored from the backup %1.")
                                                     : tr("The restore from the backup %1 was followed "
                                                          "by a later restore: your data are as that one "
                                                          "left them."),
                                                 {backup});
            for (const QString& detail : details)
                text += QStringLiteral("<br>") + QDir::toNativeSeparators(detail).toHtmlEscaped();
            show([&] {
                CMessageBox::showMessageBox(
                    parent, details.isEmpty() ? QMessageBox::Information : QMessageBox::Warning, tr("Prompt"),
                    text, tr("OK"), QString(), QString(), 0, -1, false);
            });
            continue;
        }
        if (outcome == QLatin1String("not undone")) {
            // The user folder holds neither the old data nor the restored ones: where they are is
            // said, and nothing claims that the data are as they were.
            QString text = CMessageBox::richText(
                tr("The data were not restored from the backup %1, and your data could not be put back "
                   "in place: they are kept as follows."),
                {backup});
            for (const QString& detail : details)
                text += QStringLiteral("<br>") + QDir::toNativeSeparators(detail).toHtmlEscaped();
            show([&] { CMessageBox::warning(parent, tr("Prompt"), text, tr("OK")); });
            continue;
        }
        QString reason;
        if (outcome == QLatin1String("program still running"))
            reason = tr("the program did not end in time");
        else if (outcome == QLatin1String("not a folder"))
            reason = tr("the backup folder or the user folder is missing");
        else if (outcome == QLatin1String("files refused"))
            reason = tr("the backup holds files that cannot be restored");
        else if (outcome == QLatin1String("another user's"))
            reason = tr("the backup holds another user's data");
        else if (outcome == QLatin1String("not staged"))
            reason = tr("the restored data could not be written beside yours");
        else if (outcome == QLatin1String("interrupted"))
            reason = tr("the restore was stopped before it ended");
        else if (outcome == QLatin1String("untold"))
            reason = tr("the restore program ended before it could tell how it went");
        else
            reason = outcome.isEmpty() ? tr("unknown") : outcome;
        QString text = CMessageBox::richText(
            tr("The data were not restored from the backup %1: %2. Nothing was changed: your data are as "
               "they were."),
            {backup, reason});
        for (const QString& detail : details)
            text += QStringLiteral("<br>") + detail.toHtmlEscaped();
        show([&] { CMessageBox::warning(parent, tr("Prompt"), text, tr("OK")); });
    }
    return told;
}

void CBackupWidget::takeChosenPath(QLineEdit* edit, const QString& path)
{
    if (path.contains(QLatin1Char('\''))) {
        showMessage(tr(kQuoteRefusal));
        return;
    }
    // A path longer than its field shows from its start, as every field that shows a value it
    // was given (the end cut at the field's right edge reads as "goes on"; a tail from the middle
    // of a folder name would pass for the whole path); the tip holds the whole path.
    edit->setText(path);
    edit->setCursorPosition(0);
    edit->setToolTip(path);
}

void CBackupWidget::chooseFolderInto(QLineEdit* edit)
{
    takeChosenPath(edit, kit::chooseFolder(this, tr("browse folder"), QStringLiteral("/")));
}

void CBackupWidget::onDevicesExportPathBtnClicked()
{
    chooseFolderInto(m_backupPathEdit);
}

void CBackupWidget::onDevicesImportPathBtnClicked()
{
    chooseFolderInto(m_recoveryPathEdit);
}

void CBackupWidget::onbtnAviBrowseClicked()
{
    chooseFolderInto(m_aviPathEdit);
}

void CBackupWidget::onbtnH264BackClicked()
{
    takeChosenPath(m_h264FileEdit, kit::chooseOpenFile(this, tr("Look up File"), QStringLiteral("/"),
                                                       tr("H264 Record File") + QStringLiteral("(*.h264)")));
}

void CBackupWidget::onDevicesExportClicked()
{
    const QString target = m_backupPathEdit->text();
    if (target.contains(QLatin1Char('\''))) {
        showMessage(tr(kQuoteRefusal));
        return;
    }
    if (target.isEmpty() || !QFileInfo(target).isDir()) {
        showMessage(tr("please select file path"));
        return;
    }
    // Copies there would replace the live files of this or another user.
    if (insideDataFolder(target)) {
        showMessage(tr("A backup cannot be written into the program's data folder"));
        return;
    }
    const QString userName = loggedInUserName();
    const QString userDir = userFolder(userName);
    if (userDir.isEmpty() || !QFileInfo(userDir).isDir())
        return;
    // A backup is one user's, whole: it goes into an empty folder or replaces a backup of the same
    // user. Another user's backup is replaced (whole) only by the administrator; a folder holding
    // anything else is no backup folder, and nothing in it is overwritten or removed.
    QString owner;
    const FolderKind kind = folderKind(target, &owner);
    if (kind == FolderKind::Other) {
        showMessage(tr("The folder holds other files: a backup goes into an empty folder or replaces a "
                       "backup of yours"));
        return;
    }
    if (kind == FolderKind::Backup && owner != userName && !isAdministrator(loggedInUser())) {
        showMessage(tr("The folder holds another user's backup, which only the administrator may "
                       "replace: choose an empty folder or a backup of yours"));
        return;
    }
    // Until the backup has ended and told its end, a note says that it is under way: a backup
    // stopped on its way (the program killed, the machine off) is told at the next start.
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QString note = backupNotePath();
    if (!noteBackupUnderWay(target, userName, id))
        qCWarning(lcTarvo) << "the note of the backup under way could not be written:" << note;
    // The copies may be large, or go to a slow disk: they are made off the GUI thread.
    auto written = std::make_shared<backupcopy::Written>();
    m_work->start([written, userName, userDir, target,
                   id] { *written = backupcopy::writeBackup(userName, userDir, target, id); },
                  [written, note, target] {
                      removeFromProgramFolder(note);
                      const QString text = backupOutcomeText(*written, target);
                      if (!written->whole())
                          qCWarning(lcTarvo).noquote() << text;
                      showMessage(text);
                  });
}

QString CBackupWidget::backupOutcomeText(const backupcopy::Written& written, const QString& folder)
{
    const QString where = QDir::toNativeSeparators(folder);
    const QString failed = QDir::toNativeSeparators(written.failed.path);
    if (written.whole())
        return tr("Backup data succeed");
    if (written.inPlace && !written.confirmed)
        return tr("The backup is in place in %1, but the disk did not confirm it was written: %2")
            .arg(where, written.failed.reason);
    if (written.inPlace)
        return tr("The backup is in place in %1, but %2 could not be tidied up: %3")
            .arg(where, failed, written.failed.reason);
    const QString what =
        written.failed.reading
            ? tr("Backup failed: %1 could not be read: %2.").arg(failed, written.failed.reason)
            : tr("Backup failed: %1 could not be written: %2.").arg(failed, written.failed.reason);
    return what + QLatin1Char(' ') +
           (written.hadBackup ? tr("The folder holds the backup it held before, as it was.")
                              : tr("No backup was written into the folder."));
}

void CBackupWidget::onDevicesImportClicked()
{
    const QString source = m_recoveryPathEdit->text();
    if (source.contains(QLatin1Char('\''))) {
        showMessage(tr(kQuoteRefusal));
        return;
    }
    if (source.isEmpty() || !QFileInfo(source).isDir()) {
        showMessage(tr("please select file path"));
        return;
    }
    // A folder Backup wrote for this user, or the administrator's choice: anything else may hold
    // another user's devices and passwords.
    const Pelko_UserInfo user = loggedInUser();
    const QString name = QString::fromLocal8Bit(user.Name, int(strnlen(user.Name, sizeof user.Name)));
    const QString owner = backupOwner(source);
    if (!isAdministrator(user)) {
        if (name.isEmpty() || insideDataFolder(source) || owner != name) {
            showMessage(tr("Only a backup of your own data can be restored; other folders need the "
                           "administrator"));
            return;
        }
    } else if (!owner.isEmpty() && owner != name) {
        // Another user's backup, by its committed list: its data are not the administrator's.
        showMessage(tr("The folder holds the backup of %1, not of your data: it is not restored").arg(owner));
        return;
    }
    if (CMessageBox::question(window(), tr("Prompt"),
                              tr("Recovery data need reboot the application, do you reboot application now?"),
                              tr("Yes"), tr("No")) != 0)
        return;
    kit::ProcessStart start;
    start.program = restoreProgram();
    start.arguments = {source, loggedInUserFolder()};
    start.workingDirectory = appDirectory();
    // The restore waits for this instance alone to end; another one running from the same folder
    // (another user's, say) is not the one that has the user's files open.
    start.environment = {QStringLiteral("MOVAKO_PROGRAM_PID=%1").arg(QCoreApplication::applicationPid())};
    // A note of the restore asked for, which the restore program takes over: a restore that ends
    // without its report (killed on its way, its report not written) is told at the next start.
    const std::string appDir = QFile::encodeName(appDirectory()).toStdString();
    if (!pelko::backupfolder::writeAskedNote(appDir, QFile::encodeName(source).toStdString(),
                                             QFile::encodeName(loggedInUserFolder()).toStdString()))
        qCWarning(lcTarvo) << "the note of the restore asked for could not be written";
    if (!kit::startDetached(start)) {
        pelko::backupfolder::dropAskedNote(appDir);
        // Without the restore program nothing would bring the backup back: the program stays.
        showMessage(tr("The restore program could not be started: %1").arg(start.program));
        return;
    }
    QCoreApplication::exit(0);
}

void CBackupWidget::onbtnConvertClicked()
{
    const QString source = m_h264FileEdit->text();
    if (source.isEmpty() || !source.endsWith(QStringLiteral(".h264"))) {
        showMessage(tr("Please select record file format in h264"));
        return;
    }
    const QString folder = m_aviPathEdit->text();
    if (folder.isEmpty()) {
        showMessage(tr("please select file path"));
        return;
    }
    if (!QFileInfo(folder).isDir()) {
        showMessage(tr("Directory does not exist"));
        return;
    }
    const QString name = source.mid(source.lastIndexOf(QLatin1Char('/')));
    const QString avi = name.left(name.size() - 5) + QStringLiteral(".avi");
    qCDebug(lcTarvo) << name << avi;
    // A whole recording is converted: off the GUI thread, as the library's call waits for it.
    m_work->start(
        [source, target = folder + avi] { CGlobalLogic::instance()->convertH264ToAvi(source, target); }, {});
}
