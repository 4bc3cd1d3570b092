/*
 * Drives devices over the Brenix SDK: it translates the shared connector calls, records and error
 * codes to the SDK's own and back. ConnectDevice yields the login handle that most other calls
 * take; streams, playback, downloads and talk then have handles of their own. Stream data is
 * routed by stream handle through static callbacks, while alarm and disconnect events go to
 * callbacks stored under m_callbackMutex. Record searches run on a fixed set of worker threads and
 * answer only through the caller's callback. Times cross over as local calendar fields, converted
 * by the helpers at the end.
 */
#include "core/connectors/QuorConnect.h"

#include "core/base/AppPaths.h"
#include "core/base/DebugLog.h"
#include "core/base/LanSearchRecords.h"
#include "core/base/MyThread.h"
#include "core/base/Reachability.h"
#include "core/base/RollingLogFile.h"
#include "core/base/SettingsFile.h"
#include "core/connectors/ConnectorLog.h"
#include "platform/calendar/LocalCalendar.h"

#include <QFileInfo>
#include <QLoggingCategory>
#include <QSettings>
#include <arpa/inet.h>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>

// The threshold is info, so the qCDebug lines below stay silent unless a logging rule turns this
// category on.
Q_LOGGING_CATEGORY(lcPelkoConnector, "pelko.connector", QtInfoMsg)

namespace {

// Device texts entering fixed fields: at most size - 1 bytes, always terminated.
void copyField(char* field, size_t size, const char* text, size_t textMax)
{
    // Without this test size - 1 would wrap around to a huge limit for an empty field.
    if (size == 0)
        return;
    // strnlen stops at textMax, so a source that fills its array without a terminator is not read
    // past its end. Forty characters into a 32-byte field copy 31 bytes and a terminator.
    const size_t n = std::min(strnlen(text, textMax), size - 1);
    std::memcpy(field, text, n);
    field[n] = '\0';
}

// Takes both limits from the array types, so it fits only real arrays; a pointer needs the
// four-argument form.
template <size_t N, size_t M> void copyField(char (&field)[N], const char (&text)[M])
{
    copyField(field, N, text, M);
}

QByteArray fieldText(const char* field, size_t size)
{
    // A field filled to its last byte has no terminator, so the length is bounded by the field's
    // size. The result is a copy that is terminated, as the SDK calls and inet_pton need.
    return QByteArray(field, int(strnlen(field, size)));
}

RecordTime toRecordTime(const BrenixTime& t)
{
    return RecordTime{t.year, t.month, t.day, t.weekday, t.hour, t.minute, t.second, t.isDst};
}

// A file record of a RecordFileInfo, its times in local time.
BrenixFileRecord fileRecordOf(const RecordFileInfo& file)
{
    // Zeroed first, so members not set here reach the SDK as 0.
    BrenixFileRecord r{};
    r.channel = file.Channel;
    r.size = file.FileSize;
    copyField(r.fileName, file.FilePath);
    r.begin = CQuorConnect::toBrenixTime(file.StartTime);
    r.end = CQuorConnect::toBrenixTime(file.EndTime);
    return r;
}

BrenixTimeCondition timeConditionOf(int32_t channel, int64_t begin, int64_t end)
{
    // The range is given as local calendar words, the same form the record search uses.
    BrenixTimeCondition c{};
    c.channel = channel;
    c.type = 0;
    CQuorConnect::toSixWords(begin, c.begin);
    CQuorConnect::toSixWords(end, c.end);
    return c;
}

// The current local time with the weekday cleared. ConnectDevice keeps the daylight-saving flag,
// SyncDeviceTime sends it as 0.
BrenixTime nowForDevice(bool withDst)
{
    BrenixTime t = CQuorConnect::toBrenixTime(int64_t(std::time(nullptr)));
    t.weekday = 0;
    if (!withDst)
        t.isDst = 0;
    return t;
}

uint32_t addressWord(const char* text, size_t size)
{
    const QByteArray dotted = fieldText(text, size);
    in_addr a{};
    // Text that is not a dotted IPv4 address gives 0, the same word as an all-zero address, so a
    // caller cannot tell the two apart.
    if (inet_pton(AF_INET, dotted.constData(), &a) != 1)
        return 0;
    return a.s_addr; // network byte order
}

} // namespace

// Everything one search needs, passed to its worker as a raw pointer. QueryRecordFiles creates it
// and runSearch takes ownership, so it must be deleted by hand only when no worker was started.
struct CQuorConnect::SearchJob
{
    CQuorConnect* connector = nullptr;
    RecordQuery query{};
    RecordListCallback callback = nullptr;
    void* user = nullptr;
};

CQuorConnect::CQuorConnect()
{
    // The workers exist before the SDK is started, and their number never changes afterwards.
    for (int i = 0; i < kSearchWorkers; ++i)
        m_workers.push_back(std::make_unique<CMyThread>());
    m_sdkReady = reinitialiseSdk();
}

CQuorConnect::~CQuorConnect()
{
    Brenix_Cleanup();
    // A search still running would call into this object: each ends quickly once the SDK is gone.
    for (auto& worker : m_workers)
        worker->wait();
}

bool CQuorConnect::reinitialiseSdk()
{
    // Only this result is returned; the two registrations below do not affect it.
    const bool ok = Brenix_Init(&CQuorConnect::onDisconnect, this) != 0;
    Brenix_SetMessageCallback(&CQuorConnect::onMessage, this);
    // No user pointer is needed, because onReconnect does nothing with its arguments.
    Brenix_SetReconnectCallback(&CQuorConnect::onReconnect, nullptr);
    return ok;
}

qint64 CQuorConnect::connectorLogLimit()
{
    // Read once per application directory: a test program gives each case a directory of its own.
    static std::mutex mutex;
    // Starts at the largest value, which no ordinary generation equals, so the first call reads
    // the file.
    static uint64_t readFor = ~uint64_t(0);
    static qint64 limit = kDefaultLogLimitBytes;
    const std::lock_guard<std::mutex> lock(mutex);
    const uint64_t generation = pelko::appDirectoryGeneration();
    if (readFor == generation)
        return limit;
    readFor = generation;
    // Back to the default before reading, so a limit from an earlier directory does not carry over
    // when the new one has no config.ini.
    limit = kDefaultLogLimitBytes;
    const QString path = pelko::appDirectory() + QStringLiteral("/config.ini");
    if (QFileInfo::exists(path)) {
        bool ok = false;
        const qint64 value = QSettings(pelko::settingsFile(path), QSettings::IniFormat)
                                 .value(QStringLiteral("Connector/LogLimitBytes"))
                                 .toLongLong(&ok);
        // Text that is not a number, zero and negative values all keep the default limit. A later
        // edit of config.ini is noticed only once the directory generation changes.
        if (ok && value > 0)
            limit = value;
    }
    return limit;
}

void CQuorConnect::appendConnectorLog(const QByteArray& text)
{
    // One line per call, with the time it was written: a text without its own line end gets one.
    QByteArray line = pelko::debugTime().toLatin1() + text;
    if (!line.endsWith('\n'))
        line += "\r\n";
    // Fetched before the lock below is taken, so the two mutexes are never held together.
    const qint64 limit = connectorLogLimit();
    // Logins on several threads write here; the size check and the move go with the write.
    static std::mutex mutex;
    static std::unique_ptr<pelko::RollingLogFile> file;
    std::lock_guard<std::mutex> lock(mutex);
    const QString path = pelko::appDirectory() + QStringLiteral("/QuorConnectDeviceLog.txt");
    // The open log is reused until the application directory or the limit changes; then a new
    // object replaces it.
    if (!file || file->fileName() != path || file->limitBytes() != limit)
        file = std::make_unique<pelko::RollingLogFile>(path, limit, 1, false);
    file->write(line);
}

// ---- Logins ----

int32_t CQuorConnect::ConnectDevice(Pelko_DeviceInfo device, Pelko_DeviceInfo* working)
{
    // The results have nowhere to go without a working record, so no login is tried.
    if (!working)
        return 0;
    // Login type 2, by cloud id, gets longer SDK connect settings than the others. They are set
    // again on every login because the previous one may have been of another type.
    if (device.LoginType == 2)
        Brenix_SetConnectTime(15000, 3);
    else
        Brenix_SetConnectTime(5000, 2);
    BrenixDeviceInfo info;
    std::memset(&info, 0, sizeof info);
    int32_t error = 0;
    int32_t handle = 0;
    const QByteArray user = fieldText(device.UserName, sizeof device.UserName);
    const QByteArray password = fieldText(device.Password, sizeof device.Password);
    QByteArray address = fieldText(device.Address, sizeof device.Address);
    const QByteArray cloudId = fieldText(device.CloudID, sizeof device.CloudID);
    // Captures by reference, so a line built after a host name was resolved shows the resolved
    // address.
    auto addressLine = [&](const char* what) {
        return QStringLiteral("%1ip=%2,port=%3")
            .arg(QLatin1String(what), QString::fromLocal8Bit(address))
            .arg(device.Port);
    };
    switch (device.LoginType) {
    case 2:
        appendConnectorLog("-->login type = cloud sn \r\n");
        // Written to the local copy of the device, which the success branch reads again to choose
        // the CloudID.
        device.ConnectMode = BRENIX_CONNECT_CLOUD;
        // The cloud id stands where an address would, and the port is 0.
        handle = Brenix_Login(cloudId.constData(), 0, user.constData(), password.constData(), &info, &error,
                              device.ConnectMode);
        break;
    case 4:
        device.ConnectMode = BRENIX_CONNECT_UUID;
        handle = Brenix_Login(cloudId.constData(), 0, user.constData(), password.constData(), &info, &error,
                              device.ConnectMode);
        break;
    case 5:
        appendConnectorLog(addressLine("before login, ").toLocal8Bit());
        // Type 5 passes the address on as it is, with no host name lookup, and keeps the connect
        // mode the caller chose.
        handle = Brenix_Login(address.constData(), device.Port, user.constData(), password.constData(), &info,
                              &error, device.ConnectMode);
        break;
    default: {
        appendConnectorLog("-->login type = ip login \r\n");
        in_addr resolved{};
        in_addr dotted{};
        // The parsed address itself is not used; the call only tells a dotted address from a host
        // name. A name that cannot be resolved returns 0 and leaves working untouched.
        if (inet_pton(AF_INET, address.constData(), &dotted) != 1) {
            // A host name: log in to its first IPv4 address.
            if (!pelko::resolveIPv4(address.constData(), &resolved))
                return 0;
            char text[INET_ADDRSTRLEN] = {};
            inet_ntop(AF_INET, &resolved, text, sizeof text);
            copyField(device.Address, sizeof device.Address, text, sizeof text);
            address = fieldText(device.Address, sizeof device.Address);
        }
        appendConnectorLog(addressLine("before login, ").toLocal8Bit());
        handle = Brenix_Login(address.constData(), device.Port, user.constData(), password.constData(), &info,
                              &error, device.ConnectMode);
        break;
    }
    }

    int32_t result;
    if (handle > 0) {
        qCDebug(lcPelkoConnector) << "login id = " << handle;
        working->LoginResult = 1;
        appendConnectorLog(QStringLiteral("ip=%1,port=%2, login succeed,device type = %3")
                               .arg(QString::fromLocal8Bit(address))
                               .arg(device.Port)
                               .arg(info.deviceType)
                               .toLocal8Bit());
        // The device's own figures replace the caller's on success only; after a failure just
        // LoginResult has changed.
        working->AnalogChan = info.analogChannels;
        working->DigitalChan = info.digitalChannels;
        working->AlarmInputChan = info.alarmInputs;
        working->AlarmChan = info.alarmOutputs;
        working->DeviceType = info.deviceType;
        // A UUID login keeps the id it was made with. Other logins take the device's serial
        // number, and when that is empty CloudID stays as it was.
        if (device.ConnectMode == BRENIX_CONNECT_UUID)
            copyField(working->CloudID, device.CloudID);
        else if (info.serialNumber[0] != '\0')
            copyField(working->CloudID, info.serialNumber);
        result = handle;
    } else {
        const QString line = QStringLiteral("ip=%1,port=%2, login failed")
                                 .arg(QString::fromLocal8Bit(address))
                                 .arg(device.Port);
        appendConnectorLog(line.toLocal8Bit());
        qCDebug(lcPelkoConnector) << "----->>>" << line;
        // The failure code is both returned and stored in LoginResult, so a caller may read either
        // one.
        result = mapSdkError(error, 0);
        working->LoginResult = result;
    }
    if (result > 0) {
        // A successful login also sets the device's clock to this machine's local time. The answer
        // is not looked at, so a device that refuses the time stays logged in.
        const BrenixTime now = nowForDevice(true);
        Brenix_SetDeviceTime(handle, &now);
    }
    return result;
}

bool CQuorConnect::DisconnectDevice(int32_t loginHandle)
{
    // Shares its mutex with DisconnectChanel, so a logout and a stream stop do not overlap.
    std::lock_guard<std::mutex> lock(m_sdkMutex);
    return Brenix_Logout(loginHandle) != 0;
}

// ---- Real-time streams ----

void CQuorConnect::onStreamData(int32_t handle, int32_t dataType, uint8_t* data, int32_t length, void* user)
{
    // user is the connector that ConnectChanel registered; routeStreamData then finds the stream's
    // own callback by handle.
    static_cast<CQuorConnect*>(user)->routeStreamData(handle, dataType, data, length);
}

int32_t CQuorConnect::ConnectChanel(int32_t loginHandle, int32_t channel, int32_t stream, PELKO_HWND window,
                                    StreamDataCallback callback, void* user)
{
    (void)window;
    const BrenixStreamRequest request{channel, stream, 0, 0, 0};
    const int32_t handle = Brenix_StartRealPlay(loginHandle, &request);
    if (handle == 0) {
        qCDebug(lcPelkoConnector).noquote()
            << QString::asprintf("Start RealPlay Error,loginhandle=%d, channel=%d,stream = %d, error = %d",
                                 loginHandle, channel, stream, Brenix_GetLastError());
        return 0;
    }
    // The entry is stored before the SDK is told where to send data, so the first frame already
    // finds its callback. The other order could lose the start of a stream.
    addStreamCallback(handle, callback, user);
    Brenix_SetRealDataCallback(handle, &CQuorConnect::onStreamData, this);
    return handle;
}

bool CQuorConnect::DisconnectChanel(int32_t streamHandle, int32_t, int32_t)
{
    // Held until the stop has returned, and the stop waits for the stream's last callback. A
    // stream callback must therefore not call this method or DisconnectDevice: it would wait for
    // the mutex while the stop waits for it.
    std::lock_guard<std::mutex> lock(m_sdkMutex);
    // The data callback goes first, then the stream, and its entry last, so a frame still on its
    // way can be routed until the stop has returned.
    Brenix_SetRealDataCallback(streamHandle, nullptr, nullptr);
    // Brenix returns from the stop only after the stream's last callback.
    const bool stopped = Brenix_StopRealPlay(streamHandle, 0) != 0;
    removeStreamCallback(streamHandle);
    return stopped;
}

// ---- Configuration ----

int32_t CQuorConnect::GetDevConfig(int32_t loginHandle, int32_t, int32_t command, int32_t channel,
                                   void* buffer, int32_t size, int32_t* returned, int32_t raw)
{
    int32_t value;
    int32_t got = 0;
    int special = 0;
    int waitMs = 3000;
    // Picks the wait in milliseconds: 3 seconds normally, 10 to 30 for the commands listed.
    // Commands 65534 to 65536 are not ordinary configuration reads and use the SDK's special call,
    // with a selector in place of the command.
    switch (command) {
    case 51:
    case 129:
        waitMs = 10000;
        break;
    case 134:
    case 192:
        waitMs = 15000;
        break;
    case 65534:
        special = BRENIX_SPECIAL_ABILITY;
        waitMs = 10000;
        break;
    case 65535:
        special = BRENIX_SPECIAL_STATE;
        waitMs = 30000;
        break;
    case 65536:
        special = BRENIX_SPECIAL_DISK;
        waitMs = 30000;
        break;
    default:
        break;
    }
    if (special) {
        // The special call answers only yes or no, and got stays 0, so returned is 0 on this path
        // even after a successful read.
        value = Brenix_GetSpecialConfig(loginHandle, buffer, special, waitMs) ? 1 : 0;
        // A refused read must not map to success: its cause is the SDK's last error.
        if (!value && !raw)
            value = Brenix_GetLastError();
    } else {
        value = Brenix_GetConfig(loginHandle, command, channel, buffer, size, &got, waitMs);
    }
    qCDebug(lcPelkoConnector) << "Get Dev Config Type = " << command << "lRet=" << value;
    if (returned)
        *returned = got;
    // A raw caller gets the SDK's own value, others a mapped code. For a special command the raw
    // value is 1 or 0, without the cause of a refusal.
    return raw ? value : mapSdkError(value, 0);
}

int32_t CQuorConnect::SetDevConfig(int32_t loginHandle, int32_t, int32_t command, int32_t channel,
                                   void* buffer, int32_t size, int32_t raw)
{
    // Three commands get 15 seconds, the rest 5.
    const int waitMs = (command == 52 || command == 134 || command == 161) ? 15000 : 5000;
    const int32_t value = Brenix_SetConfig(loginHandle, command, channel, buffer, size, waitMs);
    qCDebug(lcPelkoConnector) << "Set Dev Config Type = " << command << "lRet=" << value;
    return raw ? value : mapSdkError(value, 0);
}

// ---- PTZ, talk, key frame ----

int32_t CQuorConnect::MakeKeyFrame(int32_t loginHandle, int32_t channel, int32_t stream)
{
    return Brenix_MakeKeyFrame(loginHandle, channel, stream);
}

int32_t CQuorConnect::PtzControl(int32_t loginHandle, int32_t command, int32_t channel,
                                 const PtzParams* params, const void*, int32_t, int32_t)
{
    // Null parameters count as all zeros, so the three branches below need no test.
    const PtzParams p = params ? *params : PtzParams{0, 0, 0, 0};
    // The command range chooses the SDK call and how much of the parameters goes with it: 0 to 13
    // send only p1 and the stop flag, 31 sends one block of four words with stop last, and the
    // rest send p1 to p3 and stop.
    if (command >= 0 && command <= 13)
        return Brenix_PTZControl(loginHandle, channel, command, p.stop, p.p1);
    if (command == 31) {
        const int32_t block[4] = {p.p1, p.p2, p.p3, p.stop};
        return Brenix_PTZControlBlock(loginHandle, channel, block);
    }
    return Brenix_PTZControlEx(loginHandle, channel, command, p.p1, p.p2, p.p3, p.stop);
}

int32_t CQuorConnect::StartTalk(int32_t loginHandle, void*, TalkDataCallback callback, void* user)
{
    // The SDK calls the caller's function directly with the caller's pointer; this class is not in
    // between and keeps no entry for the talk.
    return Brenix_StartTalk(loginHandle, callback, user);
}

int32_t CQuorConnect::StopTalk(int32_t talkHandle, int32_t)
{
    return Brenix_StopTalk(talkHandle);
}

bool CQuorConnect::SendTalkData(int32_t talkHandle, const char* data, int32_t length)
{
    return Brenix_SendTalkData(talkHandle, data, length) != 0;
}

// ---- Record search ----

int32_t CQuorConnect::recordTypeOfName(const char* name)
{
    // The tests run in the order R, M, H, A and the first tag found wins, so a name holding both
    // [M] and [H] gives 2. A name with no tag counts as 3, the same as [R].
    if (std::strstr(name, "[R]"))
        return 3;
    if (std::strstr(name, "[M]"))
        return 2;
    if (std::strstr(name, "[H]"))
        return 4;
    if (std::strstr(name, "[A]"))
        return 1;
    return 3;
}

// Returns 0 in every case, so the caller learns the outcome only from the callback. That normally
// arrives on a worker thread, possibly before this method has returned.
int32_t CQuorConnect::QueryRecordFiles(RecordQuery query, RecordListCallback callback, void* user)
{
    auto* job = new SearchJob;
    job->connector = this;
    job->query = query;
    // Every search answers its own caller, even when searches overlap.
    job->callback = callback;
    job->user = user;
    {
        // Keeps the latest callback in the object as well; runSearch uses the copy in its job, so
        // a later query cannot redirect an earlier one.
        std::lock_guard<std::mutex> lock(m_callbackMutex);
        m_recordListCallback = callback;
        m_recordListUser = user;
    }
    // Choosing a worker and starting it happen under one lock; otherwise two callers could both
    // find the same worker idle.
    std::lock_guard<std::mutex> lock(m_workerMutex);
    // The next worker in turn, or the next one after it that is free: a busy worker would not
    // start, and its search would never answer.
    for (int tried = 0; tried < kSearchWorkers; ++tried) {
        CMyThread* worker = m_workers[size_t(m_nextWorker)].get();
        // Moves on whether or not this worker is free, so the next query begins its turn one
        // further along. After worker 63 comes (63 + 1) % 64 = 0.
        m_nextWorker = (m_nextWorker + 1) % kSearchWorkers;
        if (worker->isRunning())
            continue;
        worker->init(&CQuorConnect::runSearch, job);
        worker->start();
        return 0;
    }
    // Sixty-four searches in flight: this one fails at once, as a refused search does.
    RecordFileEntry failed{};
    failed.channel = query.at(RecordQuery::kChannel);
    // No worker took the job over, so it is freed here.
    delete job;
    if (callback)
        callback(query.at(RecordQuery::kLoginHandle), &failed, -1, user);
    return 0;
}

void CQuorConnect::runSearch(void* data)
{
    // Takes ownership, so the job is freed on every way out, including the return without a
    // callback.
    std::unique_ptr<SearchJob> job(static_cast<SearchJob*>(data));
    if (!job->callback)
        return;
    const RecordQuery& q = job->query;
    const int32_t login = q.at(RecordQuery::kLoginHandle);
    const int32_t channel = q.at(RecordQuery::kChannel);
    BrenixSearchCondition condition{};
    condition.channel = channel;
    condition.type = q.at(RecordQuery::kRecordType);
    toSixWords(q.at(RecordQuery::kBegin), condition.begin);
    toSixWords(q.at(RecordQuery::kEnd), condition.end);
    const int32_t room = std::max(0, q.at(RecordQuery::kMaxFiles));
    // Sent when there are no files to list, so that the caller can still see which channel the
    // answer belongs to.
    RecordFileEntry alone{};
    alone.channel = channel;
    // Each pass asks for up to kMaxFiles files and reports them in a callback of its own. A long
    // search therefore answers several times, and an error in a later pass arrives as -1 after
    // files already delivered.
    for (;;) {
        // At least one element, so that data() is valid storage; the size given to the SDK is
        // still 0 bytes when room is 0.
        std::vector<BrenixFileRecord> files(size_t(std::max(1, room)));
        int32_t count = 0;
        const int32_t result = Brenix_FindRecordFiles(
            login, &condition, files.data(), int32_t(size_t(room) * sizeof(BrenixFileRecord)), &count, 5000);
        if (result < 1) {
            job->callback(login, &alone, -1, job->user);
            return;
        }
        count = std::min(count, room);
        bool again = false;
        // Sixty-four files is taken as a full answer with perhaps more behind it, while any other
        // count ends the search. Index 63 is within the vector, because count was limited to room
        // just before.
        if (count == 64) {
            const BrenixTime& end = files[63].end;
            const int32_t next[6] = {end.year, end.month, end.day, end.hour, end.minute, end.second};
            // The next pass starts at the 64th file's end; a start that does not move ends the search.
            again = fromSixWords(next) > fromSixWords(condition.begin);
            std::memcpy(condition.begin, next, sizeof next);
        }
        std::vector<RecordFileEntry> entries(static_cast<size_t>(count));
        for (int32_t i = 0; i < count; ++i) {
            const BrenixFileRecord& f = files[size_t(i)];
            RecordFileEntry& e = entries[size_t(i)];
            e.channel = f.channel;
            e.size = f.size;
            // The name is copied before its type is read, because recordTypeOfName searches with
            // strstr and needs the terminator the copy provides.
            copyField(e.fileName, f.fileName);
            e.recordType = recordTypeOfName(e.fileName);
            e.begin = toRecordTime(f.begin);
            e.end = toRecordTime(f.end);
            e.extra[0] = f.streamType;
        }
        if (count > 0)
            job->callback(login, entries.data(), count, job->user);
        else
            job->callback(login, &alone, 0, job->user);
        if (!again)
            return;
    }
}

// ---- Playback and download ----

int32_t CQuorConnect::PlayBackByRecordFile(int32_t loginHandle, int32_t, const RecordFileInfo* file,
                                           PositionCallback position, StreamDataCallback data, void* user,
                                           PELKO_HWND)
{
    // Without a file there is nothing to name to the SDK, and 0 is returned, the value
    // StopPlayBack treats as no playback.
    if (!file)
        return 0;
    const BrenixFileRecord record = fileRecordOf(*file);
    return Brenix_PlayBackByFile(loginHandle, &record, position, data, user);
}

int32_t CQuorConnect::DownLoadByTime(int32_t loginHandle, int32_t channel, int64_t begin, int64_t end,
                                     char* nameOut, const char* directory, PositionCallback position, int32_t,
                                     void* user)
{
    BrenixTimeCondition condition = timeConditionOf(channel, begin, end);
    const int32_t handle = Brenix_DownloadByTime(loginHandle, &condition, directory, 1, position, user, 0);
    if (nameOut)
        std::memcpy(nameOut, condition.fileName, strnlen(condition.fileName, sizeof condition.fileName));
    return handle;
}

int32_t CQuorConnect::DownLoadByRecordFile(int32_t loginHandle, int32_t, const RecordFileInfo* file,
                                           const char* path, PositionCallback position, void* user)
{
    if (!file)
        return 0;
    const BrenixFileRecord record = fileRecordOf(*file);
    return Brenix_DownloadByFile(loginHandle, &record, path, position, user, 0);
}

int32_t CQuorConnect::PlayBackByTime(int32_t loginHandle, int32_t channel, int64_t begin, int64_t end,
                                     PositionCallback position, StreamDataCallback data, void* user, int32_t)
{
    const BrenixTimeCondition condition = timeConditionOf(channel, begin, end);
    // The caller's pointer goes in twice, once for the data callback and once for the position
    // callback.
    return Brenix_PlayBackByTime(loginHandle, &condition, data, user, position, user);
}

int32_t CQuorConnect::PausePlayBack(int32_t handle, int32_t, int32_t, int32_t pause)
{
    // The last argument decides: non-zero pauses, 0 resumes.
    return Brenix_PlayBackControl(handle, pause ? BRENIX_PLAY_PAUSE : BRENIX_PLAY_RESUME, 0);
}

bool CQuorConnect::StopPlayBack(int32_t handle, int32_t, int32_t)
{
    // 0 means that no playback was started, so a caller may pass on the result of a failed start
    // without a check.
    if (handle == 0)
        return false;
    return Brenix_StopPlayBack(handle) != 0;
}

bool CQuorConnect::StopDownLoad(int32_t handle, int32_t, int32_t)
{
    if (handle == 0)
        return false;
    return Brenix_StopDownload(handle) != 0;
}

int32_t CQuorConnect::SeekPlayBack(int32_t handle, int64_t seconds, int64_t)
{
    // The SDK takes a 32-bit position, so only the low 32 bits are kept; positions below 2^31 pass
    // unchanged.
    return Brenix_PlayBackControl(handle, BRENIX_PLAY_SEEK, int32_t(uint32_t(uint64_t(seconds))));
}

int32_t CQuorConnect::FastPlayBack(int32_t handle, int32_t, int32_t level)
{
    // The level goes to the SDK as it is, with no range check here.
    return Brenix_PlayBackControl(handle, BRENIX_PLAY_FAST, level);
}

int32_t CQuorConnect::SlowPlayBack(int32_t handle, int32_t, int32_t level)
{
    return Brenix_PlayBackControl(handle, BRENIX_PLAY_SLOW, level);
}

// ---- LAN search ----

void CQuorConnect::fillLanRecord(const BrenixLanDevice& d, Pelko_LanDeviceInfo* r, bool ipv6)
{
    copyField(r->Name, d.hostName);
    std::snprintf(r->Address, sizeof r->Address, "%d.%d.%d.%d", d.address[0], d.address[1], d.address[2],
                  d.address[3]);
    std::snprintf(r->Mask, sizeof r->Mask, "%d.%d.%d.%d", d.mask[0], d.mask[1], d.mask[2], d.mask[3]);
    std::snprintf(r->Gateway, sizeof r->Gateway, "%d.%d.%d.%d", d.gateway[0], d.gateway[1], d.gateway[2],
                  d.gateway[3]);
    copyField(r->MAC, d.mac);
    // A device that reports no serial number gets one made from its MAC address, read from the
    // record's copy filled just above.
    if (d.serialNumber[0] != '\0') {
        copyField(r->Serial, d.serialNumber);
    } else {
        const QByteArray serial = pelko::serialFromMac(fieldText(r->MAC, sizeof r->MAC));
        copyField(r->Serial, sizeof r->Serial, serial.constData(), size_t(serial.size()));
    }
    r->Port = d.tcpPort;
    r->NetValue1 = d.udpPort;
    r->NetValue2 = d.httpPort;
    r->NetValue3 = d.sslPort;
    r->NetValue4 = d.maxConnections;
    r->NetValue6 = d.maxBitRate;
    r->NetValue7 = d.channelCount;
    r->NetFlag = d.dhcp;
    r->Vendor = 0;
    r->DeviceType = 0;
    if (ipv6) {
        copyField(r->IPv6Address, d.ipv6Address);
        copyField(r->IPv6Gateway, d.ipv6Gateway);
        copyField(r->IPv6Prefix, d.ipv6LinkLocal);
    }
}

bool CQuorConnect::SearchDevice(Pelko_LanDeviceInfo* out, int32_t capacity, int32_t* count, int32_t timeoutMs)
{
    constexpr int32_t kBufferSize = 200000;
    std::vector<uint8_t> buffer(kBufferSize);
    int32_t bytes = 0;
    // A failed or empty search returns false and leaves count as it was.
    if (!Brenix_SearchDevice(buffer.data(), kBufferSize, &bytes, timeoutMs) || bytes < 1)
        return false;
    // The buffer holds records back to back, so the division gives their number and drops an
    // incomplete last one: with 100-byte records, 250 bytes would be 2 devices.
    const int32_t devices = std::min(bytes, kBufferSize) / int32_t(sizeof(BrenixLanDevice));
    // With no output array nothing is filled, and count becomes 0 although the search itself
    // succeeded.
    const int32_t filled = out ? std::min(devices, std::max(0, capacity)) : 0;
    for (int32_t i = 0; i < filled; ++i) {
        BrenixLanDevice d;
        // Copied out because a byte buffer promises no alignment for the record's members.
        std::memcpy(&d, buffer.data() + size_t(i) * sizeof d, sizeof d);
        fillLanRecord(d, &out[i], false);
    }
    if (count)
        *count = filled;
    return true;
}

void CQuorConnect::onLanDevice(const BrenixLanDevice* device, void* user)
{
    auto* self = static_cast<CQuorConnect*>(user);
    const int32_t index = self->m_lanFound.load();
    // Devices beyond the capacity are dropped, as is one that arrives after SearchDevice_V2 has
    // cleared m_lanOut.
    if (!device || index >= self->m_lanCapacity || !self->m_lanOut)
        return;
    // An IPv6 search leaves out devices that reported no IPv6 address. Only the value 1 asks for
    // that; other values search as for IPv4.
    if (self->m_lanIpv6 == 1 && device->ipv6Address[0] == '\0')
        return;
    fillLanRecord(*device, &self->m_lanOut[index], self->m_lanIpv6 == 1);
    // Raised only after the record is filled, so the count never includes a half-written entry.
    self->m_lanFound.store(index + 1);
}

bool CQuorConnect::SearchDevice_V2(Pelko_LanDeviceInfo* out, int32_t capacity, int32_t* count,
                                   int32_t timeoutMs, int32_t ipv6)
{
    // The callback finds its output array and limits in members, so the lock is held for the whole
    // search and a second caller waits for the first.
    std::lock_guard<std::mutex> lock(m_searchMutex);
    m_lanOut = out;
    m_lanCapacity = std::max(0, capacity);
    m_lanIpv6 = ipv6;
    m_lanFound = 0;
    const int32_t result = Brenix_SearchDeviceCallback(&CQuorConnect::onLanDevice, this, timeoutMs);
    if (result && count)
        *count = m_lanFound;
    // The array belongs to the caller and may be gone after the return, so the pointer is not
    // kept.
    m_lanOut = nullptr;
    return result != 0;
}

// ---- Time, IP change, alarms, log, reboot ----

int32_t CQuorConnect::SyncDeviceTime(int32_t loginHandle)
{
    const BrenixTime now = nowForDevice(false);
    return Brenix_SetDeviceTime(loginHandle, &now);
}

int32_t CQuorConnect::ModifyIPWithoutLogin(ModifyIpRequest* request)
{
    if (!request)
        return mapSdkError(BRENIX_ERR_INVALID_PARAM, 0);
    const Pelko_LanDeviceInfo& lan = request->device;
    BrenixNetConfig cfg;
    // Members not set below go to the device as 0.
    std::memset(&cfg, 0, sizeof cfg);
    copyField(cfg.hostName, sizeof cfg.hostName, lan.Name, sizeof lan.Name);
    // Address texts that cannot be parsed are sent as 0, without an error from here.
    cfg.address = addressWord(lan.Address, sizeof lan.Address);
    cfg.mask = addressWord(lan.Mask, sizeof lan.Mask);
    cfg.gateway = addressWord(lan.Gateway, sizeof lan.Gateway);
    // The NetValue slots have the meaning fillLanRecord gives them: 1 is the UDP port, 2 HTTP, 3
    // SSL, 4 the connection limit and 6 the bit rate. NetValue5 does not come from the search and
    // has to be set by the caller.
    cfg.httpPort = lan.NetValue2;
    cfg.tcpPort = lan.Port;
    cfg.sslPort = lan.NetValue3;
    cfg.udpPort = lan.NetValue1;
    cfg.maxConnections = lan.NetValue4;
    cfg.monitorMode = lan.NetValue5;
    cfg.maxBitRate = lan.NetValue6;
    cfg.dhcp = lan.NetFlag;
    copyField(cfg.mac, lan.MAC);
    copyField(cfg.userName, request->userName);
    copyField(cfg.password, request->password);
    copyField(cfg.localMac, request->hostMac);
    cfg.flag = request->flag;
    int32_t code = Brenix_SetNetConfigWithoutLogin(BRENIX_NETCFG_COMMON, -1, &cfg, sizeof cfg, 7000);
    std::memset(cfg.password, 0, sizeof cfg.password);
    // The device refuses the account this way; the caller hears "invalid password".
    if (code == BRENIX_ERR_VERIFY_FAILED)
        code = BRENIX_ERR_PASSWORD_REJECTED;
    return mapSdkError(code, 0);
}

bool CQuorConnect::SubscribeAlarm(int32_t loginHandle, int32_t start)
{
    if (start)
        return Brenix_StartAlarmListen(loginHandle) != 0;
    return Brenix_StopAlarmListen(loginHandle) != 0;
}

int32_t CQuorConnect::QueryDeviceLog(int32_t loginHandle, DeviceLogQuery* condition, void* answer,
                                     int32_t size, int32_t)
{
    // The answer area is 20484 bytes; a smaller area is never written past its end.
    const int32_t room = std::min(size, kDeviceLogAnswerSize);
    BrenixLogCondition c{};
    if (condition)
        std::memcpy(&c, condition, sizeof c);
    const int32_t ok = Brenix_FindDeviceLog(loginHandle, condition ? &c : nullptr, answer, room, 4000);
    const int32_t error = ok ? 0 : Brenix_GetLastError();
    // The last error is read only after a refusal, and a refusal that left no error is answered
    // with 1, like a success.
    if (ok || error == 0)
        return 1;
    return mapSdkError(error, 0);
}

int32_t CQuorConnect::RebootDevice(int32_t loginHandle)
{
    return Brenix_DeviceControl(loginHandle, 0, 4000);
}

// ---- Callbacks ----

int32_t CQuorConnect::alarmKindOfEvent(int32_t event)
{
    // Several events share a kind: 1, 2 and 3 all become 1. Event 5 and unknown events both become
    // 0, so a receiver that must tell them apart has to look at the message data, which is passed
    // along.
    switch (event) {
    case 1:
    case 2:
    case 3:
        return 1;
    case 4:
        return 2;
    case 5:
        return 0;
    case 6:
        return 4;
    case 11:
        return 6;
    case 12:
        return 5;
    case 25:
        return 3;
    default:
        return 0;
    }
}

int CQuorConnect::onMessage(int32_t loginHandle, char* data, int32_t length, void* user)
{
    auto* self = static_cast<CQuorConnect*>(user);
    AlarmMessageCallback callback;
    void* callbackUser;
    {
        // The pair is copied under the lock, so a function never meets another registration's user
        // pointer. The call is made after the lock is released, which lets the callback register a
        // new one without blocking itself.
        std::lock_guard<std::mutex> lock(self->m_callbackMutex);
        callback = self->m_messageCallback;
        callbackUser = self->m_messageUser;
    }
    if (callback && data) {
        int32_t event = 0;
        // The event number is in bytes 4 to 7, so at least 8 bytes are needed; a shorter message
        // keeps event 0 and is still delivered, as kind 0.
        if (length >= 8)
            std::memcpy(&event, data + 4, sizeof event);
        callback(loginHandle, alarmKindOfEvent(event), data, length, callbackUser);
    }
    return 1;
}

void CQuorConnect::onDisconnect(int32_t loginHandle, const char*, int32_t, void* user)
{
    auto* self = static_cast<CQuorConnect*>(user);
    DeviceDisconnectCallback callback;
    void* callbackUser;
    {
        // Copied and released in the same way as in onMessage, so the receiver may change the
        // registration from inside its callback.
        std::lock_guard<std::mutex> lock(self->m_callbackMutex);
        callback = self->m_disconnectCallback;
        callbackUser = self->m_disconnectUser;
    }
    if (callback)
        callback(0, loginHandle, callbackUser);
}

void CQuorConnect::onReconnect(int32_t, const char*, int32_t, void*) {}

int32_t CQuorConnect::RegisterAllCallback(int32_t kind, ConnectorCallback callback, void* user)
{
    if (kind == 0) {
        {
            std::lock_guard<std::mutex> lock(m_callbackMutex);
            // The generic pointer is cast back to the type that onMessage calls, so the caller
            // must have registered a function of exactly that signature. The same holds for the
            // disconnect callback under kind 1.
            m_messageCallback = reinterpret_cast<AlarmMessageCallback>(callback);
            m_messageUser = user;
        }
        return registerMessageCallback();
    }
    if (kind == 1) {
        setDisconnectCallback(reinterpret_cast<DeviceDisconnectCallback>(callback), user);
        return int32_t(reinterpret_cast<intptr_t>(user));
    }
    return 0;
}

int32_t CQuorConnect::setDisconnectCallback(DeviceDisconnectCallback callback, void* user)
{
    std::lock_guard<std::mutex> lock(m_callbackMutex);
    m_disconnectCallback = callback;
    m_disconnectUser = user;
    return 1;
}

int32_t CQuorConnect::registerMessageCallback()
{
    // Hands the SDK the connector's own onMessage, never the caller's function, so registering
    // again only repeats what reinitialiseSdk did. Both callers release m_callbackMutex first.
    return Brenix_SetMessageCallback(&CQuorConnect::onMessage, this);
}

int32_t CQuorConnect::setMessageCallback(AlarmMessageCallback callback, void* user)
{
    {
        std::lock_guard<std::mutex> lock(m_callbackMutex);
        m_messageCallback = callback;
        m_messageUser = user;
    }
    registerMessageCallback();
    return 1;
}

// ---- Helpers ----

std::vector<std::pair<int, int>> CQuorConnect::splitText(const QByteArray& text, char sep, int maxPieces)
{
    // Pieces are pairs of start and length, and every piece but the last includes its separator.
    // "a,b,c" gives (0,2), (2,2), (4,1); with at most 2 pieces it gives (0,2) and (2,3), the last
    // one taking the rest.
    std::vector<std::pair<int, int>> pieces;
    if (maxPieces <= 0)
        return pieces;
    int start = 0;
    while (int(pieces.size()) < maxPieces) {
        const int at = text.indexOf(sep, start);
        const bool last = at < 0 || int(pieces.size()) + 1 == maxPieces;
        if (last) {
            // Text that ends in a separator gets no empty piece after it: "a," gives just (0,2),
            // and an empty text gives none.
            if (start < text.size())
                pieces.emplace_back(start, int(text.size()) - start);
            break;
        }
        pieces.emplace_back(start, at + 1 - start); // up to the start of the next piece
        start = at + 1;
    }
    return pieces;
}

BrenixTime CQuorConnect::toBrenixTime(int64_t seconds)
{
    const std::tm tm = pelko::calendar::localBreakdown(seconds);
    // struct tm counts years from 1900 and months from 0, so a tm_year of 124 becomes 2024. An
    // unknown daylight-saving state, which is negative, counts as 0.
    return BrenixTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_wday,
                      tm.tm_hour,        tm.tm_min,     tm.tm_sec,  tm.tm_isdst > 0 ? 1 : 0};
}

void CQuorConnect::toSixWords(int64_t seconds, int32_t out[6])
{
    // Drops the weekday and the daylight-saving flag; fromSixWords expects the same order of
    // words.
    const BrenixTime t = toBrenixTime(seconds);
    out[0] = t.year;
    out[1] = t.month;
    out[2] = t.day;
    out[3] = t.hour;
    out[4] = t.minute;
    out[5] = t.second;
}

int64_t CQuorConnect::fromSixWords(const int32_t w[6])
{
    // The words are local time without a daylight-saving flag, so the two passes through an hour
    // repeated in autumn look the same here.
    return pelko::calendar::localToSeconds(w[0], w[1], w[2], w[3], w[4], w[5]);
}

int64_t CQuorConnect::fromBrenixTime(const BrenixTime& time)
{
    // The weekday and isDst of the time are ignored; only the six calendar fields count.
    const int32_t w[6] = {time.year, time.month, time.day, time.hour, time.minute, time.second};
    return fromSixWords(w);
}
