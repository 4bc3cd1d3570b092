// The world file: JSON, read whole. See platform/devsim/worlds/README.md for its schema.
#include "platform/devsim/WorldImpl.h"

#include <QDateTime>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>

namespace devsim {

bool isLoopbackAddress(const std::string& address)
{
    QHostAddress host;
    if (!host.setAddress(QString::fromStdString(address)))
        return false;
    if (host.protocol() == QAbstractSocket::IPv4Protocol)
        return (host.toIPv4Address() >> 24) == 127;
    return host == QHostAddress(QHostAddress::LocalHostIPv6);
}

// Matches the type exactly, including case, so "LogIn" gives 6 while "login" gives 8, the answer
// for every type that is not in the table. The table is built once, on the first call.
int logCategory(const std::string& type)
{
    static const std::map<std::string, int> categories = {
        {"ShutDown", 1},
        {"TimeChanged", 1},
        {"ModifyTime", 1},
        {"RecoverTime", 1},
        {"NTP", 1},
        {"ClearLog", 1},
        {"Reboot", 1},
        {"Upgrade", 1},
        {"Update", 1},
        {"SetTime", 1},
        {"NatServer", 1},
        {"SaveSystemState", 1},
        {"SaveConfig", 2},
        {"SetDriverType", 3},
        {"ClearDriver", 3},
        {"DiskOver", 3},
        {"DiskChanged", 3},
        {"StorageDeviceError", 3},
        {"EventStart", 4},
        {"EventStop", 4},
        {"EventLatch", 4},
        {"Record", 5},
        {"LogIn", 6},
        {"LogOut", 6},
        {"AccountRestore", 6},
        {"AddUser", 6},
        {"ModifyUser", 6},
        {"DeleteUser", 6},
        {"ModifyPassword", 6},
        {"AddGroup", 6},
        {"DeleteGroup", 6},
        {"ModifyGroup", 6},
        {"FileAccessError", 7},
        {"FileSearch", 7},
        {"FileAccess", 7},
    };
    auto it = categories.find(type);
    return it == categories.end() ? 8 : it->second;
}

} // namespace devsim

namespace devsim::detail {
namespace {

// Used for a channel when neither its own entry nor the device's "streams" object names a clip.
// clips() looks these names up like any other, so a device that relies on them fails if they
// cannot be found.
const char* kDefaultMain = "main-704x576.h264";
const char* kDefaultSub = "sub-352x288.h264";

// Holds what carries over from one device to the next: the two totals only grow, which makes their
// limits apply to the world and not to a single device. The reading methods return false on
// failure with the reason in error, and their callers stop there.
struct Reader
{
    std::string error;
    std::string baseDir;
    size_t recordingCount = 0; // in all devices so far
    size_t configBytes = 0;

    // Returns false in every case, so a check can end in "return fail(...)". The first message is
    // kept, and a later call cannot replace the original cause.
    bool fail(const std::string& what)
    {
        if (error.empty())
            error = what;
        return false;
    }

    // Takes a number as seconds since the epoch, dropping a fraction, or an ISO date-time string,
    // which is read as local time when it carries no zone or offset. A missing or null value turns
    // into an empty string and fails, so callers with an optional time must test for the key
    // first.
    bool time(const QJsonValue& value, const std::string& what, int64_t* out)
    {
        if (value.isDouble()) {
            *out = int64_t(value.toDouble());
            return true;
        }
        const QDateTime t = QDateTime::fromString(value.toString(), Qt::ISODate);
        if (!t.isValid())
            return fail(what + ": not a date-time: " + value.toString().toStdString());
        *out = t.toSecsSinceEpoch();
        return true;
    }

    // Only a missing type means Regular; null or an empty string reaches the final branch and is
    // an error. Letters and words are compared in lower case, so "M" and "Motion" both give
    // Motion.
    bool recordType(const QJsonValue& value, RecordType* out)
    {
        if (value.isUndefined()) {
            *out = RecordType::Regular;
            return true;
        }
        if (value.isDouble()) {
            // toInt() gives 0 for a number that is not whole, so 2.5 is refused just like 0 and 5.
            // The cast that follows relies on this range.
            const int n = value.toInt();
            if (n < 1 || n > 4)
                return fail("record type out of range");
            *out = RecordType(n);
            return true;
        }
        const QString t = value.toString().toLower();
        if (t == "r" || t == "regular")
            *out = RecordType::Regular;
        else if (t == "m" || t == "motion")
            *out = RecordType::Motion;
        else if (t == "a" || t == "alarm")
            *out = RecordType::Alarm;
        else if (t == "h" || t == "manual")
            *out = RecordType::Manual;
        else
            return fail("unknown record type " + t.toStdString());
        return true;
    }

    // An empty or missing address passes and means none was given; the caller decides whether a
    // default applies. The text is stored before the check, which does no harm because a failed
    // device is dropped whole.
    bool address(const QJsonObject& o, const char* key, std::string* out, const std::string& device)
    {
        *out = o.value(key).toString().toStdString();
        if (!out->empty() && !isLoopbackAddress(*out))
            return fail("device " + device + ": " + key + " " + *out + " is not a loopback address");
        return true;
    }

    // Fills mainClips, subClips and dev.channels in step, one entry per channel and no null clip
    // among them. add() indexes mainClips by channel on the strength of this, so this method has
    // to succeed before recordings() runs.
    bool clips(DeviceState& d, const QJsonObject& o)
    {
        const QJsonObject streams = o.value("streams").toObject();
        const std::string defMain = streams.value("main").toString(kDefaultMain).toStdString();
        const std::string defSub = streams.value("sub").toString(kDefaultSub).toStdString();
        const QJsonArray perChannel = o.value("channels").toArray();
        d.dev.channels.clear();
        for (int ch = 0; ch < d.dev.channelCount(); ++ch) {
            // Reading past the end of the array gives an undefined value and then an empty object,
            // so a "channels" list that is short or absent leaves the remaining channels on the
            // device's defaults.
            const QJsonObject c = perChannel.at(ch).toObject();
            ChannelStreams cs{c.value("main").toString().toStdString(),
                              c.value("sub").toString().toStdString()};
            if (cs.main.empty())
                cs.main = defMain;
            if (cs.sub.empty())
                cs.sub = defSub;
            std::string why;
            auto main = findClip(cs.main, baseDir, &why);
            // Skipped when the main clip was not found, so that why still describes the main clip.
            auto sub = main ? findClip(cs.sub, baseDir, &why) : nullptr;
            if (!main || !sub)
                return fail("device " + d.dev.name + ": " + why);
            d.mainClips.push_back(main);
            d.subClips.push_back(sub);
            d.dev.channels.push_back(cs);
        }
        return true;
    }

    // Reads the single entries, then expands each schedule into many, and passes both through
    // add(). The final sort orders them by begin time; recordings that begin together keep the
    // order in which they were added.
    bool recordings(DeviceState& d, const QJsonObject& o)
    {
        for (const QJsonValue& v : o.value("recordings").toArray()) {
            const QJsonObject r = v.toObject();
            Recording rec;
            rec.channel = r.value("channel").toInt();
            if (!recordType(r.value("type"), &rec.type) ||
                !time(r.value("begin"), "recording begin", &rec.begin) ||
                !time(r.value("end"), "recording end", &rec.end))
                return false;
            rec.sizeKb = r.value("sizeKb").toInt(0);
            rec.fileName = r.value("fileName").toString().toStdString();
            if (!add(d, rec))
                return false;
        }
        for (const QJsonValue& v : o.value("recordingSchedule").toArray()) {
            const QJsonObject s = v.toObject();
            std::vector<int> channels;
            for (const QJsonValue& c : s.value("channels").toArray())
                channels.push_back(c.toInt());
            // A missing or empty channel list means the schedule applies to every channel of the
            // device.
            if (channels.empty())
                for (int ch = 0; ch < d.dev.channelCount(); ++ch)
                    channels.push_back(ch);
            RecordType type;
            if (!recordType(s.value("type"), &type))
                return false;
            int64_t start = 0;
            if (s.contains("start")) {
                if (!time(s.value("start"), "schedule start", &start))
                    return false;
            } else {
                // Relative to now, on a whole hour, so a demo always has recordings of today.
                const int64_t hoursAgo = s.value("startHoursAgo").toInt(24);
                // The integer division drops the part hour: at 1700003000 with 24 hours ago,
                // 472223 - 24 = 472199 hours, so the start is 1699916400.
                start = (nowUtc() / 3600 - hoursAgo) * 3600;
            }
            const int fileSeconds = s.value("fileSeconds").toInt(600);
            const int gap = s.value("gapSeconds").toInt(0);
            const int count = s.value("count").toInt(1);
            if (fileSeconds < 1 || count < 0 || count > 100000 || gap < 0)
                return fail("device " + d.dev.name + ": bad recording schedule");
            // Checked before anything is made: a schedule may ask for billions.
            if (uint64_t(channels.size()) * uint64_t(count) > kMaxWorldRecordings - recordingCount)
                return tooManyRecordings(d);
            // Each channel gets the same series of times. With files of 600 seconds and a gap of
            // 60, the file at i = 2 runs from start + 1320 to start + 1920.
            for (int ch : channels) {
                for (int i = 0; i < count; ++i) {
                    Recording rec;
                    rec.channel = ch;
                    rec.type = type;
                    rec.begin = start + int64_t(i) * (fileSeconds + gap);
                    rec.end = rec.begin + fileSeconds;
                    if (!add(d, rec))
                        return false;
                }
            }
        }
        std::stable_sort(d.recordings.begin(), d.recordings.end(),
                         [](const Recording& a, const Recording& b) { return a.begin < b.begin; });
        return true;
    }

    bool tooManyRecordings(const DeviceState& d)
    {
        return fail("device " + d.dev.name + ": more than " + std::to_string(kMaxWorldRecordings) +
                    " recordings in the world");
    }

    // The one place that appends to d.recordings. Refusing at the limit keeps recordingCount from
    // passing it, so the subtraction in the schedule check cannot wrap around. The channel test
    // has to stay ahead of the file name step, which uses the channel as an index into mainClips.
    bool add(DeviceState& d, Recording rec)
    {
        if (recordingCount >= kMaxWorldRecordings)
            return tooManyRecordings(d);
        if (rec.channel < 0 || rec.channel >= d.dev.channelCount())
            return fail("device " + d.dev.name + ": recording on channel " + std::to_string(rec.channel));
        if (rec.end <= rec.begin)
            return fail("device " + d.dev.name + ": recording ends before it begins");
        if (rec.fileName.empty())
            rec.fileName = recordingFileName(rec, d.mainClips[size_t(rec.channel)]->info.codec);
        // A size of zero or less counts as not given and is worked out from the main clip's bit
        // rate and the recording's length.
        if (rec.sizeKb <= 0)
            rec.sizeKb = recordingSizeKb(d, rec);
        d.recordings.push_back(rec);
        ++recordingCount;
        return true;
    }

    // "disks": the device's storage, at most 16 disks of at most 4 partitions (what its storage
    // record holds).
    bool disks(Device& dev, const QJsonObject& o)
    {
        const QJsonArray list = o.value("disks").toArray();
        if (list.size() > 16)
            return fail("device " + dev.name + ": more than 16 disks");
        dev.snapshotDisks = o.value("diskSnapshot").toBool(true);
        dev.diskOperations = o.value("diskOperations").toBool(true);
        for (int i = 0; i < list.size(); ++i) {
            const QJsonObject disk = list[i].toObject();
            Disk out;
            // Without a number of its own, a disk gets its position in the list, counted from 0.
            out.physicalNo = disk.value("physicalNo").toInt(i);
            const QJsonArray parts = disk.value("partitions").toArray();
            if (parts.size() > 4)
                return fail("device " + dev.name + ": a disk with more than 4 partitions");
            for (const QJsonValue& v : parts) {
                const QJsonObject p = v.toObject();
                DiskPartition part;
                part.kind = p.value("kind").toInt(0);
                part.totalMB = p.value("totalMB").toInt(0);
                // Defaults to the total, so a partition that gives no free space starts out empty.
                part.freeMB = p.value("freeMB").toInt(part.totalMB);
                part.status = p.value("status").toInt(0);
                // Both times are optional, but time() fails on a missing value, so the key is
                // tested first. A time left out keeps the value a new DiskPartition has.
                if ((p.contains("recordStart") &&
                     !time(p.value("recordStart"), "disk recordStart", &part.recordStart)) ||
                    (p.contains("recordEnd") &&
                     !time(p.value("recordEnd"), "disk recordEnd", &part.recordEnd)))
                    return false;
                out.partitions.push_back(part);
            }
            dev.disks.push_back(std::move(out));
        }
        return true;
    }

    // Stores ready-made records under their command and channel, with channel -1 when none is
    // given. A later entry with the same pair replaces the earlier record, though the bytes of
    // both count towards the world's limit.
    bool configs(DeviceState& d, const QJsonObject& o)
    {
        for (const QJsonValue& v : o.value("configs").toArray()) {
            const QJsonObject c = v.toObject();
            const std::pair<int, int> key{c.value("command").toInt(), c.value("channel").toInt(-1)};
            QByteArray bytes;
            // Hex wins when both forms are present. With neither, the record is "size" zero bytes.
            if (c.contains("hex"))
                bytes = QByteArray::fromHex(c.value("hex").toString().toLatin1());
            else if (c.contains("base64"))
                bytes = QByteArray::fromBase64(c.value("base64").toString().toLatin1());
            const int size = c.value("size").toInt(bytes.size());
            if (size < 0 || size > 16 * 1024 * 1024)
                return fail("device " + d.dev.name + ": bad configuration size");
            // The size can only lengthen a record: hex "0102" with size 8 is stored as those two
            // bytes and six zeros, while with size 1 both bytes stay.
            const size_t stored = size_t(std::max<qsizetype>(size, bytes.size()));
            // configBytes grows only after this test has passed, so it stays within the limit and
            // the subtraction cannot go below zero.
            if (stored > kMaxWorldConfigBytes - configBytes)
                return fail("device " + d.dev.name + ": more than " + std::to_string(kMaxWorldConfigBytes) +
                            " bytes of configuration records in the world");
            configBytes += stored;
            bytes.resize(qsizetype(stored), '\0');
            d.configs[key] = std::vector<uint8_t>(bytes.begin(), bytes.end());
            if (c.value("rebootOnSave").toBool(false))
                d.rebootOnSave.insert(key);
        }
        return true;
    }

    bool logs(DeviceState& d, const QJsonObject& o)
    {
        for (const QJsonValue& v : o.value("logs").toArray()) {
            const QJsonObject l = v.toObject();
            LogEntry e;
            if (!time(l.value("time"), "log time", &e.time))
                return false;
            e.type = l.value("type").toString().toStdString();
            e.user = l.value("user").toString().toStdString();
            e.content = l.value("content").toString().toStdString();
            d.logs.push_back(e);
        }
        // Entries with equal times keep their order in the file. Positions are numbered after the
        // sort, so they follow time order and match the index in d.logs.
        std::stable_sort(d.logs.begin(), d.logs.end(),
                         [](const LogEntry& a, const LogEntry& b) { return a.time < b.time; });
        for (size_t i = 0; i < d.logs.size(); ++i)
            d.logs[i].position = int(i);
        return true;
    }

    // Builds the device in a local and moves it to out only after every step has succeeded, so a
    // failure leaves out as it was. The name is read early because the error messages quote it.
    bool device(const QJsonObject& o, int index, DeviceState* out)
    {
        DeviceState d;
        Device& dev = d.dev;
        // The default counts from 1 by place in the list and ignores ids given elsewhere: if the
        // first device sets id 2 and the second sets none, both get 2 and parseWorld refuses the
        // world.
        dev.id = o.value("id").toInt(index + 1);
        dev.name = o.value("name").toString(QString("Device %1").arg(dev.id)).toStdString();
        if (dev.id <= 0)
            return fail("device " + dev.name + ": id must be positive");
        dev.vendor = o.value("vendor").toInt(0);
        dev.loginType = o.value("loginType").toInt(0);
        if (!address(o, "address", &dev.address, dev.name) || !address(o, "ipv6", &dev.ipv6, dev.name) ||
            !address(o, "gateway", &dev.gateway, dev.name))
            return false;
        // The loopback check also lets ::1 through, so a colon is what tells an IPv6 address in
        // the wrong field.
        if (!dev.address.empty() && dev.address.find(':') != std::string::npos)
            return fail("device " + dev.name + ": address must be IPv4 (IPv6 goes in \"ipv6\")");
        if (dev.ipv6.empty() && dev.loginType == 5)
            dev.ipv6 = "::1";
        dev.port = o.value("port").toInt(34567);
        if (dev.port <= 0 || dev.port > 65535)
            return fail("device " + dev.name + ": bad port");
        // The mask and gateway defaults depend on the address: a device without one keeps both
        // empty unless the file sets them.
        dev.mask = o.value("mask").toString(dev.address.empty() ? "" : "255.0.0.0").toStdString();
        if (dev.gateway.empty() && !dev.address.empty())
            dev.gateway = "127.0.0.1";
        dev.cloudSerial = o.value("cloudSerial").toString().toStdString();
        dev.uuid = o.value("uuid").toString().toStdString();
        dev.mac = o.value("mac").toString().toStdString();
        dev.firmware = o.value("firmware").toString("V1.0.0").toStdString();
        dev.deviceType = o.value("deviceType").toInt(2);
        dev.analogChannels = o.value("analogChannels").toInt(1);
        dev.digitalChannels = o.value("digitalChannels").toInt(0);
        dev.alarmInputs = o.value("alarmInputs").toInt(0);
        dev.alarmOutputs = o.value("alarmOutputs").toInt(0);
        if (dev.analogChannels < 0 || dev.digitalChannels < 0 || dev.channelCount() > 256 ||
            dev.alarmInputs < 0 || dev.alarmOutputs < 0)
            return fail("device " + dev.name + ": bad channel counts");
        for (const QJsonValue& v : o.value("abilities").toArray()) {
            // Anything but a whole number reads as -1 and is refused. Accepted values run from 0
            // to 149; an empty list makes defaultConfigRecord fall back on its standard set.
            const int byte = v.toInt(-1);
            if (byte < 0 || byte >= 150)
                return fail("device " + dev.name + ": bad ability byte");
            dev.abilities.push_back(byte);
        }
        for (const QJsonValue& v : o.value("accessPoints").toArray()) {
            const QJsonObject ap = v.toObject();
            AccessPoint point;
            point.ssid = ap.value("ssid").toString().toStdString();
            point.level = ap.value("level").toInt(3);
            point.encryption = ap.value("encryption").toString().toStdString();
            point.authMode = ap.value("authMode").toString().toStdString();
            point.text = ap.value("text").toString().toStdString();
            if (point.ssid.empty() || point.ssid.size() > 35)
                return fail("device " + dev.name + ": an access point needs an SSID of 1-35 bytes");
            dev.accessPoints.push_back(point);
        }
        if (dev.accessPoints.size() > 32)
            return fail("device " + dev.name + ": at most 32 access points");
        // A negative state means unset: the version record then reports 3 for a device with a
        // cloud serial and 0 for one without.
        dev.natState = o.value("natState").toInt(-1);
        dev.natText = o.value("natText").toString().toStdString();
        dev.online = o.value("online").toBool(true);
        dev.reachable = o.value("reachable").toBool(true);
        // By default a device shows on the local network exactly when it has an address.
        dev.lanVisible = o.value("lanVisible").toBool(!dev.address.empty());
        for (const QJsonValue& v : o.value("networkCameras").toArray())
            dev.networkCameras.push_back(v.toInt(0));
        // At least one of the three must be present; an IPv6 address alone does not count.
        if (dev.address.empty() && dev.cloudSerial.empty() && dev.uuid.empty())
            return fail("device " + dev.name + ": neither address nor cloud serial nor UUID");
        const QJsonArray users = o.value("users").toArray();
        auto names = [](const QJsonValue& list) {
            std::vector<std::string> out;
            for (const QJsonValue& v : list.toArray())
                out.push_back(v.toString().toStdString());
            return out;
        };
        for (const QJsonValue& v : users) {
            const QJsonObject u = v.toObject();
            UserAccount account;
            account.name = u.value("name").toString().toStdString();
            account.password = u.value("password").toString().toStdString();
            account.group = u.value("group").toString("admin").toStdString();
            account.locked = u.value("locked").toBool(false);
            account.memo = u.value("memo").toString().toStdString();
            account.rights = names(u.value("rights"));
            account.sharable = u.value("sharable").toBool(true);
            dev.users.push_back(account);
        }
        // A device always ends up with an account: if the file lists none, it gets "admin" in the
        // group "admin".
        if (users.isEmpty()) {
            UserAccount admin;
            admin.name = "admin";
            admin.group = "admin";
            dev.users.push_back(admin);
        }
        dev.rights = names(o.value("rights"));
        for (const QJsonValue& v : o.value("groups").toArray()) {
            const QJsonObject g = v.toObject();
            dev.groups.push_back(UserGroup{g.value("name").toString().toStdString(),
                                           g.value("memo").toString().toStdString(),
                                           names(g.value("rights"))});
        }
        // Must come before the factory copies, so that they hold the users, groups and rights as
        // this call leaves them and not the bare lists from the file.
        detail::completeUserDatabase(dev);
        d.factoryUsers = dev.users;
        d.factoryGroups = dev.groups;
        d.factoryRights = dev.rights;
        d.clockOffset->store(int64_t(o.value("clockOffsetSeconds").toDouble(0)));
        d.delay = std::chrono::milliseconds(o.value("answerDelayMs").toInt(0));
        d.mailTestPasses = o.value("mailTestPasses").toBool(false);
        d.keepMailTests = o.value("keepMailTests").toBool(false);
        // The order matters for the first two, since recordings look up the clips. Evaluation
        // stops at the first failure, whose message is already in the reader.
        if (!clips(d, o) || !recordings(d, o) || !configs(d, o) || !logs(d, o) || !disks(d.dev, o))
            return false;
        *out = std::move(d);
        return true;
    }
};

} // namespace

// Fills a local world and moves it to out at the very end, so on failure out is untouched and
// error, which may be null, gets the reason.
bool parseWorld(const std::string& json, const std::string& baseDir, ParsedWorld* out, std::string* error)
{
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(json), &parseError);
    if (doc.isNull() || !doc.isObject()) {
        if (error)
            *error = "not a JSON object: " + parseError.errorString().toStdString();
        return false;
    }
    const QJsonObject root = doc.object();
    Reader reader;
    reader.baseDir = baseDir;
    ParsedWorld world;
    const QJsonObject s = root.value("settings").toObject();
    // Each setting falls back on the value a new ParsedWorld starts with, so a file without
    // "settings" is valid.
    world.settings.failDelayMs = s.value("failDelayMs").toInt(world.settings.failDelayMs);
    world.settings.lanSearchDelayMs = s.value("lanSearchDelayMs").toInt(world.settings.lanSearchDelayMs);
    // Kept at 1 or more, so zero or a negative speed in the file becomes 1.
    world.settings.downloadSpeed = std::max(1, s.value("downloadSpeed").toInt(world.settings.downloadSpeed));
    world.settings.rebootMs = s.value("rebootMs").toInt(world.settings.rebootMs);
    const QJsonArray devices = root.value("devices").toArray();
    for (int i = 0; i < devices.size(); ++i) {
        DeviceState d;
        if (!reader.device(devices.at(i).toObject(), i, &d)) {
            if (error)
                *error = reader.error;
            return false;
        }
        // Copied first because the message about a duplicate id needs it after d has been handed
        // over by move.
        const int id = d.dev.id;
        if (!world.devices.emplace(id, std::move(d)).second) {
            if (error)
                *error = "two devices with id " + std::to_string(id);
            return false;
        }
    }
    // The device strings are kept as written and are not matched against the devices read above.
    for (const QJsonValue& v : root.value("cloudAccounts").toArray()) {
        const QJsonObject a = v.toObject();
        CloudAccount account;
        account.name = a.value("name").toString().toStdString();
        account.password = a.value("password").toString().toStdString();
        for (const QJsonValue& dv : a.value("devices").toArray())
            account.devices.push_back(dv.toString().toStdString());
        world.cloudAccounts.push_back(account);
    }
    *out = std::move(world);
    return true;
}

// Gives 0 for a channel without a main clip. Otherwise bytes per second times length: 1,000,000
// bit/s over 600 seconds is 75,000,000 bytes, or 73242 KB after rounding down. The result is
// capped at the largest 32-bit value before it is narrowed to int.
int recordingSizeKb(const DeviceState& device, const Recording& recording)
{
    if (recording.channel < 0 || size_t(recording.channel) >= device.mainClips.size())
        return 0;
    const int64_t bytes =
        device.mainClips[size_t(recording.channel)]->info.bitRate / 8 * (recording.end - recording.begin);
    return int(std::min<int64_t>(bytes / 1024, INT32_MAX));
}

// Builds names such as "ch01/2024-03-05/10.00.00-10.10.00[R].h264" for channel 0. Dates and times
// are local, so the name depends on the machine's time zone. The folder is the day of the
// beginning, even for a recording that runs past midnight.
std::string recordingFileName(const Recording& recording, Codec codec)
{
    const QDateTime b = QDateTime::fromSecsSinceEpoch(recording.begin);
    const QDateTime e = QDateTime::fromSecsSinceEpoch(recording.end);
    // Stands for Regular and any type without a case below. The letters are the same short forms
    // recordType() accepts.
    const char* letter = "R";
    switch (recording.type) {
    case RecordType::Motion:
        letter = "M";
        break;
    case RecordType::Alarm:
        letter = "A";
        break;
    case RecordType::Manual:
        letter = "H";
        break;
    default:
        break;
    }
    // Channels count from 0 inside and from 1 in names, padded to two digits: channel 4 is "ch05"
    // and channel 99 is "ch100".
    return QString("ch%1/%2/%3-%4[%5].%6")
        .arg(recording.channel + 1, 2, 10, QChar('0'))
        .arg(b.toString("yyyy-MM-dd"), b.toString("hh.mm.ss"), e.toString("hh.mm.ss"), letter,
             codec == Codec::H265 ? "h265" : "h264")
        .toStdString();
}

} // namespace devsim::detail
