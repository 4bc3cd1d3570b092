/*
 * Keeps the tour projects and their window assignments in two SQLite tables, Projects and
 * ProjectVideo. What is special to tours is the set of SQL texts built by tourSchema(), the values
 * bound for a project and the reading of a project row; the rest comes from CProjectStore, which
 * gets the schema in the constructor. The placeholders of each SQL text, the order of the bound
 * values and the column order of the tables have to change together.
 */
#include "core/stores/TourInfoManager.h"

#include "core/base/CodePage.h"
#include "core/base/LibraryParts.h"

#include <QSqlQuery>
#include <QVariant>
#include <mutex>

// fillFromRow() reads these columns by position after a SELECT *: 0 ID, 1 TourIndex, 2 Name, 3
// StayTime, 4 WindowMode. A column put in front of one of them would shift the values read.
const char* const CTourInfoManager::kCreateProjects =
    "CREATE TABLE Projects (ID INTEGER PRIMARY KEY AUTOINCREMENT,TourIndex INTEGER NOT NULL,Name VARCHAR(64) "
    "NOT "
    "NULL,StayTime INTEGER NOT NULL,WindowMode INTEGER NOT NULL,isValid INTEGER NOT NULL)";
const char* const CTourInfoManager::kCreateProjectVideo =
    "CREATE TABLE ProjectVideo (ID INTEGER PRIMARY KEY AUTOINCREMENT,ProjectIndex INTEGER NOT NULL,WndNo "
    "INTEGER NOT "
    "NULL,DeviceID INTEGER NOT NULL,Channel INTEGER NOT NULL,Stream INTEGER NOT NULL,isValid INTEGER)";

namespace {

ProjectStoreSchema tourSchema()
{
    ProjectStoreSchema s;
    s.connectionName = QStringLiteral("tour");
    s.fileName = QStringLiteral("tour.db");
    s.createStatements = {QString::fromLatin1(CTourInfoManager::kCreateProjects),
                          QString::fromLatin1(CTourInfoManager::kCreateProjectVideo)};
    s.selectProjects = QStringLiteral("SELECT * FROM Projects");
    s.selectWindows = QStringLiteral("SELECT * FROM ProjectVideo WHERE ProjectIndex = ?");
    s.insertWindow = QStringLiteral("INSERT INTO ProjectVideo (ProjectIndex, WndNo, DeviceID, Channel, "
                                    "Stream, isValid)VALUES(?, ?, ?, ?, ?, ?)");
    s.insertProject = QStringLiteral(
        "INSERT INTO Projects (TourIndex, Name, StayTime, WindowMode,isValid)VALUES(?,?,?, ?, ?)");
    // A window row is found by project and window number together, since the same WndNo may occur
    // in several projects.
    s.updateWindow = QStringLiteral(
        "UPDATE ProjectVideo SET DeviceID=?, Channel=?,Stream=?,isValid=? WHERE ProjectIndex=? AND WndNo=?");
    s.updateProject =
        QStringLiteral("UPDATE Projects SET Name=?,StayTime = ?, WindowMode=?,isValid=? WHERE TourIndex=?");
    s.deleteProject = QStringLiteral("DELETE From Projects WHERE TourIndex=?");
    s.deleteWindows = QStringLiteral("DELETE From ProjectVideo WHERE ProjectIndex=?");
    return s;
}

} // namespace

CTourInfoManager* CTourInfoManager::instance()
{
    return pelko::libraryParts().tourStore.get([] { return new CTourInfoManager; });
}

void CTourInfoManager::destroyInstance()
{
    pelko::endLibraryPart(&pelko::LibraryParts::tourStore, [](CTourInfoManager* object) { delete object; });
}

CTourInfoManager::CTourInfoManager() : CProjectStore(tourSchema()) {}

// isValid is written as 1 with each project, and fillFromRow() does not read it back.
QVariantList CTourInfoManager::projectValues(const Pelko_ProjectInfo& record) const
{
    // The insert takes the key first, the update last.
    return {QString::fromLocal8Bit(pelko::fieldBytes(record.Name)), record.StayTime, record.WindowMode, 1,
            record.TourIndex};
}

// Reverses the conversion of projectValues(): the name is Unicode in the database and local 8-bit
// text in the record. The key is both stored in the record and returned.
int CTourInfoManager::fillFromRow(const QSqlQuery& row, Pelko_ProjectInfo* record) const
{
    pelko::copyToField(record->Name, row.value(2).toString().toLocal8Bit());
    record->StayTime = row.value(3).toInt();
    record->WindowMode = row.value(4).toInt();
    record->TourIndex = row.value(1).toInt();
    return record->TourIndex;
}
