/*
 * Keeps saved views in a database file by giving the base store CProjectStore its SQL and the
 * conversion between a record and a row of Projects. The constructor passes the statements to the
 * base; projectValues turns a record into bind values and fillFromRow turns a row back into a
 * record. Both rely on the column and placeholder order of the statements, so they must change
 * together. The single object is held in the shared library parts.
 */
#include "core/stores/ViewProjectInfoManager.h"

#include "core/base/CodePage.h"
#include "core/base/EventSink.h"
#include "core/base/LibraryParts.h"

#include <QSqlQuery>
#include <QVariant>
#include <cstring>
#include <mutex>

// Column order matters, since fillFromRow reads the SELECT * result by position: ID is 0,
// ProjectID 1, Name 2, WindowMode 3.
const char* const CViewProjectInfoManager::kCreateProjects =
    "CREATE TABLE Projects (ID INTEGER PRIMARY KEY AUTOINCREMENT,ProjectID INTEGER,Name VARCHAR(64) NOT "
    "NULL,WindowMode INTEGER NOT NULL,isValid INTEGER NOT NULL)";
const char* const CViewProjectInfoManager::kCreateProjectVideo =
    "CREATE TABLE ProjectVideo (ID INTEGER PRIMARY KEY AUTOINCREMENT,ProjectID INTEGER NOT NULL,WndNo "
    "INTEGER NOT "
    "NULL,DeviceID INTEGER NOT NULL,Channel INTEGER NOT NULL,Stream INTEGER NOT NULL,isValid INTEGER)";

namespace {

ProjectStoreSchema viewSchema()
{
    ProjectStoreSchema s;
    s.connectionName = QStringLiteral("view");
    s.fileName = QStringLiteral("view.db");
    s.createStatements = {QString::fromLatin1(CViewProjectInfoManager::kCreateProjects),
                          QString::fromLatin1(CViewProjectInfoManager::kCreateProjectVideo)};
    s.selectProjects = QStringLiteral("SELECT * FROM Projects");
    s.selectWindows = QStringLiteral("SELECT * FROM ProjectVideo WHERE ProjectID = ?");
    s.insertWindow = QStringLiteral("INSERT INTO ProjectVideo (ProjectID, WndNo, DeviceID, Channel, Stream, "
                                    "isValid)VALUES(?, ?, ?, ?, ?, ?)");
    s.insertProject =
        QStringLiteral("INSERT INTO Projects (ProjectID, Name, WindowMode,isValid)VALUES(?,?,?, ?)");
    // The key pair ProjectID, WndNo is bound last here, while insertWindow binds it first.
    s.updateWindow = QStringLiteral(
        "UPDATE ProjectVideo SET DeviceID=?, Channel=?,Stream=?,isValid=? WHERE ProjectID=? AND WndNo=?");
    s.updateProject =
        QStringLiteral("UPDATE Projects SET Name=?, WindowMode = ?,isValid=? WHERE ProjectID=?");
    s.deleteProject = QStringLiteral("DELETE From Projects WHERE ProjectID=?");
    s.deleteWindows = QStringLiteral("DELETE From ProjectVideo WHERE ProjectID=?");
    return s;
}

} // namespace

CViewProjectInfoManager* CViewProjectInfoManager::instance()
{
    return pelko::libraryParts().viewStore.get([] { return new CViewProjectInfoManager; });
}

void CViewProjectInfoManager::destroyInstance()
{
    pelko::endLibraryPart(&pelko::LibraryParts::viewStore,
                          [](CViewProjectInfoManager* object) { delete object; });
}

CViewProjectInfoManager::CViewProjectInfoManager() : CProjectStore(viewSchema()) {}

bool CViewProjectInfoManager::getViewProjectByName(const char* name, Pelko_ViewProjectInfo* out) const
{
    if (!name)
        return false;
    const QByteArray wanted(name);
    // The comparison is on raw bytes, so case counts and no text encoding is applied.
    return findIf(
        [&wanted](const Pelko_ViewProjectInfo& view) { return pelko::fieldBytes(view.Name) == wanted; }, out);
}

QVariantList CViewProjectInfoManager::projectValues(const Pelko_ViewProjectInfo& record) const
{
    // Follows the placeholders of updateProject: Name, WindowMode, isValid, ProjectID. The
    // constant 1 goes into isValid.
    return {QString::fromLocal8Bit(pelko::fieldBytes(record.Name)), record.WindowMode, 1, record.ProjectID};
}

int CViewProjectInfoManager::fillFromRow(const QSqlQuery& row, Pelko_ViewProjectInfo* record) const
{
    pelko::copyToField(record->Name, row.value(2).toString().toLocal8Bit());
    record->WindowMode = row.value(3).toInt();
    record->ProjectID = row.value(1).toInt();
    return record->ProjectID;
}

void CViewProjectInfoManager::onRemoved(Pelko_ViewProjectInfo& record)
{
    // The event gets the address of the caller's record, not a copy made here.
    pelko::raiseEvent(pelko::kEventViewRemoved, -1, -1, -1, &record);
}
