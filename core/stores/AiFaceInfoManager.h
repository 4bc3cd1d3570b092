#pragma once
// Detected faces, one row per face, in one table per day ("aifce_<year>_<month>_<day>") of
// "aiface.db" in the user's data directory. Callers queue copies of face records; the store's own
// thread writes them. The day table is created for the date of each insert, so records of a day
// after the store was made are kept too.
#include "core/stores/StoreBase.h"

#include <QDate>
#include <QString>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

// One detected face (4764 bytes). The store reads the fields up to score; the rest is the
// detector's own.
struct Pelko_AIFaceInfo_CV_Face
{
    int32_t CV_Rect_left;
    int32_t CV_Rect_top;
    int32_t CV_Rect_right;
    int32_t CV_Rect_bottom;
    float CV_Rect_score;
    int32_t points_count;
    int32_t yaw;
    int32_t pitch;
    int32_t roll;
    int32_t eye_dist;
    int32_t FaceID;
    int32_t CV_Attribute_glasses;
    int32_t CV_Attribute_male;
    int32_t CV_Attribute_smiling;
    int32_t CV_Attribute_hat;
    int32_t CV_Attribute_age;
    int32_t CV_Attribute_glasses_count;
    int32_t CV_Attribute_male_count;
    float CV_Pointf_points_array[6][2];       // (x, y) pairs
    float CV_Pointf_points_wholearray[68][2]; // (x, y) pairs
    float score;
    uint8_t reserved[4096];
};
static_assert(sizeof(Pelko_AIFaceInfo_CV_Face) == 4764, "Pelko_AIFaceInfo_CV_Face is 4764 bytes");
static_assert(offsetof(Pelko_AIFaceInfo_CV_Face, CV_Pointf_points_array) == 72, "points at 72");
static_assert(offsetof(Pelko_AIFaceInfo_CV_Face, CV_Pointf_points_wholearray) == 120, "whole points at 120");
static_assert(offsetof(Pelko_AIFaceInfo_CV_Face, score) == 664, "score at 664");

class CAiFaceInfoManager
{
public:
    static constexpr const char* kConnectionName = "aiface";
    static constexpr const char* kFileName = "aiface.db";

    static CAiFaceInfoManager* instance();
    static void destroyInstance();
    // Where the store takes today's date from (tests move it); null restores the local date.
    static void setDateSource(std::function<QDate()> source);

    static QString dayTableName(const QDate& date);
    static QString createDayTableStatement(const QString& table);
    // The feature table's statements; nothing creates that table yet.
    static QString createFeatureTableStatement();
    static QString insertFeatureStatement();

    // Queues a copy of the record; 1, or 0 for none.
    int enqueue(const Pelko_AIFaceInfo_CV_Face* face);
    // Asks the thread to stop and waits for it (up to 2000 ms); true when it has ended.
    bool stop();
    size_t queuedCount();

    CStoreBase& store() { return m_store; }

private:
    CAiFaceInfoManager();
    ~CAiFaceInfoManager();

    void run();
    void ensureDayTable(const QString& table);
    void insert(const Pelko_AIFaceInfo_CV_Face& face);

    bool m_stop = false;
    bool m_running = false;
    std::deque<std::unique_ptr<Pelko_AIFaceInfo_CV_Face>> m_queue;
    std::mutex m_mutex; // the queue and the two flags
    std::condition_variable m_wake;
    std::condition_variable m_ended;
    std::thread m_thread;
    QString m_createdTable; // the file and day table the thread knows to exist
    CStoreBase m_store;
};
