#pragma once
// The per-user database "storage.db": the index of the recording files the library wrote on the
// record disks (table ManualRecord) and the record plan of every live window (table Plan).
//
// A record disk is a record root directory. A row's FileDriver column holds the root that the
// file lies under (the longest configured root that is a directory prefix of its path), empty
// when it lies under none; the recycling picks rows by that key. The roots come from a provider
// that the library sets to the record settings' disk list.
//
// Every statement binds its values (a path with a quote is indexed like any other). One store
// lock serialises the file-index operations; the plan operations run under the callers' locks.
#include "PelkoClient.h"
#include "core/stores/RecordingRecords.h"

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QSet>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class CStoreBase;

class CStorageManager
{
public:
    static const char* const kCreateManualRecord;
    static const char* const kCreatePlan;
    // The recycling removes at most this many recordings per call.
    static constexpr int kRecycleBatch = 10;

    static CStorageManager* instance();
    static void destroyInstance();

    using DiskRootsProvider = std::function<QList<QByteArray>()>;
    // The record disk roots (local 8-bit paths) used for FileDriver and the recycling.
    void setDiskRootsProvider(DiskRootsProvider provider);
    QList<QByteArray> diskRoots() const;
    // The root among roots that path lies under (the longest), empty when none.
    static QByteArray diskKeyOf(const QByteArray& path, const QList<QByteArray>& roots);

    // ---- Recording files -------------------------------------------------------------------
    // One ManualRecord row for the file; a file that has its row already keeps that one (a
    // recording entered when found at start and again at its stop has one row). False when the
    // statement fails or the path does not fit a record.
    bool addRecordFile(const RecordFileInfo& file);
    // Rows of the device and channel whose span overlaps [begin, end] (ends included), of the
    // type when it is non-zero, whose file exists or whose type is 2. The number in out.
    int queryRecordFiles(long deviceId, int channel, int64_t begin, int64_t end, RecordFileList* out,
                         int type = 0);
    int queryRecordFilesByWindow(int window, int64_t begin, int64_t end, RecordFileList* out);
    // The recording of the device and channel that begins exactly at start.
    bool findRecordFileTimes(long deviceId, int channel, int start, int64_t* outStart, int64_t* outEnd);
    // Appends the oldest rows (at most ten) on the given disks, or of any disk when none is given.
    int selectOldestRecordFiles(RecordFileList* out, const QList<QByteArray>& disks);
    // What a recycling pass did.
    struct RecyclePass
    {
        int freed = 0;   // recordings removed with their rows
        int dropped = 0; // rows that went without freeing anything (no file, or not a recording)
        int kept = 0;    // rows kept because their file stays
    };
    // Removes the oldest recordings on the record disks with their rows, until ten rows have gone
    // or none is left. A recording whose file stays keeps its row: one the system would not let go
    // (a read-only disk) is tried again on the next call; one refused as not provably the
    // program's own (another user's, a file with a second name, a link, a mount) is passed over
    // from then on, and the first such refusal on a disk is told once (error log and
    // PELKO_EVENT_RECORD_NOT_RECYCLED). A row whose path is no recording of a record disk goes,
    // its file stays.
    RecyclePass recycleOldestRecordFiles();
    bool deleteRecordFileByPath(const QByteArray& path);

    // ---- Window record plans ---------------------------------------------------------------
    bool addRecordPlan(const RecordPlanEntry& entry);
    bool updateRecordPlan(const RecordPlanEntry& entry);
    // The new plans added and the others updated in one transaction: all or none are kept.
    bool saveRecordPlans(const std::vector<RecordPlanEntry>& added,
                         const std::vector<RecordPlanEntry>& changed);
    // Calls sink with every stored plan (DaysOfWeek read as 1); false when the select fails.
    bool loadRecordPlans(const std::function<void(const RecordPlanEntry&)>& sink);
    // Fills out from the window's row; true also when no row matched (out then unchanged).
    bool loadRecordPlan(int window, RecordPlanEntry* out);

    CStoreBase& store() { return *m_store; }

private:
    CStorageManager();
    ~CStorageManager();

    int readRows(class QSqlQuery& query, RecordFileList* out, bool existingOnly, bool keepType2);
    // Tells once per disk that a recording there cannot be recycled, and why.
    void tellNotRecycled(const QByteArray& disk, const QByteArray& path, int why, int error,
                         const QString& reason);

    std::unique_ptr<CStoreBase> m_store;
    QMutex m_lock; // the store lock of the file-index operations
    mutable QMutex m_providerMutex;
    DiskRootsProvider m_diskRoots;
    // The recycling's own, under m_recycleMutex (one pass at a time): the rows kept as not provably
    // recordings, passed over by later passes, and the disks told about.
    QMutex m_recycleMutex;
    QSet<qint64> m_refusedRows;
    QSet<QByteArray> m_toldDisks;
};
