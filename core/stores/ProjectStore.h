#pragma once
// The part the tour store and the view store share: a window-layout record of 64 window entries
// kept in a database of two tables (one row per project, 64 rows per project's windows) and in an
// in-memory cache, ordered by key, that every read uses. Writes go to the database first; the
// cache changes only when the statements succeeded.
//
// Reads copy records out under the cache's lock, so a record removed meanwhile by another thread
// is never read through a stale pointer. The first/next walk is shared by all callers (the
// exports and the tour runner move the same cursor); it remembers the key it stands on, so a
// removal under the cursor does not break the walk.
#include "PelkoClient.h"
#include "core/stores/StoreBase.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

// The statements of one store, with "?" placeholders, and where its record keeps its fields.
struct ProjectStoreSchema
{
    QString connectionName;
    QString fileName;
    QStringList createStatements;
    QString selectProjects;
    QString selectWindows; // (key)
    QString insertWindow;  // (key, window, device, channel, stream, valid)
    QString insertProject; // the update's values with the key moved to the front
    QString updateWindow;  // (device, channel, stream, valid, key, window)
    QString updateProject; // tour: (name, stay, mode, 1, key); view: (name, mode, 1, key)
    QString deleteProject; // (key)
    QString deleteWindows; // (key)
};

template <typename Record> class CProjectStore
{
public:
    static constexpr int kWindows = 64;

    // Rebuilds the cache from the database; false (cache kept) when the projects do not read.
    bool load();
    // Stores a new project under the next free key (1, or the largest cached key plus 1), which
    // is written into the caller's record; the key, or 0 when the database refused it.
    int add(Record* record);
    // True when the database took the change and the key was cached.
    bool update(int key, const Record& record);
    // True when the statements ran; the cached record goes, after the hook saw it.
    bool remove(int key);

    bool copy(int key, Record* out) const;
    bool first(Record* out);
    bool next(Record* out);
    // The first cached record that matches, in key order.
    bool findIf(const std::function<bool(const Record&)>& match, Record* out) const;
    int count() const;

    CStoreBase& store() { return *m_store; }

protected:
    explicit CProjectStore(ProjectStoreSchema schema);
    virtual ~CProjectStore() = default;

    // The record's key field, and the values of its project row in the order of the update (the
    // key last).
    virtual int32_t& keyOf(Record& record) const = 0;
    virtual QVariantList projectValues(const Record& record) const = 0;
    // Fills a fresh record from a row of the projects table; returns its key.
    virtual int fillFromRow(const QSqlQuery& row, Record* record) const = 0;
    // Called with the record about to leave the cache after a successful removal.
    virtual void onRemoved(Record&) {}

    const ProjectStoreSchema m_schema;
    std::unique_ptr<CStoreBase> m_store;

private:
    mutable std::recursive_mutex m_mutex;
    std::map<int, std::unique_ptr<Record>> m_cache;
    bool m_cursorValid = false;
    int m_cursorKey = 0;
};
