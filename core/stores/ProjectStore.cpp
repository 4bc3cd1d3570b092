/*
 * Keeps numbered projects, each with a fixed set of window entries, in database tables and in an
 * in-memory map ordered by key. Loading fills the map from the rows; lookups and the cursor walk
 * then read the map alone and hand out copies. Changes go to the database first, inside a
 * transaction, and reach the map only after the commit, so a failed write leaves the cached
 * records as they were. One mutex guards the map and the cursor, and it is not held while SQL
 * runs.
 */
#include "core/stores/ProjectStore.h"

#include <QSqlQuery>
#include <QVariant>
#include <cstring>
#include <utility>

template <typename Record>
CProjectStore<Record>::CProjectStore(ProjectStoreSchema schema)
    : m_schema(std::move(schema)), m_store(std::make_unique<CStoreBase>(
                                       m_schema.connectionName, m_schema.fileName, m_schema.createStatements))
{
    // Opening at creation raises (7,0) at once when the file does not open; before a client login
    // there is no data directory and nothing is opened.
    QSqlDatabase db;
    m_store->database(&db);
}

// Builds the new map aside and swaps it in at the end, so a failed project query leaves the old
// cache and cursor in place. If only a window query fails, the project is still kept, with its
// windows zeroed.
template <typename Record> bool CProjectStore<Record>::load()
{
    QSqlQuery rows;
    if (!m_store->exec(m_schema.selectProjects, {}, &rows))
        return false;
    std::map<int, std::unique_ptr<Record>> loaded;
    while (rows.next()) {
        auto record = std::make_unique<Record>();
        // Windows without a row keep these zeros, so they read as not valid.
        std::memset(record.get(), 0, sizeof(Record));
        const int key = fillFromRow(rows, record.get());
        if (loaded.count(key))
            continue; // a key seen twice keeps its first record
        QSqlQuery windows;
        if (m_store->exec(m_schema.selectWindows, {key}, &windows)) {
            while (windows.next()) {
                const int window = windows.value(2).toInt();
                // The number comes from the row and indexes a fixed array: with 64 windows, 63 is
                // the last one taken, and -1 or 64 would write outside the record.
                if (window < 0 || window >= kWindows)
                    continue;
                Pelko_ProjectWndInfo& entry = record->WndInfo[window];
                entry.DeviceID = windows.value(3).toInt();
                entry.Channel = windows.value(4).toInt();
                entry.Stream = windows.value(5).toInt();
                entry.isValid = windows.value(6).toInt() != 0 ? 1 : 0;
            }
        }
        loaded.emplace(key, std::move(record));
    }
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_cache = std::move(loaded);
    // The old cursor key belongs to the replaced map; next() returns false until first() starts a
    // new walk.
    m_cursorValid = false;
    return true;
}

// Returns the new key, or 0 on failure. The key is also written into the caller's record, and
// stays there even when the insert fails.
template <typename Record> int CProjectStore<Record>::add(Record* record)
{
    if (!record)
        return 0;
    int key = 1;
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        // One above the highest cached key, so gaps are not refilled: keys 2 and 5 give 6, and an
        // empty cache gives 1.
        if (!m_cache.empty())
            key = m_cache.rbegin()->first + 1;
    }
    keyOf(*record) = key;

    // A project is its row and all 64 window rows or nothing: a failure rolls the windows back.
    CStoreBase::Transaction transaction(*m_store);
    for (int i = 0; i < kWindows; ++i) {
        const Pelko_ProjectWndInfo& entry = record->WndInfo[i];
        if (!m_store->exec(m_schema.insertWindow,
                           {key, i, entry.DeviceID, entry.Channel, entry.Stream, int(entry.isValid)}))
            return 0;
    }
    QVariantList values = projectValues(*record);
    // projectValues() puts the key last, as the update needs it: (a, b, key) becomes (key, a, b).
    values.prepend(values.takeLast()); // the insert names the key first
    if (!m_store->exec(m_schema.insertProject, values) || !transaction.commit())
        return 0;

    auto copy = std::make_unique<Record>(*record);
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_cache[key] = std::move(copy);
    return key;
}

template <typename Record> bool CProjectStore<Record>::update(int key, const Record& record)
{
    CStoreBase::Transaction transaction(*m_store);
    for (int i = 0; i < kWindows; ++i) {
        const Pelko_ProjectWndInfo& entry = record.WndInfo[i];
        if (!m_store->exec(m_schema.updateWindow,
                           {entry.DeviceID, entry.Channel, entry.Stream, int(entry.isValid), key, i}))
            return false;
    }
    Record keyed = record;
    // The key argument wins over the one inside the record, so the row addressed and the cached
    // record agree with the map key.
    keyOf(keyed) = key;
    if (!m_store->exec(m_schema.updateProject, projectValues(keyed)) || !transaction.commit())
        return false;

    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    auto it = m_cache.find(key);
    if (it == m_cache.end())
        return false;
    *it->second = keyed;
    return true;
}

template <typename Record> bool CProjectStore<Record>::remove(int key)
{
    CStoreBase::Transaction transaction(*m_store);
    if (!m_store->exec(m_schema.deleteProject, {key}) || !m_store->exec(m_schema.deleteWindows, {key}) ||
        !transaction.commit())
        return false;

    std::unique_ptr<Record> removed;
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        auto it = m_cache.find(key);
        if (it != m_cache.end()) {
            removed = std::move(it->second);
            m_cache.erase(it);
        }
    }
    // Called after the lock is released, with the record kept alive by the local pointer. A key
    // that was not cached skips this call and still returns true.
    if (removed)
        onRemoved(*removed);
    return true;
}

template <typename Record> bool CProjectStore<Record>::copy(int key, Record* out) const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    auto it = m_cache.find(key);
    if (it == m_cache.end())
        return false;
    // A null out turns the call into a plain existence test.
    if (out)
        *out = *it->second;
    return true;
}

template <typename Record> bool CProjectStore<Record>::first(Record* out)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_cursorValid = !m_cache.empty();
    if (!m_cursorValid)
        return false;
    m_cursorKey = m_cache.begin()->first;
    if (out)
        *out = *m_cache.begin()->second;
    return true;
}

template <typename Record> bool CProjectStore<Record>::next(Record* out)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!m_cursorValid)
        return false;
    // Searches for the next greater key instead of keeping an iterator, so the walk survives
    // removals: with keys 1, 3 and 7 and the cursor at 3, removing 3 still leads to 7.
    auto it = m_cache.upper_bound(m_cursorKey);
    m_cursorValid = it != m_cache.end();
    if (!m_cursorValid)
        return false;
    m_cursorKey = it->first;
    if (out)
        *out = *it->second;
    return true;
}

// Takes the first match in key order. The predicate runs under the lock, so a slow one holds up
// other threads using the cache.
template <typename Record>
bool CProjectStore<Record>::findIf(const std::function<bool(const Record&)>& match, Record* out) const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    for (const auto& entry : m_cache) {
        if (match(*entry.second)) {
            if (out)
                *out = *entry.second;
            return true;
        }
    }
    return false;
}

template <typename Record> int CProjectStore<Record>::count() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return int(m_cache.size());
}

// The member bodies are visible only here, so a further record type needs its own instantiation
// line to link.
template class CProjectStore<Pelko_ProjectInfo>;
template class CProjectStore<Pelko_ViewProjectInfo>;
