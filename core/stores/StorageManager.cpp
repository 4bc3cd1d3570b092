/*
 * Keeps the list of local recording files and the weekly plans of the live windows in storage.db,
 * and makes room on the record disks by removing the oldest recordings. A finished recording is
 * entered with the disk it lies on, and that same disk text later selects the rows to recycle.
 * Recycling reads rows a page at a time, proves from the path that each file is a recording,
 * removes the file through the sweep code and then drops its row. The disks come from a provider
 * that must be set before recordings are added, otherwise their rows carry no disk. One mutex
 * covers the recording queries, a second lets one recycling pass run at a time and a third guards
 * the provider.
 */
#include "core/stores/StorageManager.h"

#include "core/base/CodePage.h"
#include "core/base/DebugLog.h"
#include "core/base/EventSink.h"
#include "core/base/LibraryParts.h"
#include "core/base/WriteLogThread.h"
#include "core/stores/StoreBase.h"
#include "platform/sweep/Sweep.h"

#include <QDateTime>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QVariant>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

// Column order matters: readRows takes the columns of SELECT * by number, so a column put in
// between would shift each value after it. Date holds a number such as 20240307, and FileDriver
// the record disk as diskKeyOf returns it.
const char* const CStorageManager::kCreateManualRecord =
    "CREATE TABLE ManualRecord (ID INTEGER PRIMARY KEY AUTOINCREMENT,Wnd INTEGER NOT NULL,DevID INTEGER NOT "
    "NULL, "
    "Channel INTEGER NOT NULL, Date INTEGER NOT NULL,StartTime INTEGER NOT NULL, EndTime INTEGER NOT NULL, "
    "Type "
    "INTEGER NOT NULL, FileSize INTEGER NOT NULL, FileDriver VARCHAR(256) NOT NULL,FilePath VARCHAR(256) NOT "
    "NULL,Provider INTEGER NOT NULL)";
// Wnd is the primary key and is always given by kInsertPlan, so a second insert for the same
// window is refused; saveRecordPlans relies on that. fillPlan reads the columns by number in this
// order.
const char* const CStorageManager::kCreatePlan =
    "CREATE TABLE Plan (Wnd INTEGER PRIMARY KEY AUTOINCREMENT,Enable INTEGER NOT NULL,DaysOfWeek INTEGER NOT "
    "NULL, "
    "Begin INTEGER NOT NULL, End INTEGER NOT NULL, bDaysWeek INTEGER NOT NULL, bMon INTEGER NOT NULL, bTue "
    "INTEGER "
    "NOT NULL, bWedn INTEGER NOT NULL, bThur INTEGER NOT NULL, bFri INTEGER NOT NULL, bSat INTEGER NOT NULL, "
    "bSun "
    "INTEGER NOT NULL)";

namespace {

// One statement, so that the look for the file's row and the insert are one write: a file has one
// row, whoever enters it first (a recording found unfinished at start and its writer's stop).
const QString kInsertFile =
    QStringLiteral("INSERT INTO ManualRecord "
                   "(Wnd,DevID,Channel,Date,StartTime,EndTime,Type,FileSize,FileDriver,FilePath,Provider)"
                   "SELECT ?,?,?,?,?,?,?,?,?,?,? "
                   "WHERE NOT EXISTS (SELECT 1 FROM ManualRecord WHERE FilePath=?)");
// Finds recordings that overlap a span, both ends included. The end of the span is bound before
// its begin: for 100 to 200, a recording from 50 to 120 matches, since 50<=200 and 120>=100.
const QString kSelectByChannel = QStringLiteral(
    "SELECT * FROM ManualRecord WHERE DevID==? AND Channel== ? AND StartTime<=? AND EndTime>=?");
const QString kSelectByChannelType = QStringLiteral("SELECT * FROM ManualRecord WHERE DevID==? AND Channel== "
                                                    "? AND StartTime<=? AND EndTime>=? AND Type == ?");
const QString kSelectByWindow =
    QStringLiteral("SELECT * FROM ManualRecord WHERE Wnd==? AND StartTime<=? AND EndTime>=?");
// The start is bound twice: the row must begin exactly then and end later, so a row whose end
// equals its start is not found.
const QString kSelectTimes = QStringLiteral("SELECT StartTime,EndTime FROM ManualRecord WHERE DevID == ? AND "
                                            "Channel == ? AND StartTime == ? AND EndTime > ?");
const QString kDeleteByPath = QStringLiteral("DELETE From ManualRecord WHERE FilePath=?");
const QString kInsertPlan = QStringLiteral(
    "INSERT INTO Plan (Wnd,Enable,DaysOfWeek,Begin,End,bDaysWeek,bMon,bTue,bWedn,bThur,bFri,bSat,bSun)"
    "VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?)");
const QString kUpdatePlan = QStringLiteral(
    "UPDATE Plan SET "
    "Enable=?,DaysOfWeek=?,Begin=?,End=?,bDaysWeek=?,bMon=?,bTue=?,bWedn=?,bThur=?,bFri=?,bSat=?,"
    "bSun=? WHERE Wnd=?");
const QString kSelectPlans = QStringLiteral("SELECT * FROM Plan");
const QString kSelectPlan = QStringLiteral("SELECT * FROM Plan WHERE Wnd=?");

// Gives a disk one spelling, so that a disk configured as "/mnt/a/" and one as "/mnt/a" compare
// equal in FileDriver.
QByteArray withoutTrailingSlash(QByteArray path)
{
    // The size test leaves "/" as it is; chopped to an empty text, the root directory would be
    // taken for an unset disk and skipped.
    while (path.size() > 1 && path.endsWith('/'))
        path.chop(1);
    return path;
}

// The values of a plan entry after its window, in column order.
QVariantList planValues(const RecordPlanEntry& e)
{
    // The order must match kInsertPlan after Wnd and kUpdatePlan before its WHERE. The flags are
    // written as 0 or 1 whatever nonzero value the entry holds.
    return {e.Enable ? 1 : 0,    e.DaysOfWeek,   e.Begin,        e.End,
            e.bDaysWeek ? 1 : 0, e.bMon ? 1 : 0, e.bTue ? 1 : 0, e.bWedn ? 1 : 0,
            e.bThur ? 1 : 0,     e.bFri ? 1 : 0, e.bSat ? 1 : 0, e.bSun ? 1 : 0};
}

// Fills all but the window: column 0 is left to the caller, so e->Wnd must already be set.
void fillPlan(RecordPlanEntry* e, const QSqlQuery& row)
{
    e->Enable = row.value(1).toInt() != 0;
    // The stored days word is not read: every loaded plan counts its days the same way.
    e->DaysOfWeek = 1;
    e->Begin = row.value(3).toInt();
    e->End = row.value(4).toInt();
    e->bDaysWeek = row.value(5).toInt() != 0;
    e->bMon = row.value(6).toInt() != 0;
    e->bTue = row.value(7).toInt() != 0;
    e->bWedn = row.value(8).toInt() != 0;
    e->bThur = row.value(9).toInt() != 0;
    e->bFri = row.value(10).toInt() != 0;
    e->bSat = row.value(11).toInt() != 0;
    e->bSun = row.value(12).toInt() != 0;
}

// Window folders of a record directory: windows 0-255 record into "1" to "256".
constexpr int kHighestWindowFolder = 256;

// Where a row's path would lie were it a recording as the writer makes it on one of the disks:
// "<disk>Records/<window folder>/<yyyyMMddhhmmsszzz>.<avi|h264|h265>", text for text, so that no
// "..", "." or doubled separator leads elsewhere. The disk (as configured), the window folder and
// the file's name; false when the path is no such recording's.
bool recordingPlace(const QByteArray& path, const QList<QByteArray>& disks, QByteArray* disk,
                    QByteArray* window, QByteArray* name)
{
    // The pattern alone admits 1 to 999 without leading zeros; the comparison with
    // kHighestWindowFolder below cuts that to 256.
    static const QRegularExpression windowForm(QStringLiteral("^[1-9][0-9]{0,2}$"));
    // The 17 digits are yyyyMMddhhmmsszzz, for example 20240307153000123 for 15:30:00.123 on 7
    // March 2024. Only the count of digits is tested, not whether they make a real date.
    static const QRegularExpression nameForm(QStringLiteral("^[0-9]{17}\\.(avi|h264|h265)$"));
    for (const QByteArray& configured : disks) {
        const QByteArray root = withoutTrailingSlash(configured);
        if (root.isEmpty())
            continue;
        // The root directory already ends in a slash, so it gives "/Records/" and not
        // "//Records/", which no path would match.
        const QByteArray records = (root.endsWith('/') ? root : root + '/') + "Records/";
        if (!path.startsWith(records))
            continue;
        // Exactly two parts may follow Records. With disk "/mnt/a",
        // "/mnt/a/Records/12/20240307153000123.avi" gives "12" and the file name, while
        // "12//x.avi" and "12/../x.avi" give three parts and are refused. A mismatch goes on to
        // the next disk, since one disk may lie within another.
        const QList<QByteArray> parts = path.mid(records.size()).split('/');
        if (parts.size() != 2 || !windowForm.match(QString::fromLatin1(parts[0])).hasMatch() ||
            parts[0].toInt() > kHighestWindowFolder ||
            !nameForm.match(QString::fromLatin1(parts[1])).hasMatch())
            continue;
        *disk = root;
        *window = parts[0];
        *name = parts[1];
        return true;
    }
    return false;
}

// Removes a recording of the disk's Records folder: walked down from the disk, no link is followed
// and no mount is crossed on the way (the Records folder and the window folder are real folders on
// the disk's own mount), and the file goes only when it is a plain file of this user with one name.
pelko::sweep::Outcome removeRecording(const QByteArray& disk, const QByteArray& window,
                                      const QByteArray& name)
{
    // The disk is opened first and the rest is given relative to it, so the checks start at the
    // disk itself. An unusable disk returns its own refusal, which the caller treats like that of
    // a file that stays.
    const pelko::sweep::Root root(disk.toStdString());
    if (!root.usable())
        return root.refusal();
    return root.removeFile("Records/" + window.toStdString() + "/" + name.toStdString(),
                           pelko::sweep::Take::OwnFile);
}

} // namespace

CStorageManager* CStorageManager::instance()
{
    return pelko::libraryParts().recordingStore.get([] { return new CStorageManager; });
}

void CStorageManager::destroyInstance()
{
    pelko::endLibraryPart(&pelko::LibraryParts::recordingStore,
                          [](CStorageManager* object) { delete object; });
}

CStorageManager::CStorageManager()
    : m_store(std::make_unique<CStoreBase>(
          QStringLiteral("storage"), QStringLiteral("storage.db"),
          QStringList{QString::fromLatin1(kCreateManualRecord), QString::fromLatin1(kCreatePlan)}))
{
}

// Defined here, where StoreBase.h is included, because destroying the unique_ptr needs the
// complete CStoreBase type.
CStorageManager::~CStorageManager() = default;

void CStorageManager::setDiskRootsProvider(DiskRootsProvider provider)
{
    QMutexLocker lock(&m_providerMutex);
    m_diskRoots = std::move(provider);
}

QList<QByteArray> CStorageManager::diskRoots() const
{
    // The provider is copied under the lock and called after it is released, so a provider that
    // takes other locks, or sets a new provider, cannot deadlock on this mutex. An unset provider
    // gives an empty list.
    DiskRootsProvider provider;
    {
        QMutexLocker lock(&m_providerMutex);
        provider = m_diskRoots;
    }
    return provider ? provider() : QList<QByteArray>();
}

// Returns the configured disk that holds the path, without its trailing slash, or an empty text
// when none does. The result is stored in FileDriver and compared there as text, so its spelling
// must stay the one the recycling queries bind.
QByteArray CStorageManager::diskKeyOf(const QByteArray& path, const QList<QByteArray>& roots)
{
    QByteArray best;
    for (const QByteArray& configured : roots) {
        const QByteArray root = withoutTrailingSlash(configured);
        if (root.isEmpty())
            continue;
        // The character after the root must be a slash: "/mnt/ab/x" starts with "/mnt/a" but lies
        // on another disk. "/" needs its own case because its slash is already part of the root.
        const bool under =
            path == root || root == "/" ||
            (path.startsWith(root) && path.size() > root.size() && path.at(root.size()) == '/');
        // The longest root wins, whatever the order of the list: with "/mnt" and "/mnt/a", a file
        // below "/mnt/a/Records" belongs to "/mnt/a".
        if (under && root.size() > best.size())
            best = root;
    }
    return best;
}

// ---- Recording files ---------------------------------------------------------------------------

bool CStorageManager::addRecordFile(const RecordFileInfo& file)
{
    // A path without its terminator in the record was cut: it would name another file.
    if (strnlen(file.FilePath, sizeof file.FilePath) >= sizeof file.FilePath)
        return false;
    const QByteArray path = pelko::fieldBytes(file.FilePath);
    if (path.isEmpty())
        return false;
    // Worked out before m_lock is taken, so the provider is not called while the recording queries
    // are locked out.
    const QByteArray driver = diskKeyOf(path, diskRoots());
    const QDate date = QDateTime::fromSecsSinceEpoch(file.StartTime).date();
    // Packs the day of the start, in local time, into one number: 2024, 3 and 7 give 20240000 +
    // 300 + 7 = 20240307.
    const int dateNumber = date.year() * 10000 + date.month() * 100 + date.day();
    QMutexLocker lock(&m_lock);
    QString error;
    // Twelve values for eleven columns: the path comes again for the NOT EXISTS test. A path
    // already listed adds no row and is no error of the statement. An empty disk is passed as an
    // empty text and not as a null string, which would be bound as NULL and refused by the NOT
    // NULL column.
    const bool ok = m_store->exec(kInsertFile,
                                  {int(file.Wnd), qint64(file.DevID), int(file.Channel), dateNumber,
                                   file.StartTime, file.EndTime, int(file.Type), file.FileSize,
                                   driver.isEmpty() ? QStringLiteral("") : QString::fromLocal8Bit(driver),
                                   QString::fromLocal8Bit(path), file.Provider, QString::fromLocal8Bit(path)},
                                  nullptr, &error);
    if (!ok)
        qCDebug(lcPelkoStores).noquote() << "storage: insert of a record file failed:" << error;
    return ok;
}

// Turns rows of SELECT * into records and appends them; the return value is the size of the whole
// list, including what it held before. With existingOnly a row whose file is gone is left out,
// except that keepType2 lets motion alarm rows (type 2) through without looking at the disk. The
// caller holds m_lock while the query is read.
int CStorageManager::readRows(QSqlQuery& query, RecordFileList* out, bool existingOnly, bool keepType2)
{
    while (query.next()) {
        RecordFileInfo info;
        info.Wnd = uint8_t(query.value(1).toInt());
        info.DevID = uint32_t(query.value(2).toLongLong());
        info.Channel = uint8_t(query.value(3).toInt());
        // Column 4, the Date number, is passed over, as is FileDriver in column 9: neither has a
        // field in RecordFileInfo.
        info.StartTime = int32_t(query.value(5).toLongLong());
        info.EndTime = int32_t(query.value(6).toLongLong());
        info.Type = uint8_t(query.value(7).toInt());
        info.FileSize = query.value(8).toInt();
        const QByteArray path = query.value(10).toString().toLocal8Bit();
        info.Provider = query.value(11).toInt();
        // A path that does not fit the record would name another file; such a row is left out.
        if (size_t(path.size()) >= sizeof info.FilePath)
            continue;
        pelko::copyToField(info.FilePath, path);
        if (existingOnly && !(keepType2 && info.Type == 2) &&
            !QFileInfo::exists(QString::fromLocal8Bit(path)))
            continue;
        out->append(info);
    }
    return int(out->size());
}

int CStorageManager::queryRecordFiles(long deviceId, int channel, int64_t begin, int64_t end,
                                      RecordFileList* out, int type)
{
    if (!out)
        return 0;
    out->clear();
    QMutexLocker lock(&m_lock);
    QSqlQuery query;
    QVariantList values{qint64(deviceId), channel, qint64(end), qint64(begin)};
    // Type 0 means all types and uses the statement without the type condition, so the fifth value
    // is bound only for the other one; the number of values must fit the statement chosen below.
    if (type != 0)
        values.append(type);
    if (!m_store->exec(type == 0 ? kSelectByChannel : kSelectByChannelType, values, &query))
        return 0;
    return readRows(query, out, true, true);
}

int CStorageManager::queryRecordFilesByWindow(int window, int64_t begin, int64_t end, RecordFileList* out)
{
    if (!out)
        return 0;
    out->clear();
    QMutexLocker lock(&m_lock);
    QSqlQuery query;
    if (!m_store->exec(kSelectByWindow, {window, qint64(end), qint64(begin)}, &query))
        return 0;
    // Unlike the query by channel, this one also leaves out motion alarm rows whose file no longer
    // exists.
    return readRows(query, out, true, false);
}

bool CStorageManager::findRecordFileTimes(long deviceId, int channel, int start, int64_t* outStart,
                                          int64_t* outEnd)
{
    QMutexLocker lock(&m_lock);
    QSqlQuery query;
    // False stands both for a failed query and for no matching row; the outputs are then left
    // untouched.
    if (!m_store->exec(kSelectTimes, {qint64(deviceId), channel, start, start}, &query) || !query.next())
        return false;
    if (outStart)
        *outStart = int64_t(int32_t(query.value(0).toLongLong()));
    if (outEnd)
        *outEnd = int64_t(int32_t(query.value(1).toLongLong()));
    return true;
}

// Lists the oldest rows, by ID and so by order of entry, without looking whether their files
// exist. The list is not cleared: rows are added to what it holds, and the count returned covers
// both. Without disks there is no condition and rows of every disk are taken.
int CStorageManager::selectOldestRecordFiles(RecordFileList* out, const QList<QByteArray>& disks)
{
    if (!out)
        return 0;
    QString condition;
    QVariantList values;
    for (const QByteArray& disk : disks) {
        condition +=
            values.isEmpty() ? QStringLiteral("Where FileDriver = ?") : QStringLiteral(" or FileDriver = ?");
        values.append(QString::fromLocal8Bit(withoutTrailingSlash(disk)));
    }
    const QString sql = QStringLiteral("select * from ManualRecord %1 order by ID limit 0,%2")
                            .arg(condition)
                            .arg(kRecycleBatch);
    QMutexLocker lock(&m_lock);
    QSqlQuery query;
    if (!m_store->exec(sql, values, &query))
        return int(out->size());
    return readRows(query, out, false, false);
}

// Removes up to kRecycleBatch of the oldest recordings or stale rows and tells how many were
// freed, dropped and kept. A file that goes takes its row with it; a recording that cannot be
// removed keeps its row.
CStorageManager::RecyclePass CStorageManager::recycleOldestRecordFiles()
{
    using pelko::sweep::Why;
    // Held for the whole pass, because two passes at once would pick the same oldest rows; it also
    // guards m_refusedRows and m_toldDisks while the pass uses them.
    QMutexLocker passLock(&m_recycleMutex);
    const QList<QByteArray> disks = diskRoots();
    // The oldest rows first, a page at a time after the last row looked at.
    QString condition;
    QVariantList diskValues;
    for (const QByteArray& disk : disks) {
        // The parentheses are needed because AND binds tighter than OR. With two disks the text is
        // " AND (FileDriver = ? or FileDriver = ?)"; without them the second disk's rows would
        // match whatever their ID, and each page would begin with the same rows again.
        condition += diskValues.isEmpty() ? QStringLiteral(" AND (FileDriver = ?")
                                          : QStringLiteral(" or FileDriver = ?");
        diskValues.append(QString::fromLocal8Bit(withoutTrailingSlash(disk)));
    }
    if (!diskValues.isEmpty())
        condition += QLatin1Char(')');
    constexpr int kPage = 64;
    const QString sql =
        QStringLiteral("SELECT ID,FilePath FROM ManualRecord WHERE ID > ?%1 ORDER BY ID LIMIT %2")
            .arg(condition)
            .arg(kPage);

    RecyclePass pass;
    int failed = 0; // recordings the system would not let go in this pass
    // Refusals of the system have their own limit, so that a disk on which every removal fails
    // does not make one pass try every row. It is asked before each row as well as each page, so a
    // pass can stop within a page.
    const auto done = [&] { return pass.freed + pass.dropped >= kRecycleBatch || failed >= kRecycleBatch; };
    qint64 after = std::numeric_limits<qint64>::min();
    for (bool more = true; more && !done();) {
        QList<QPair<qint64, QByteArray>> page;
        {
            // m_lock is held only while the page is read. deleteRecordFileByPath takes it again
            // for each row, and other queries can run while files are being removed.
            QMutexLocker lock(&m_lock);
            QSqlQuery query;
            QVariantList values{after};
            values.append(diskValues);
            // A query that fails ends the pass, and the counts reached so far are still returned.
            if (!m_store->exec(sql, values, &query))
                break;
            while (query.next())
                page.append({query.value(0).toLongLong(), query.value(1).toString().toLocal8Bit()});
        }
        // A page that is not full was the last: with 100 rows the first page holds 64 and the
        // second 36, and no third query is made.
        more = page.size() == kPage;
        for (const auto& [id, path] : std::as_const(page)) {
            if (done())
                break;
            // Moved on before the row is judged, so rows that stay in the table, refused or
            // failed, are not read again in this pass. Paging by ID also stays right while rows
            // are deleted, which an offset would not.
            after = id;
            if (m_refusedRows.contains(id))
                continue; // kept by an earlier pass: older or other recordings go first
            // A row names a file; only a file proved to be one of the program's recordings is
            // removed with its row. A row may come from anywhere (a restored storage.db, the add
            // call): a row whose path is no recording of a record disk goes, its file stays.
            QByteArray disk;
            QByteArray window;
            QByteArray name;
            if (!recordingPlace(path, disks, &disk, &window, &name)) {
                struct stat there
                {
                };
                // Uses lstat so that a link is seen as itself, even when its target is gone. Where
                // nothing lies at the path, the row goes without a log line, since no file was
                // kept.
                if (::lstat(path.constData(), &there) == 0)
                    CWriteLogThread::instance()->append(
                        QStringLiteral(
                            "Recycling kept a file that is not one of the program's recordings: %1 "
                            "(not named as a recording of a record disk)")
                            .arg(QString::fromLocal8Bit(path)));
                deleteRecordFileByPath(path);
                ++pass.dropped;
                continue;
            }
            const pelko::sweep::Outcome removed = removeRecording(disk, window, name);
            if (removed.ok()) {
                deleteRecordFileByPath(path);
                // An accepted outcome other than Removed gave no room back, so it counts as a
                // dropped row and not as a freed recording.
                ++(removed.why == Why::Removed ? pass.freed : pass.dropped);
                continue;
            }
            // The file stays, and so does its row: the recording is still listed and plays, and
            // nothing was freed.
            ++pass.kept;
            // The starting value also serves each reason the switch does not name, which makes an
            // unknown reason one to be tried again and not one to be remembered.
            int code = PELKO_RECYCLE_KEPT_FAILED;
            switch (removed.why) {
            case Why::OtherUser:
                code = PELKO_RECYCLE_KEPT_OTHER_USER;
                break;
            case Why::SeveralNames:
                code = PELKO_RECYCLE_KEPT_SEVERAL_NAMES;
                break;
            case Why::Link:
                code = PELKO_RECYCLE_KEPT_LINK;
                break;
            case Why::Mount:
            case Why::MountInside:
                code = PELKO_RECYCLE_KEPT_MOUNT;
                break;
            case Why::Folder:
            case Why::NotFolder:
            case Why::NotRegular:
                code = PELKO_RECYCLE_KEPT_NOT_FILE;
                break;
            default:
                break;
            }
            if (code == PELKO_RECYCLE_KEPT_FAILED) {
                // The system's refusal (a read-only disk, a name swapped meanwhile): tried again on
                // the next call.
                ++failed;
            } else {
                // Remembered by row ID, so later passes skip it. Otherwise the same old rows would
                // be tried first each time.
                m_refusedRows.insert(id);
                CWriteLogThread::instance()->append(
                    QStringLiteral(
                        "Recycling kept a file that is not one of the program's recordings: %1 (%2)")
                        .arg(QString::fromLocal8Bit(path), QString::fromStdString(removed.reason())));
            }
            // The system's error number goes along only with the general failure; the other codes
            // already name the cause, so 0 is sent.
            tellNotRecycled(disk, path, code, code == PELKO_RECYCLE_KEPT_FAILED ? removed.error : 0,
                            QString::fromStdString(removed.reason()));
        }
    }
    return pass;
}

// Warns once for each disk, in the debug log, the written log and as an event; later refusals on
// that disk return at once, even for another reason. Called within a recycling pass, whose mutex
// guards m_toldDisks.
void CStorageManager::tellNotRecycled(const QByteArray& disk, const QByteArray& path, int why, int error,
                                      const QString& reason)
{
    if (m_toldDisks.contains(disk))
        return;
    m_toldDisks.insert(disk);
    const QString line =
        QStringLiteral("The record disk %1 cannot be recycled as it should: %2 stays with its "
                       "row (%3); the recordings kept still take room")
            .arg(QString::fromLocal8Bit(disk), QString::fromLocal8Bit(path), reason);
    qCWarning(lcPelkoStores).noquote() << line;
    CWriteLogThread::instance()->append(line);
    // Copies give the event writable text, as the arguments here are const. They end with this
    // function, so the pointers are good only during the call.
    QByteArray diskText = disk;
    QByteArray pathText = path;
    pelko::raiseEvent(pelko::kEventRecordNotRecycled, 0, why, error, diskText.data(), pathText.data());
}

// Removes the row alone and leaves the file on the disk. The answer is true whether or not a row
// matched, so it does not tell if anything was deleted.
bool CStorageManager::deleteRecordFileByPath(const QByteArray& path)
{
    QMutexLocker lock(&m_lock);
    m_store->exec(kDeleteByPath, {QString::fromLocal8Bit(path)});
    return true;
}

// ---- Window record plans -----------------------------------------------------------------------

bool CStorageManager::addRecordPlan(const RecordPlanEntry& entry)
{
    QVariantList values{entry.Wnd};
    values.append(planValues(entry));
    return m_store->exec(kInsertPlan, values);
}

// The window goes last, for the WHERE. An UPDATE that matches no row is no error in SQL, so
// success does not prove that the window had a row.
bool CStorageManager::updateRecordPlan(const RecordPlanEntry& entry)
{
    QVariantList values = planValues(entry);
    values.append(entry.Wnd);
    return m_store->exec(kUpdatePlan, values);
}

// Stores new and changed plans as one transaction: commit is reached only when each entry was
// accepted. Entries in changed should be windows that already have a row, since an update does not
// add one.
bool CStorageManager::saveRecordPlans(const std::vector<RecordPlanEntry>& added,
                                      const std::vector<RecordPlanEntry>& changed)
{
    CStoreBase::Transaction transaction(*m_store);
    if (!transaction.active())
        return false;
    for (const RecordPlanEntry& entry : added) {
        // A row refused for its data (the window's row is there already) is updated instead; a
        // fault of the file ends the lot.
        if (!addRecordPlan(entry) &&
            (m_store->lastWriteFault() != pelko::storeguard::Fault::None || !updateRecordPlan(entry)))
            return false;
    }
    for (const RecordPlanEntry& entry : changed) {
        if (!updateRecordPlan(entry))
            return false;
    }
    return transaction.commit();
}

// Hands each stored plan to sink while the query is still open. True means that the query ran,
// also when the table is empty and sink was not called.
bool CStorageManager::loadRecordPlans(const std::function<void(const RecordPlanEntry&)>& sink)
{
    QSqlQuery query;
    if (!m_store->exec(kSelectPlans, {}, &query))
        return false;
    while (query.next()) {
        RecordPlanEntry entry = defaultRecordPlanEntry(query.value(0).toInt());
        fillPlan(&entry, query);
        if (sink)
            sink(entry);
    }
    return true;
}

// True tells only that the query ran. For a window without a row, out keeps what the caller put
// there, so it should hold the defaults beforehand; its Wnd is not set here either.
bool CStorageManager::loadRecordPlan(int window, RecordPlanEntry* out)
{
    QSqlQuery query;
    if (!m_store->exec(kSelectPlan, {window}, &query))
        return false;
    if (out && query.next())
        fillPlan(out, query);
    return true;
}
