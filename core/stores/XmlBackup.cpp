/*
 * Turns three user documents into owned lists and back: the general backup values with their disks
 * and channels, the periods grouped by week, and the drive list. Each load walks the parsed tree
 * and appends through the same add methods that callers use; each save builds a new tree from the
 * lists and hands it to write(). The two managers remember the path given to load(), so load() has
 * to come before save(), while the drive list takes a path each time.
 * BackupSettingsStore::reload() fills two new managers and swaps them in under the mutex.
 */
#include "core/stores/XmlBackup.h"

#include "core/base/CodePage.h"
#include "core/stores/XmlFile.h"

#include <cstdlib>

using namespace pelko::xmlbackup;

namespace {

// Integer attributes read as atoi does: leading digits, 0 for none; missing gives 0 as well.
int32_t intAttribute(const TiXmlElement* element, const char* name)
{
    const char* text = element->Attribute(name);
    // Text after the number is ignored, so "15 min" gives 15, and "abc" gives 0; a caller cannot
    // tell that 0 from a missing attribute.
    return text ? int32_t(std::atoi(text)) : 0;
}

void setInt(TiXmlElement* element, const char* name, int32_t value)
{
    element->SetAttribute(name, int(value));
}

TiXmlDocument newDocument()
{
    TiXmlDocument document;
    // LinkEndChild passes ownership to the parent node, so neither the declaration nor the
    // elements linked by the save methods are deleted by hand.
    document.LinkEndChild(new TiXmlDeclaration("1.0", "UTF-8", ""));
    return document;
}

// Last step of each save; a write that was not kept gets the same code as a failed read.
int write(const TiXmlDocument& document, const QByteArray& path)
{
    return pelko::saveUserXml(document, path.constData()) ? kOk : kUnreadable;
}

// Size bounds: backup.xml holds a row per device channel, the others a few weeks or drives.
constexpr qint64 kBackupBytes = pelko::xmlguard::kLargeFileBytes;
// Bound of the drive list alone; the periods document asks userFileBound() for its own.
constexpr qint64 kDriveListBytes = pelko::xmlguard::kSmallFileBytes;

} // namespace

// ---- backup.xml ---------------------------------------------------------------------------------

CXmlBackupChannel::CXmlBackupChannel(int32_t device, int32_t channel, const QByteArray& name, int32_t type)
    : channeltype(type), DevID(device), ChannelNo(channel)
{
    // A name too long for the field is cut here, and a later save writes the cut name.
    pelko::copyToField(Name, name);
}

// Appends without looking for the id, so repeated ids stay as separate disks; ask hasDisk() first
// where they must be unique. The list owns the disk, and the returned pointer ends with its
// removal or the next load().
CXmlBackupDisk* CXmlBackUpManager::addDisk(int32_t diskId)
{
    return m_disks.append(std::make_unique<CXmlBackupDisk>(diskId));
}

CXmlBackupChannel* CXmlBackUpManager::addChannel(int32_t device, int32_t channel, const QByteArray& name,
                                                 int32_t type)
{
    return m_channels.append(std::make_unique<CXmlBackupChannel>(device, channel, name, type));
}

bool CXmlBackUpManager::hasDisk(int32_t diskId) const
{
    for (const auto& disk : m_disks.items()) {
        if (disk->Diskid == diskId)
            return true;
    }
    return false;
}

// Device and number identify a channel together: channel 1 of device 5 and channel 1 of device 6
// are two entries.
bool CXmlBackUpManager::hasChannel(int32_t device, int32_t channel) const
{
    for (const auto& entry : m_channels.items()) {
        if (entry->DevID == device && entry->ChannelNo == channel)
            return true;
    }
    return false;
}

bool CXmlBackUpManager::removeDisk(int32_t diskId)
{
    const auto& disks = m_disks.items();
    for (size_t n = 0; n < disks.size(); ++n) {
        if (disks[n]->Diskid == diskId) {
            // removeAt() also corrects the walk: when firstDisk() has just given position 0 and
            // that disk is removed, nextDisk() gives the disk that followed it.
            m_disks.removeAt(n);
            return true;
        }
    }
    return false;
}

int CXmlBackUpManager::load(const char* path)
{
    if (!path)
        return kNoPath;
    m_channels.clear();
    m_disks.clear();
    // Kept before the file is read, so save() can create the file after a load that found none.
    m_path = QByteArray(path);
    TiXmlDocument document;
    if (!pelko::loadUserXml(path, kBackupBytes, &document))
        return kUnreadable;
    const TiXmlElement* root = document.FirstChildElement("BackupManager");
    if (!root)
        return kNoRoot;
    // Without Maininfo the general values stay as they were. With it, an absent number becomes 0
    // and not the default of the class, while an absent Name leaves the field alone.
    if (const TiXmlElement* main = root->FirstChildElement("Maininfo")) {
        PacketTime = intAttribute(main, "PacketTime");
        Reservetime = intAttribute(main, "Reservetime");
        Linkpackettime = intAttribute(main, "Linkpackettime");
        // Only a non-zero number turns this on: "1" gives true, but the word "true" reads as 0 and
        // gives false.
        Cover = intAttribute(main, "Cover") != 0;
        if (const char* name = main->Attribute("Name"))
            pelko::copyToField(Name, name);
        for (const TiXmlElement* disk = main->FirstChildElement("Disk"); disk;
             disk = disk->NextSiblingElement("Disk"))
            addDisk(intAttribute(disk, "Diskid"));
    }
    // save() leaves ChannelS out when there are no channels, so its absence is a normal end and
    // not an error.
    const TiXmlElement* channels = root->FirstChildElement("ChannelS");
    if (!channels)
        return kOk;
    for (const TiXmlElement* channel = channels->FirstChildElement("Channel"); channel;
         channel = channel->NextSiblingElement("Channel")) {
        // An empty Name is accepted; only an absent one stops the load.
        const char* name = channel->Attribute("Name");
        if (!name)
            return kMissingAttribute;
        addChannel(intAttribute(channel, "DevID"), intAttribute(channel, "ChannelNo"), QByteArray(name),
                   intAttribute(channel, "channeltype"));
    }
    return kOk;
}

// The tree is built from the fields and lists alone, so anything in the old file that load() does
// not read is gone after a save.
int CXmlBackUpManager::save()
{
    if (m_path.isEmpty())
        return kNoPath;
    TiXmlDocument document = newDocument();
    auto* root = new TiXmlElement("BackupManager");
    document.LinkEndChild(root);
    auto* main = new TiXmlElement("Maininfo");
    // TinyXML copies the attribute text, so the temporary byte array may end with this statement.
    main->SetAttribute("Name", pelko::fieldBytes(Name).constData());
    setInt(main, "PacketTime", PacketTime);
    setInt(main, "Cover", Cover ? 1 : 0);
    setInt(main, "Reservetime", Reservetime);
    setInt(main, "Linkpackettime", Linkpackettime);
    // Disks go inside Maininfo, where load() looks for them; channels get an element of their own
    // beside it.
    for (const auto& disk : m_disks.items()) {
        auto* element = new TiXmlElement("Disk");
        setInt(element, "Diskid", disk->Diskid);
        main->LinkEndChild(element);
    }
    root->LinkEndChild(main);
    if (!m_channels.empty()) {
        auto* channels = new TiXmlElement("ChannelS");
        for (const auto& channel : m_channels.items()) {
            auto* element = new TiXmlElement("Channel");
            setInt(element, "DevID", channel->DevID);
            setInt(element, "ChannelNo", channel->ChannelNo);
            element->SetAttribute("Name", pelko::fieldBytes(channel->Name).constData());
            setInt(element, "channeltype", channel->channeltype);
            channels->LinkEndChild(element);
        }
        root->LinkEndChild(channels);
    }
    return write(document, m_path);
}

// ---- backupPeriod.xml ---------------------------------------------------------------------------

CXmlBackupPeriod* CXmlBackupWeek::addPeriod(int32_t index, int32_t status, int32_t start, int32_t end)
{
    return m_periods.append(std::make_unique<CXmlBackupPeriod>(index, status, start, end));
}

// Compares the stored index, not the position in the list; the first match wins, and null means
// none.
CXmlBackupPeriod* CXmlBackupWeek::findPeriod(int32_t index) const
{
    for (const auto& period : m_periods.items()) {
        if (period->index == index)
            return period.get();
    }
    return nullptr;
}

CXmlBackupWeek* CXmlBackupPeriodTimeManager::addWeek(int32_t weekNo)
{
    return m_weeks.append(std::make_unique<CXmlBackupWeek>(weekNo));
}

CXmlBackupWeek* CXmlBackupPeriodTimeManager::findWeek(int32_t weekNo) const
{
    for (const auto& week : m_weeks.items()) {
        if (week->WeekNo == weekNo)
            return week.get();
    }
    return nullptr;
}

// A null path changes nothing; after that check the old weeks are gone even when the file cannot
// be read.
int CXmlBackupPeriodTimeManager::load(const char* path)
{
    if (!path)
        return kNoPath;
    m_weeks.clear();
    m_path = QByteArray(path);
    TiXmlDocument document;
    if (!pelko::loadUserXml(path, pelko::fileguard::userFileBound(QStringLiteral("backupPeriod.xml")),
                            &document))
        return kUnreadable;
    const TiXmlElement* root = document.FirstChildElement("BackupManager");
    if (!root)
        return kNoRoot;
    const TiXmlElement* weeks = root->FirstChildElement("Weeks");
    if (!weeks)
        return kOk;
    for (const TiXmlElement* w = weeks->FirstChildElement("Week"); w; w = w->NextSiblingElement("Week")) {
        CXmlBackupWeek* week = addWeek(intAttribute(w, "WeekNo"));
        // Restarts for each week. The index is not in the file, so periods held as 0, 1 and 5 come
        // back as 0, 1 and 2 after a save and a load.
        int32_t index = 0;
        for (const TiXmlElement* p = w->FirstChildElement("Period"); p; p = p->NextSiblingElement("Period"))
            week->addPeriod(index++, intAttribute(p, "Status"), intAttribute(p, "StartTime"),
                            intAttribute(p, "EndTime"));
    }
    return kOk;
}

int CXmlBackupPeriodTimeManager::save()
{
    if (m_path.isEmpty())
        return kNoPath;
    TiXmlDocument document = newDocument();
    auto* root = new TiXmlElement("BackupManager");
    document.LinkEndChild(root);
    if (!m_weeks.empty()) {
        auto* weeks = new TiXmlElement("Weeks");
        for (const auto& week : m_weeks.items()) {
            auto* w = new TiXmlElement("Week");
            setInt(w, "WeekNo", week->WeekNo);
            // List order matters here, as it decides the index each period gets at the next load.
            for (const auto& period : week->periods()) {
                auto* p = new TiXmlElement("Period");
                setInt(p, "Status", period->Status);
                setInt(p, "StartTime", period->StartTime);
                setInt(p, "EndTime", period->EndTime);
                w->LinkEndChild(p);
            }
            weeks->LinkEndChild(w);
        }
        root->LinkEndChild(weeks);
    }
    return write(document, m_path);
}

// ---- Drive list ---------------------------------------------------------------------------------

bool CXmlDrivesInfo::addDrive(const QString& drive)
{
    // Case counts, so "C:" and "c:" are two entries.
    if (m_drives.contains(drive, Qt::CaseSensitive))
        return false;
    m_drives << drive;
    return true;
}

bool CXmlDrivesInfo::containsDrive(const QString& drive) const
{
    return m_drives.contains(drive, Qt::CaseSensitive);
}

void CXmlDrivesInfo::removeDrive(const QString& drive)
{
    const int position = int(m_drives.indexOf(drive));
    if (position < 0)
        return;
    m_drives.removeAt(position);
    // The drives behind the removed one move down, so the cursor follows: at 2, with position 0
    // removed, it becomes 1 and the next drive is still the same one.
    if (position < m_cursor)
        --m_cursor;
}

int CXmlDrivesInfo::firstDrive(QString* out)
{
    m_cursor = 0;
    return nextDrive(out);
}

// The cursor also moves when out is null, which lets a caller step without copying. At the end it
// stays put, so a drive added later is still reached.
int CXmlDrivesInfo::nextDrive(QString* out)
{
    if (m_cursor >= m_drives.size())
        return -1;
    if (out)
        *out = m_drives[m_cursor];
    ++m_cursor;
    return 0;
}

void CXmlDrivesInfo::clear()
{
    m_drives.clear();
    m_cursor = 0;
}

int CXmlDrivesInfo::load(const char* path)
{
    if (!path)
        return kNoPath;
    TiXmlDocument document;
    if (!pelko::loadUserXml(path, kDriveListBytes, &document))
        return kUnreadable;
    // Comes after the parse, so an unreadable file leaves the old list, while a parsed document
    // without DrivesInfo leaves an empty one.
    clear();
    const TiXmlElement* root = document.FirstChildElement("DrivesInfo");
    if (!root)
        return kNoRoot;
    for (const TiXmlElement* drive = root->FirstChildElement("Drive"); drive;
         drive = drive->NextSiblingElement("Drive")) {
        const char* filePath = drive->Attribute("FilePath");
        if (!filePath)
            return kMissingAttribute;
        // addDrive() drops a repeated path, so the list can be shorter than the file.
        addDrive(QString::fromLocal8Bit(filePath));
    }
    return kOk;
}

int CXmlDrivesInfo::save(const char* path) const
{
    if (!path)
        return kNoPath;
    TiXmlDocument document = newDocument();
    // The root is written for an empty list too, so that it loads as an empty list and not as
    // kNoRoot.
    auto* root = new TiXmlElement("DrivesInfo");
    document.LinkEndChild(root);
    for (const QString& drive : m_drives) {
        auto* element = new TiXmlElement("Drive");
        element->SetAttribute("FilePath", drive.toLocal8Bit().constData());
        root->LinkEndChild(element);
    }
    return write(document, QByteArray(path));
}

// ---- The user's documents -----------------------------------------------------------------------

void BackupSettingsStore::reload(const QString& directory)
{
    // Both files are read into new objects before the mutex is taken, so users of the store do not
    // wait for the disk.
    auto freshBackup = std::make_unique<CXmlBackUpManager>();
    auto freshPeriods = std::make_unique<CXmlBackupPeriodTimeManager>();
    freshBackup->load((directory + QStringLiteral("/backup.xml")).toLocal8Bit().constData());
    freshPeriods->load((directory + QStringLiteral("/backupPeriod.xml")).toLocal8Bit().constData());
    QMutexLocker lock(&mutex);
    // The former managers are destroyed here, so a pointer into them, such as one from
    // firstDisk(), must not be kept once the mutex is released.
    backup = std::move(freshBackup);
    periods = std::move(freshPeriods);
}

// C++ runs the initialiser of a local static once, even when several threads make the first call
// together.
BackupSettingsStore& backupSettingsStore()
{
    static BackupSettingsStore* store = new BackupSettingsStore; // used by the reload worker until exit
    return *store;
}
