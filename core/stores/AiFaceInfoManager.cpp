/*
 * Writes detected faces into one database table per day from a single background thread. enqueue()
 * copies a record into m_queue under m_mutex and wakes the thread; run() takes records out in
 * arrival order and passes each to insert(), which picks the table for the current date, has
 * ensureDayTable() make it and binds the values. The insert's column list is built once, and the
 * values must be bound in that same order. stop() raises m_stop and waits on m_ended until the
 * thread has left its loop; the destructor then joins it.
 */
#include "core/stores/AiFaceInfoManager.h"

#include "core/base/DebugLog.h"
#include "core/base/LibraryParts.h"

#include <QSqlQuery>
#include <QVariant>
#include <chrono>
#include <cstring>

namespace {

QDate today()
{
    const std::function<QDate()> source = pelko::librarySeam(&pelko::LibraryParts::aiFaceToday);
    return source ? source() : QDate::currentDate();
}

// insert() binds its first 18 values in this order. The names must also match those written out in
// createDayTableStatement(): its columns are NOT NULL without a default, so a column known to one
// side alone makes the insert fail.
const char* const kFixedColumns[] = {"CV_Rect_left",
                                     "CV_Rect_top",
                                     "CV_Rect_right",
                                     "CV_Rect_bottom",
                                     "CV_Rect_score",
                                     "points_count",
                                     "yaw",
                                     "pitch",
                                     "roll",
                                     "eye_dist",
                                     "FaceID",
                                     "CV_Attribute_glasses",
                                     "CV_Attribute_male",
                                     "CV_Attribute_smiling",
                                     "CV_Attribute_hat",
                                     "CV_Attribute_age",
                                     "CV_Attribute_glasses_count",
                                     "CV_Attribute_male_count"};

// The point columns in table order: for each point its X then its Y column.
QStringList pointColumns()
{
    QStringList names;
    for (int i = 1; i <= 6; ++i)
        names << QStringLiteral("CV_Pointf_points_array_X_%1").arg(i)
              << QStringLiteral("CV_Pointf_points_array_Y_%1").arg(i);
    for (int i = 1; i <= 68; ++i)
        names << QStringLiteral("CV_Pointf_points_wholearray_X_%1").arg(i)
              << QStringLiteral("CV_Pointf_points_wholearray_Y_%1").arg(i);
    return names;
}

const QString& insertColumns()
{
    static const QString columns = [] {
        QStringList names;
        for (const char* name : kFixedColumns)
            names << QLatin1String(name);
        names << pointColumns() << QStringLiteral("score");
        return names.join(QLatin1Char(','));
    }();
    return columns;
}

// 18 fixed columns, 2 * (6 + 68) = 148 point coordinates and the score give 167. It sets the
// number of placeholders, so it must change together with pointColumns() and with the values bound
// in insert().
int insertColumnCount()
{
    return int(sizeof kFixedColumns / sizeof kFixedColumns[0]) + 2 * (6 + 68) + 1;
}

} // namespace

CAiFaceInfoManager* CAiFaceInfoManager::instance()
{
    return pelko::libraryParts().aiFaceStore.get([] { return new CAiFaceInfoManager; });
}

void CAiFaceInfoManager::destroyInstance()
{
    pelko::endLibraryPart(&pelko::LibraryParts::aiFaceStore,
                          [](CAiFaceInfoManager* object) { delete object; });
}

void CAiFaceInfoManager::setDateSource(std::function<QDate()> source)
{
    pelko::setLibrarySeam(&pelko::LibraryParts::aiFaceToday, std::move(source));
}

// Month and day are not zero-padded: 5 March 2024 gives aifce_2024_3_5. The underscores keep
// 2024_1_11 and 2024_11_1 apart.
QString CAiFaceInfoManager::dayTableName(const QDate& date)
{
    return QStringLiteral("aifce_%1_%2_%3").arg(date.year()).arg(date.month()).arg(date.day());
}

QString CAiFaceInfoManager::createDayTableStatement(const QString& table)
{
    QString columns = QStringLiteral(
        "CV_Rect_left INTEGER NOT NULL,CV_Rect_top INTEGER NOT NULL,CV_Rect_right INTEGER NOT "
        "NULL,CV_Rect_bottom "
        "INTEGER NOT NULL,CV_Rect_score FLOAT NOT NULL,points_count INTEGER NOT NULL,yaw INTEGER NOT "
        "NULL,pitch "
        "INTEGER NOT NULL,roll INTEGER NOT NULL,eye_dist INTEGER NOT NULL,FaceID INTEGER NOT "
        "NULL,CV_Attribute_glasses "
        "INTEGER NOT NULL,CV_Attribute_male INTEGER NOT NULL,CV_Attribute_smiling INTEGER NOT "
        "NULL,CV_Attribute_hat "
        "INTEGER NOT NULL,CV_Attribute_age INTEGER NOT NULL,CV_Attribute_glasses_count INTEGER NOT "
        "NULL,CV_Attribute_male_count INTEGER NOT NULL,");
    for (const QString& name : pointColumns())
        columns += name + QStringLiteral(" FLOAT NOT NULL,");
    columns += QStringLiteral("score FLOAT NOT NULL");
    return QStringLiteral("CREATE TABLE %1 (ID INTEGER PRIMARY KEY AUTOINCREMENT,%2)").arg(table, columns);
}

QString CAiFaceInfoManager::createFeatureTableStatement()
{
    QString columns;
    for (int i = 1; i <= 1000; ++i)
        columns += QStringLiteral("FeatureID_%1 FLOAT NOT NULL,").arg(i);
    // The loop leaves a comma after the last column, which SQL does not accept before the closing
    // bracket.
    columns.chop(1);
    return QStringLiteral("CREATE TABLE faceFeatureInfo (ID INTEGER PRIMARY KEY AUTOINCREMENT,%1)")
        .arg(columns);
}

QString CAiFaceInfoManager::insertFeatureStatement()
{
    QStringList names;
    QStringList marks;
    for (int i = 1; i <= 1000; ++i) {
        names << QStringLiteral("FeatureID_%1").arg(i);
        marks << QStringLiteral("?");
    }
    return QStringLiteral("INSERT INTO faceFeatureInfo (%1)VALUES(%2)").arg(names.join(','), marks.join(','));
}

CAiFaceInfoManager::CAiFaceInfoManager()
    : m_store(QString::fromLatin1(kConnectionName), QString::fromLatin1(kFileName), {})
{
    // Opening reports a file that does not open (event (7,0)); the thread runs either way.
    QSqlDatabase db;
    // Runs before the thread starts; from then on m_createdTable is used by that thread alone and
    // needs no lock.
    if (m_store.database(&db))
        ensureDayTable(dayTableName(today()));
    // Set before the thread exists, so that a stop() right after construction waits for it instead
    // of taking it as already ended.
    m_running = true;
    m_thread = std::thread([this] { run(); });
}

// stop() gives up after 2000 ms but join() has no limit, so destruction lasts as long as the
// insert under way. The join has to come before the members go, because the thread uses the queue
// and the store.
CAiFaceInfoManager::~CAiFaceInfoManager()
{
    stop();
    if (m_thread.joinable())
        m_thread.join();
}

// The wait releases m_mutex, which run() needs both to see m_stop and to clear m_running. False
// means the thread was still busy after the 2000 ms; m_stop stays set, so a later call just waits
// again.
bool CAiFaceInfoManager::stop()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_stop = true;
    m_wake.notify_all();
    // The thread is never killed: an insert under way finishes first.
    return m_ended.wait_for(lock, std::chrono::milliseconds(2000), [this] { return !m_running; });
}

int CAiFaceInfoManager::enqueue(const Pelko_AIFaceInfo_CV_Face* face)
{
    if (!face)
        return 0;
    // The copy is made before the lock is taken, which keeps the 4764-byte memcpy out of the time
    // the mutex is held. The caller may reuse its record as soon as this returns.
    auto copy = std::make_unique<Pelko_AIFaceInfo_CV_Face>();
    std::memcpy(copy.get(), face, sizeof *copy);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_queue.push_back(std::move(copy));
    }
    m_wake.notify_all();
    return 1;
}

size_t CAiFaceInfoManager::queuedCount()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_queue.size();
}

void CAiFaceInfoManager::run()
{
    for (;;) {
        std::unique_ptr<Pelko_AIFaceInfo_CV_Face> face;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            // Sleeps until a record is queued or a stop is asked for.
            m_wake.wait(lock, [this] { return m_stop || !m_queue.empty(); });
            // Looked at before the queue, so a stop wins over waiting records: those still queued
            // are not written.
            if (m_stop)
                break;
            face = std::move(m_queue.front());
            m_queue.pop_front();
        }
        // The lock is released by now, so callers can go on queueing while the database is
        // written.
        insert(*face);
    }
    // The thread's connection is closed as the thread ends.
    std::lock_guard<std::mutex> lock(m_mutex);
    // Changed under the mutex stop() waits with; otherwise the notification could fall between its
    // check of m_running and its sleep, and be lost.
    m_running = false;
    m_ended.notify_all();
}

// The key joins file path and table name, as in "<path>#aifce_2024_3_5", so either a new day or a
// store that moved to another file leads to a new CREATE TABLE.
void CAiFaceInfoManager::ensureDayTable(const QString& table)
{
    const QString key = m_store.filePath() + QLatin1Char('#') + table;
    if (key == m_createdTable)
        return;
    // Fails harmlessly when the table exists.
    m_store.exec(createDayTableStatement(table));
    // Kept whether or not the statement succeeded, because an existing table makes it fail too. If
    // the table really is missing, the insert fails and clears the key.
    m_createdTable = key;
}

void CAiFaceInfoManager::insert(const Pelko_AIFaceInfo_CV_Face& face)
{
    // The date is taken when the row is written, not when it was queued: a face queued just before
    // midnight and written after it lands in the new day's table.
    const QString table = dayTableName(today());
    ensureDayTable(table);
    // Same order as insertColumns(): the fixed columns, then X and Y of each point, then the
    // score. A value out of place would be stored under a wrong column without an error.
    QVariantList values{face.CV_Rect_left,
                        face.CV_Rect_top,
                        face.CV_Rect_right,
                        face.CV_Rect_bottom,
                        double(face.CV_Rect_score),
                        face.points_count,
                        face.yaw,
                        face.pitch,
                        face.roll,
                        face.eye_dist,
                        face.FaceID,
                        face.CV_Attribute_glasses,
                        face.CV_Attribute_male,
                        face.CV_Attribute_smiling,
                        face.CV_Attribute_hat,
                        face.CV_Attribute_age,
                        face.CV_Attribute_glasses_count,
                        face.CV_Attribute_male_count};
    for (const auto& point : face.CV_Pointf_points_array)
        values << double(point[0]) << double(point[1]);
    for (const auto& point : face.CV_Pointf_points_wholearray)
        values << double(point[0]) << double(point[1]);
    values << double(face.score);
    QStringList marks;
    for (int n = 0; n < insertColumnCount(); ++n)
        marks << QStringLiteral("?");
    // Placeholders can stand for values but not for a table or column name, so those go into the
    // statement's text. A record whose insert fails is logged and not queued again.
    QString error;
    if (!m_store.exec(
            QStringLiteral("INSERT INTO %1 (%2) VALUES(%3)").arg(table, insertColumns(), marks.join(',')),
            values, nullptr, &error)) {
        qCDebug(lcPelkoApi) << "CAiFaceInfoManager::insertAiFaceInfo" << error;
        // A table that went missing under the store is made again for the next record.
        m_createdTable.clear();
    }
}
