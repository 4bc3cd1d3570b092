#pragma once
// The backup settings documents of a client user: "backup.xml" (general values, disks and device
// channels), "backupPeriod.xml" (periods grouped under numbered weeks) and a drive list. Each class
// reads its document whole into lists it owns and writes it back whole. The library keeps the
// values; what they mean is for the program that edits them.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <vector>

namespace pelko::xmlbackup {
// Results of every load and save.
constexpr int kOk = 0;
constexpr int kNoPath = -101;
constexpr int kUnreadable = -102; // the file could not be read and parsed, or written (it then
                                  // stays as it was; the write is told as a fault of its store)
constexpr int kNoRoot = -201;
constexpr int kMissingAttribute = -202; // a Channel without Name, a Drive without FilePath
} // namespace pelko::xmlbackup

// An ordered list of owned objects with a first/next cursor that survives removals.
template <typename T> class CXmlOwnedList
{
public:
    T* append(std::unique_ptr<T> item)
    {
        m_items.push_back(std::move(item));
        return m_items.back().get();
    }
    T* first()
    {
        m_next = 0;
        return take();
    }
    T* next() { return take(); }
    // Removes the item at position; the walk goes on with the item that followed it.
    void removeAt(size_t position)
    {
        if (position >= m_items.size())
            return;
        m_items.erase(m_items.begin() + std::ptrdiff_t(position));
        if (position < m_next)
            --m_next;
    }
    void clear()
    {
        m_items.clear();
        m_next = 0;
    }
    size_t size() const { return m_items.size(); }
    bool empty() const { return m_items.empty(); }
    const std::vector<std::unique_ptr<T>>& items() const { return m_items; }

private:
    T* take()
    {
        if (m_next >= m_items.size())
            return nullptr;
        return m_items[m_next++].get();
    }

    std::vector<std::unique_ptr<T>> m_items;
    size_t m_next = 0; // position of the item the next step gives
};

class CXmlBackupDisk
{
public:
    explicit CXmlBackupDisk(int32_t diskId = 0) : Diskid(diskId) {}
    virtual ~CXmlBackupDisk() = default;
    int32_t Diskid = 0;
};

class CXmlBackupChannel
{
public:
    CXmlBackupChannel() = default;
    CXmlBackupChannel(int32_t device, int32_t channel, const QByteArray& name, int32_t type);
    virtual ~CXmlBackupChannel() = default;
    int32_t channeltype = 0;
    int32_t DevID = 0;
    int32_t ChannelNo = 0;
    char Name[36] = {}; // at most 35 bytes, cut on a character boundary
};

// "backup.xml".
class CXmlBackUpManager
{
public:
    CXmlBackUpManager() = default;
    virtual ~CXmlBackUpManager() = default;
    CXmlBackUpManager(const CXmlBackUpManager&) = delete;
    CXmlBackUpManager& operator=(const CXmlBackUpManager&) = delete;

    // Reads the file and remembers its path for save(). The lists are emptied first, so a failed
    // load leaves them empty; a Channel without Name stops the load, keeping those before it.
    int load(const char* path);
    // Writes to the path of the last load; -101 before any load.
    int save();

    CXmlBackupDisk* addDisk(int32_t diskId);
    CXmlBackupChannel* addChannel(int32_t device, int32_t channel, const QByteArray& name, int32_t type);
    bool hasDisk(int32_t diskId) const;
    bool hasChannel(int32_t device, int32_t channel) const;
    // Removes the first disk with that id; true when one was removed.
    bool removeDisk(int32_t diskId);
    CXmlBackupDisk* firstDisk() { return m_disks.first(); }
    CXmlBackupDisk* nextDisk() { return m_disks.next(); }
    CXmlBackupChannel* firstChannel() { return m_channels.first(); }
    CXmlBackupChannel* nextChannel() { return m_channels.next(); }
    size_t diskCount() const { return m_disks.size(); }
    size_t channelCount() const { return m_channels.size(); }
    const QByteArray& path() const { return m_path; }

    int32_t PacketTime = 15;
    bool Cover = false;
    int32_t Linkpackettime = 1;
    int32_t Reservetime = 5;
    char Name[256] = {}; // at most 255 bytes, cut on a character boundary

private:
    CXmlOwnedList<CXmlBackupChannel> m_channels;
    QByteArray m_path; // kept whole: a path cut short would name another file
    CXmlOwnedList<CXmlBackupDisk> m_disks;
};

class CXmlBackupPeriod
{
public:
    CXmlBackupPeriod(int32_t index, int32_t status, int32_t start, int32_t end)
        : index(index), Status(status), StartTime(start), EndTime(end)
    {
    }
    virtual ~CXmlBackupPeriod() = default;
    int32_t index = 0; // position within its week; not written to the file
    int32_t Status = 0;
    int32_t StartTime = 0;
    int32_t EndTime = 0;
};

class CXmlBackupWeek
{
public:
    explicit CXmlBackupWeek(int32_t weekNo = 0) : WeekNo(weekNo) {}
    virtual ~CXmlBackupWeek() = default;

    CXmlBackupPeriod* addPeriod(int32_t index, int32_t status, int32_t start, int32_t end);
    CXmlBackupPeriod* findPeriod(int32_t index) const;
    CXmlBackupPeriod* firstPeriod() { return m_periods.first(); }
    CXmlBackupPeriod* nextPeriod() { return m_periods.next(); }
    size_t periodCount() const { return m_periods.size(); }
    const std::vector<std::unique_ptr<CXmlBackupPeriod>>& periods() const { return m_periods.items(); }

    int32_t WeekNo = 0;

private:
    CXmlOwnedList<CXmlBackupPeriod> m_periods;
};

// "backupPeriod.xml".
class CXmlBackupPeriodTimeManager
{
public:
    CXmlBackupPeriodTimeManager() = default;
    virtual ~CXmlBackupPeriodTimeManager() = default;
    CXmlBackupPeriodTimeManager(const CXmlBackupPeriodTimeManager&) = delete;
    CXmlBackupPeriodTimeManager& operator=(const CXmlBackupPeriodTimeManager&) = delete;

    int load(const char* path);
    int save();

    CXmlBackupWeek* addWeek(int32_t weekNo);
    CXmlBackupWeek* findWeek(int32_t weekNo) const;
    const std::vector<std::unique_ptr<CXmlBackupWeek>>& weeks() const { return m_weeks.items(); }
    const QByteArray& path() const { return m_path; }

private:
    QByteArray m_path;
    CXmlOwnedList<CXmlBackupWeek> m_weeks;
};

// The drive list: drive paths without duplicates (compared exactly).
class CXmlDrivesInfo
{
public:
    // The list is replaced only once the file has been read and parsed.
    int load(const char* path);
    int save(const char* path) const;

    // True when appended; false when an equal text is already listed.
    bool addDrive(const QString& drive);
    bool containsDrive(const QString& drive) const;
    void removeDrive(const QString& drive);
    // 0 and the first / next text; -1 past the end.
    int firstDrive(QString* out);
    int nextDrive(QString* out);
    void clear();
    const QStringList& drives() const { return m_drives; }

private:
    QStringList m_drives;
    int m_cursor = 0;
};

#include <QMutex>

// The user's backup settings as the library keeps them: read afresh from "backup.xml" and
// "backupPeriod.xml" by the reload after each client login, so nothing of an earlier user's
// files stays. Used under the mutex.
struct BackupSettingsStore
{
    QMutex mutex;
    std::unique_ptr<CXmlBackUpManager> backup = std::make_unique<CXmlBackUpManager>();
    std::unique_ptr<CXmlBackupPeriodTimeManager> periods = std::make_unique<CXmlBackupPeriodTimeManager>();
    CXmlDrivesInfo drives; // no file is named for it; nothing loads or saves it

    // Replaces both documents with what the files in directory hold; the results are not looked
    // at: a missing or broken file leaves the defaults (and what it could read).
    void reload(const QString& directory);
};
BackupSettingsStore& backupSettingsStore();
