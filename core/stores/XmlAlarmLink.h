#pragma once
// The alarm linkage file (alarmlink.xml in the user's data directory): per device channel and alarm
// kind, what should follow an alarm, plus global per-kind alarm defaults. The library reads, keeps
// and writes these values; it does not act on them.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <list>
#include <map>
#include <memory>

// Alarm kinds shared by the alarm sets, the actions and the element names.
enum AlarmLinkKind : int16_t
{
    kAlarmSensor = 0,  // "AlarmSensor"
    kMotionDetect = 1, // "MotionDetecet"
    kVideoShelter = 2, // "VideoShelter"
    kVideoLost = 3,    // "VideoLost"
};

struct CXmlAlarmLinkPolicy
{
    int32_t DevID = 0;
    int16_t Channel = 0;
    int16_t Prepoint = 0;
    int16_t window = 0;
    int32_t stayTime = 0;
    int32_t Decoder = 0;
    int16_t DecoderChanner = 0;
};

struct CXmlAlarmSet
{
    int16_t kind = 0;
    int16_t Enable = 0;
    int16_t Sound = 0;
    char SoundPath[256] = {};
    int16_t Capture = 0;
};

class CXmlAlarmLinkAction
{
public:
    explicit CXmlAlarmLinkAction(int16_t kind = 0) : m_kind(kind) { m_cursor = m_policies.end(); }
    CXmlAlarmLinkAction(const CXmlAlarmLinkAction& other) { copyFrom(&other); }
    CXmlAlarmLinkAction& operator=(const CXmlAlarmLinkAction& other)
    {
        copyFrom(&other);
        return *this;
    }

    int16_t kind() const { return m_kind; }
    int16_t Emap = 0;
    int16_t Capture = 0;
    int16_t Sound = 0;
    int16_t AlarmRecord = 0;
    int16_t TimeBefore = 10;
    int16_t TimeAfter = 60;

    bool hasNoPolicy() const { return m_policies.empty(); }
    int addPolicy(const CXmlAlarmLinkPolicy& policy);
    int firstPolicy(CXmlAlarmLinkPolicy* out);
    int nextPolicy(CXmlAlarmLinkPolicy* out);
    int findPolicy(int32_t device, int16_t channel, CXmlAlarmLinkPolicy* out) const;
    bool hasPolicy(int32_t device, int16_t channel) const;
    int updatePolicy(const CXmlAlarmLinkPolicy& policy);
    int removePolicy(int32_t device, int16_t channel);
    void clearPolicies();
    int copyFrom(const CXmlAlarmLinkAction* other);
    CXmlAlarmLinkAction* clone() const { return new CXmlAlarmLinkAction(*this); }
    const std::list<CXmlAlarmLinkPolicy>& policies() const { return m_policies; }

private:
    int16_t m_kind = 0;
    std::list<CXmlAlarmLinkPolicy> m_policies;
    std::list<CXmlAlarmLinkPolicy>::iterator m_cursor;
};

class CXmlAlarmLinkDevice
{
public:
    CXmlAlarmLinkDevice(int32_t device = 0, int16_t channel = 0, int16_t channelType = 0)
        : DevID(device), Channel(channel), ChannelType(channelType)
    {
    }
    CXmlAlarmLinkDevice(const CXmlAlarmLinkDevice& other) { copyFrom(&other); }
    CXmlAlarmLinkDevice& operator=(const CXmlAlarmLinkDevice& other)
    {
        copyFrom(&other);
        return *this;
    }

    int32_t DevID = 0;
    int16_t Channel = 0;
    int16_t ChannelType = 0;

    CXmlAlarmLinkAction* findAction(int16_t kind) const;
    bool hasAction(int16_t kind) const { return findAction(kind) != nullptr; }
    // A new action with the default values, replacing any under that kind.
    CXmlAlarmLinkAction* addAction(int16_t kind);
    int removeAction(int16_t kind);
    void clearActions() { m_actions.clear(); }
    int copyFrom(const CXmlAlarmLinkDevice* other);
    CXmlAlarmLinkDevice* clone() const { return new CXmlAlarmLinkDevice(*this); }

private:
    std::map<int16_t, std::unique_ptr<CXmlAlarmLinkAction>> m_actions;
};

class CXmlAlarmLinkManager
{
public:
    static constexpr int kMissingPath = -101;
    static constexpr int kUnreadable = -102;
    static constexpr int kNoRoot = -201;
    static constexpr int kMissingAttribute = -401;
    // What load() reads at all: a regular file of at most this size whose elements nest at most
    // this deep (the format itself nests four deep), read through the guards of platform/xmlguard.
    // Anything else is unreadable (-102), so a hostile file can neither exhaust the stack of the
    // parser nor its memory; a refused file is reported in the error log.
    static constexpr qint64 kMaxFileBytes = 8 * 1024 * 1024;
    static constexpr int kMaxDepth = 32;

    CXmlAlarmLinkManager() { m_cursor = m_devices.end(); }
    CXmlAlarmLinkManager(const CXmlAlarmLinkManager&) = delete;
    CXmlAlarmLinkManager& operator=(const CXmlAlarmLinkManager&) = delete;

    // 0, or one of the codes above. On -401 the entries read before the fault stay.
    int load(const char* path);
    // load() of a document already in memory: the same limits and codes, without the file.
    int loadDocument(const QByteArray& document);
    // -101 for no path, -102 when the file was not written: it then stays as it was, and the write
    // is told as a fault of the file's store (core/stores/XmlFile.h).
    int save(const char* path) const;

    static QString keyOf(int32_t device, int16_t channel, int16_t channelType);
    bool contains(int32_t device, int16_t channel, int16_t channelType) const;
    CXmlAlarmLinkDevice* findDevice(int32_t device, int16_t channel, int16_t channelType) const;
    CXmlAlarmLinkDevice* addDevice(int32_t device, int16_t channel, int16_t channelType);
    void putDevice(CXmlAlarmLinkDevice* entry);
    int removeDevice(int32_t device, int16_t channel, int16_t channelType);
    CXmlAlarmLinkDevice* firstDevice();
    CXmlAlarmLinkDevice* nextDevice();
    void clearDevices();
    size_t deviceCount() const { return m_devices.size(); }

    CXmlAlarmSet* findAlarmSet(int16_t kind) const;
    CXmlAlarmSet* addAlarmSet(int16_t kind);
    int removeAlarmSet(int16_t kind);
    void clearAlarmSets() { m_alarmSets.clear(); }

    int copyFrom(const CXmlAlarmLinkManager* other);
    CXmlAlarmLinkManager* clone() const;

private:
    std::map<QString, std::unique_ptr<CXmlAlarmLinkDevice>> m_devices;
    std::map<QString, std::unique_ptr<CXmlAlarmLinkDevice>>::iterator m_cursor;
    std::map<int32_t, std::unique_ptr<CXmlAlarmSet>> m_alarmSets;
};

#include <QMutex>

// The user's linkage file as the library keeps it: loaded by the reload after each client login,
// looked up by the alarm handle under the mutex.
struct AlarmLinkStore
{
    QMutex mutex;
    CXmlAlarmLinkManager links;
};
AlarmLinkStore& alarmLinkStore();
