// The paged device log of the configuration module and the parser that files each entry.
#include "core/engine/ConfigureMdl.h"

#include "core/base/BusMessages.h"
#include "core/base/MessageCodes.h"
#include "core/connectors/SocketInterFace.h"
#include "core/engine/DeviceRuntime.h"
#include "platform/calendar/LocalCalendar.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

using namespace pelko;

namespace {

// Copies at most N - 1 bytes and terminates the field, with N taken from the array itself: "Close"
// put into a char[4] becomes "Clo". It cuts by bytes, so a multi-byte character at the limit can
// be split.
template <size_t N> void put(char (&field)[N], const std::string& text)
{
    const size_t n = std::min(text.size(), N - 1);
    std::memcpy(field, text.data(), n);
    field[n] = '\0';
}

// DeviceName := the content before its first comma, Info := the text after it; without a comma
// Info := the whole content.
void split(DeviceLogFields& f, const std::string& content)
{
    const size_t comma = content.find(',');
    if (comma == std::string::npos) {
        put(f.info, content);
        return;
    }
    // Only the first comma divides: "admin,Web,x" gives the name "admin" and the info "Web,x".
    put(f.deviceName, content.substr(0, comma));
    put(f.info, content.substr(comma + 1));
}

bool startsWith(const std::string& text, const std::string& prefix)
{
    // compare() shortens the range to the text's length, so a text shorter than the prefix simply
    // does not match.
    return text.compare(0, prefix.size(), prefix) == 0;
}

// The shorter of the two texts is a prefix of the other.
bool prefixMatch(const std::string& a, const std::string& b)
{
    // An empty text is a prefix of any other, so in event() empty content matches the first name
    // of the table.
    return a.size() <= b.size() ? startsWith(b, a) : startsWith(a, b);
}

// Finds the event name at the start of the content and packs it with the kind into one status: 0
// to 11 for a start, 12 to 23 for a stop, 24 to 35 for a latch. "MotionDetect2" in an EventStop
// entry has index 3, giving status 3 + 12 = 15 and info "2".
void event(DeviceLogFields& f, const std::string& content, int kind)
{
    // The position in this table is the status code, so inserting or reordering names changes the
    // codes. The order also settles shortened names: the first match wins, and "Storage" is taken
    // as StorageFailure.
    static const char* const kNames[] = {"LocalAlarm",   "AlarmNet",        "AlarmManual",
                                         "MotionDetect", "LossDetect",      "BlindDetect",
                                         "VideoSplit",   "StorageFailure",  "StorageLowSpace",
                                         "NetAbort",     "StorageNotExist", "NetIPConflict"};
    f.subLogType = 4;
    for (int i = 0; i < 12; ++i) {
        const std::string name = kNames[i];
        if (!prefixMatch(name, content))
            continue;
        f.status = i + 12 * kind;
        // Just the first six names keep the text that follows them as info; for the rest it is
        // dropped.
        if (i <= 5 && content.size() > name.size())
            put(f.info, content.substr(name.size()));
        return;
    }
    // An unknown event ends with the same status as the start of LocalAlarm.
    f.status = 0;
}

} // namespace

// Sorts an entry by its type text into a group, subLogType 1 to 8, and for most groups a status
// within it, then picks the texts to show from the content. Null texts count as empty. Types are
// compared exactly, case included, and a field that no branch sets keeps the default of
// DeviceLogFields.
DeviceLogFields parseDeviceLogEntry(const char* typeText, const char* contentText)
{
    DeviceLogFields f;
    const std::string type = typeText ? typeText : "";
    const std::string content = contentText ? contentText : "";
    auto system = [&](int status) {
        f.subLogType = 1;
        f.status = status;
    };
    if (type == "ShutDown") {
        system(0);
        const size_t bracket = content.find('[');
        if (bracket != std::string::npos) {
            // The info is the text before the bracket, so "Normal[3]" gives "Normal". If
            // "Abnormal" stands anywhere in the content, inside the bracket too, it replaces that
            // text.
            put(f.info, content.substr(0, bracket));
            if (content.find("Abnormal") != std::string::npos)
                put(f.info, "Abnormal");
        } else {
            split(f, content);
        }
    } else if (type == "TimeChanged" || type == "ModifyTime") {
        // Both types show the same info text and differ only in the status, 1 or 2.
        system(type == "TimeChanged" ? 1 : 2);
        put(f.info, "TimeChanged");
    } else if (type == "RecoverTime") {
        system(3);
        put(f.info, "RecoverTime");
    } else if (type == "NTP") {
        system(4);
        put(f.info, "ServerError");
    } else if (type == "ClearLog" || type == "Reboot" || type == "Upgrade" || type == "SetTime" ||
               type == "SaveSystemState") {
        system(type == "ClearLog"  ? 5
               : type == "Reboot"  ? 6
               : type == "Upgrade" ? 7
               : type == "SetTime" ? 9
                                   : 11);
        put(f.info, content);
    } else if (type == "Update") {
        system(8);
        put(f.info, "UpdateFailed");
    } else if (type == "NatServer") {
        system(10);
        // A known phrase is filed in deviceName with a leading '&', and the info stays unset.
        // Content that starts with none of the phrases leaves both fields at their defaults.
        for (const char* phrase : {"Reboot for update host ip", "Update host ip", "Register Status switch"}) {
            if (startsWith(content, phrase)) {
                put(f.deviceName, std::string("&") + phrase);
                break;
            }
        }
    } else if (type == "SaveConfig") {
        f.subLogType = 2;
        const size_t colon = content.find(':');
        if (colon != std::string::npos) {
            put(f.deviceName, content.substr(0, colon));
            // The colon stays with the info: "Net:on" gives "Net" and ":on".
            put(f.info, content.substr(colon));
        } else {
            put(f.info, content);
        }
    } else if (type == "SetDriverType") {
        f.subLogType = 3;
        const size_t comma = content.find(',');
        if (comma != std::string::npos) {
            put(f.deviceName, content.substr(comma + 1));
            put(f.info, content.substr(comma + 1));
        }
    } else if (type == "ClearDriver" || type == "DiskOver" || type == "DiskChanged" ||
               type == "StorageDeviceError") {
        f.subLogType = 3;
        f.status = type == "ClearDriver" ? 1 : type == "DiskOver" ? 2 : type == "DiskChanged" ? 3 : 4;
        put(f.info, type);
    } else if (type == "EventStart" || type == "EventStop" || type == "EventLatch") {
        event(f, content, type == "EventStart" ? 0 : type == "EventStop" ? 1 : 2);
    } else if (type == "Record") {
        f.subLogType = 5;
        // Content that starts with none of the three words gets status 0, the same as Manual.
        // "Timing,3" gives status 1 and info "3".
        f.status = startsWith(content, "Manual")   ? 0
                   : startsWith(content, "Timing") ? 1
                   : startsWith(content, "Close")  ? 2
                                                   : 0;
        const size_t comma = content.find(',');
        if (comma != std::string::npos)
            put(f.info, content.substr(comma + 1));
    } else if (type == "LogIn") {
        f.subLogType = 6;
        const size_t comma = content.find(',');
        // The rest keeps its leading comma so that the search for ",2" can also find a code right
        // after the name. For "admin,203" the rest is ",203", the number is read one place after
        // the comma as 203, and the entry becomes "admin" with "islocked!".
        const std::string rest = comma == std::string::npos ? std::string() : content.substr(comma);
        const size_t code = rest.find(",2");
        if (comma != std::string::npos && code != std::string::npos) {
            put(f.deviceName, content.substr(0, comma));
            const int value = std::atoi(rest.c_str() + code + 1);
            switch (value) {
            case 203:
            case 205:
                put(f.info, "islocked!");
                break;
            case 206:
                put(f.info, "acklist!");
                break;
            case 207:
                put(f.info, "haslanded!");
                break;
            case 208:
                put(f.info, "LogOut");
                break;
            // Another number that starts with 2, such as 204, keeps the name and leaves the info
            // at its default.
            default:
                break;
            }
        } else {
            split(f, content);
        }
    } else if (type == "LogOut") {
        f.subLogType = 6;
        f.status = 1;
        const size_t comma = content.find(',');
        if (comma != std::string::npos) {
            // The text after the comma is not kept; a fixed word takes its place.
            put(f.deviceName, content.substr(0, comma));
            put(f.info, "LogOut");
        } else {
            put(f.info, content);
        }
    } else if (type == "AccountRestore") {
        f.subLogType = 6;
        f.status = 2;
        put(f.info, "AccountManual");
    } else if (type == "AddUser" || type == "ModifyUser" || type == "DeleteUser" ||
               type == "ModifyPassword" || type == "AddGroup" || type == "DeleteGroup" ||
               type == "ModifyGroup") {
        static const char* const kWords[] = {"AddUser",  "ModifyUser",  "DeleteUser", "ModifyPassword",
                                             "AddGroup", "DeleteGroup", "ModifyGroup"};
        f.subLogType = 6;
        for (int i = 0; i < 7; ++i) {
            // Status 0 to 2 in this group belong to LogOut, AccountRestore and the LogIn default
            // range, so the seven words continue from 3: ModifyPassword, at index 3, gets 6 and
            // ModifyGroup gets 9.
            if (type == kWords[i])
                f.status = 3 + i;
        }
        split(f, content);
    } else if (type == "FileAccessError") {
        f.subLogType = 7;
        // The first letter alone decides, and empty content or another letter leaves the info
        // unset.
        const char first = content.empty() ? '\0' : content[0];
        if (first == 'D')
            put(f.info, "DeleteFileFailed");
        else if (first == 'R')
            put(f.info, "ReadFileFailed");
        else if (first == 'W')
            put(f.info, "IWriteFileFailed");
    } else if (type == "FileSearch") {
        f.subLogType = 7;
        f.status = 1;
        int v[7];
        char mark = 0;
        // All eight conversions must succeed for the content to count as a search. The seven
        // numbers just prove its shape; the character after them picks the text, and an unlisted
        // one leaves the info unset.
        if (std::sscanf(content.c_str(), "%d-%d-%d %d:%d:%d, %d, %c", &v[0], &v[1], &v[2], &v[3], &v[4],
                        &v[5], &v[6], &mark) == 8) {
            if (mark == '*' || mark == '?')
                put(f.info, "SearchAll");
            else if (mark == 'A')
                put(f.info, "SearchAlarm");
            else if (mark == 'H')
                put(f.info, "SearchHand");
            else if (mark == 'M')
                put(f.info, "SearchDetect");
        } else {
            split(f, content);
        }
    } else if (type == "FileAccess") {
        f.subLogType = 7;
        f.status = 2;
        if (content.find(',') != std::string::npos) {
            // With a comma in the content, both fields get the leading word, or become empty if it
            // is none of the three. Without a comma the whole content is kept as info.
            std::string word;
            for (const char* w : {"Backup", "PlayBack", "Download"}) {
                if (startsWith(content, w))
                    word = w;
            }
            put(f.deviceName, word);
            put(f.info, word);
        } else {
            put(f.info, content);
        }
    } else {
        // Types not listed above are kept rather than dropped, under group 8.
        f.subLogType = 8;
        split(f, content);
    }
    return f;
}

// ---- Paging ----

namespace {

// Notification 272: one entry of a log page and the page's count of entries.
BusMessage logEntry(int deviceId, int count, const Pelko_LogInfo& info)
{
    bus::DeviceLogEntry entry;
    entry.deviceId = deviceId;
    entry.count = count;
    entry.entry.value = info;
    return bus::packBus(entry);
}

// Copies the bytes instead of casting the pointer, so the offset need not be aligned. The value is
// read in the host's byte order, and the caller must make sure that four bytes are there.
int32_t wordAt(const uint8_t* p, size_t at)
{
    int32_t v;
    std::memcpy(&v, p + at, sizeof v);
    return v;
}

std::string textAt(const uint8_t* p, size_t at, size_t size)
{
    const char* s = reinterpret_cast<const char*>(p + at);
    // The length stops at the field's end, so a field filled to its last byte without a terminator
    // does not run into the next one.
    return std::string(s, strnlen(s, size));
}

void fillQueryTime(int32_t (&out)[8], int64_t seconds)
{
    const std::tm t = pelko::calendar::localBreakdown(seconds);
    // Words 3 and 7 stay 0. Log entries skip a word between day and hour in the same way, which is
    // why postFreshPage reads the day at 132 and the hour at 140.
    const int32_t v[8] = {t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, 0, t.tm_hour, t.tm_min, t.tm_sec, 0};
    std::memcpy(out, v, sizeof v);
}

// The entry count of an answer, held to what the answer area can carry.
int32_t entryCount(const std::vector<uint8_t>& answer)
{
    // A negative count becomes 0 and an oversized one the page limit, which bounds the entry
    // offsets computed from it.
    return std::clamp(wordAt(answer.data(), 0), 0, CConfigureMdl::kLogEntriesPerPage);
}

} // namespace

// Asks the device for the page that m_logQuery describes, including its position. It gives -1
// without a runtime, a logged-in device or a connector, and otherwise the connector's own result;
// deviceLog takes 1 as a page received and 0 as nothing found.
int CConfigureMdl::queryLogPage(int deviceId, std::vector<uint8_t>* answer)
{
    Pelko_DeviceInfo device;
    DeviceRuntime* tables = deviceRuntime();
    if (!tables || !tables->copyDevice(deviceId, &device) || device.LoginHandle <= 0)
        return -1;
    ISocketInterFace* connector = getConnector(0, device.Vendor);
    if (!connector)
        return -1;
    // Zeroed before each query, so parts the connector does not fill read as 0, the entry count
    // included.
    answer->assign(kDeviceLogAnswerSize, 0);
    return connector->QueryDeviceLog(device.LoginHandle, &m_logQuery, answer->data(), kDeviceLogAnswerSize,
                                     0);
}

// Parses each entry of an answer, posts it and keeps it for replayPage(). The page is filed under
// m_pageCount, so callers must raise that number after this call, not before. The returned count
// lets them tell a full page from a short one.
int CConfigureMdl::postFreshPage(int deviceId, const std::vector<uint8_t>& answer)
{
    const int32_t n = entryCount(answer);
    LogPage page;
    page.entries.resize(size_t(n));
    for (int32_t i = 0; i < n; ++i) {
        // The first 4 bytes of the answer hold the entry count, so entry i starts at 4 + i *
        // kLogEntrySize.
        const uint8_t* e = answer.data() + 4 + size_t(i) * kLogEntrySize;
        const DeviceLogFields f = parseDeviceLogEntry(textAt(e, 0, 24).c_str(), textAt(e, 56, 64).c_str());
        Pelko_LogInfo info{};
        info.SubLogType = f.subLogType;
        info.Status = f.status;
        // The length here is that of the destination, while the stored copy further down uses that
        // of the source. Changing the size of one of these arrays means checking all three
        // structures.
        std::memcpy(info.DeviceName, f.deviceName, sizeof info.DeviceName);
        std::memcpy(info.Info, f.info, sizeof info.Info);
        info.Year = wordAt(e, 124);
        info.Month = wordAt(e, 128);
        info.Day = wordAt(e, 132);
        info.Hour = wordAt(e, 140);
        info.Minute = wordAt(e, 144);
        info.Second = wordAt(e, 148);
        info.DeviceID = deviceId;
        BusMessage entry = logEntry(deviceId, n, info);
        notify(entry);

        LogPage::Entry& stored = page.entries[size_t(i)];
        stored.subLogType = f.subLogType;
        stored.status = f.status;
        std::memcpy(stored.deviceName, f.deviceName, sizeof f.deviceName);
        std::memcpy(stored.info, f.info, sizeof f.info);
        // Kept as seconds; replayPage() turns them back into local calendar fields with the
        // matching function.
        stored.time = pelko::calendar::localToSeconds(info.Year, info.Month, info.Day, info.Hour, info.Minute,
                                                      info.Second);
    }
    // An empty page still posts one blank entry with count 0, so listeners can tell an empty
    // result from one yet to come.
    if (n == 0) {
        BusMessage entry = logEntry(deviceId, 0, Pelko_LogInfo{});
        notify(entry);
    }
    m_pages[m_pageCount] = std::move(page);
    // Only a full page moves the query on: the next one starts one past the word at offset 156 of
    // the last entry, so 41 there gives position 42. After a short page the position stays as it
    // was.
    if (n >= kLogEntriesPerPage)
        m_logQuery.position = wordAt(answer.data() + 4 + size_t(n - 1) * kLogEntrySize, 156) + 1;
    return n;
}

// Posts a stored page again without asking the device. A page number that is not stored posts
// nothing.
void CConfigureMdl::replayPage(int deviceId, int pageNumber)
{
    auto it = m_pages.find(pageNumber);
    if (it == m_pages.end())
        return;
    const int32_t n = int32_t(it->second.entries.size());
    for (const LogPage::Entry& stored : it->second.entries) {
        Pelko_LogInfo info{};
        info.LogType = 1;
        info.Count = n;
        info.DeviceID = deviceId;
        info.SubLogType = stored.subLogType;
        info.Status = stored.status;
        // Copies one byte less than the field holds, so the last byte keeps the zero from the
        // initialisation and the text stays terminated.
        std::memcpy(info.DeviceName, stored.deviceName, sizeof info.DeviceName - 1);
        std::memcpy(info.Info, stored.info, sizeof info.Info - 1);
        const std::tm t = pelko::calendar::localBreakdown(stored.time);
        info.Year = t.tm_year + 1900;
        info.Month = t.tm_mon + 1;
        info.Day = t.tm_mday;
        info.Hour = t.tm_hour;
        info.Minute = t.tm_min;
        info.Second = t.tm_sec;
        BusMessage entry = logEntry(deviceId, n, info);
        notify(entry);
    }
}

// Serves the log in pages: kind 0 starts a new query, 2 goes forward and 1 goes back.
// m_currentPage is the index from 0 of the page shown, m_pageCount the number of pages fetched,
// and m_lastPage the number of the final page counted from 1, or -1 while it is unknown. A return
// of 1 means that a page step was carried out.
int CConfigureMdl::deviceLog(BusMessage& message)
{
    const auto m = bus::unpack<bus::DeviceLogRequest>(message.msg);
    const int deviceId = m.deviceId;
    // The two flags tell the listener whether there is a page before and a page after the one
    // shown.
    auto pageState = [&](int previous, int next) {
        BusMessage state = bus::packBus(bus::DeviceLogPage{deviceId, previous, next});
        notify(state);
    };
    switch (m.queryKind) {
    case 0: {
        // Reset before the device is asked, so after a failed query there is no current page to
        // step from and the old position is gone too.
        m_currentPage = -1;
        m_lastPage = -1;
        m_pageCount = 0;
        m_logQuery = DeviceLogQuery{};
        m_logQuery.type = int32_t(m.logType);
        fillQueryTime(m_logQuery.begin, m.begin);
        fillQueryTime(m_logQuery.end, m.end);
        std::vector<uint8_t> answer;
        const int result = queryLogPage(deviceId, &answer);
        // A result of 0 is a valid search without entries and is answered here; other results go
        // to the caller unchanged and without a reply.
        if (result != 1) {
            if (result != 0)
                return result;
            reply(message, 0);
            return 0;
        }
        // The old pages go only once a new answer is in, and before postFreshPage() files the new
        // page under index 0.
        m_pages.clear();
        m_pageCount = 0;
        const int n = postFreshPage(deviceId, answer);
        m_pageCount = 1;
        m_currentPage = 0;
        // A short first page posts no page state at all.
        if (n >= kLogEntriesPerPage)
            pageState(0, 1);
        return 1;
    }
    case 2: {
        // True when the page shown is the newest one fetched: with 2 pages and index 1, 2 == 1 +
        // 1, so the device is asked for more. After a step back the next page is already stored
        // and is replayed below.
        if (m_pageCount == m_currentPage + 1) {
            std::vector<uint8_t> answer;
            const int result = queryLogPage(deviceId, &answer);
            if (result != 1) {
                if (result != 0)
                    return result;
                reply(message, 0);
                return 0;
            }
            const int n = postFreshPage(deviceId, answer);
            m_pageCount += 1;
            m_currentPage += 1;
            // A short page is the final one. A page that is exactly full cannot be told from one
            // with more behind it, so a next page is announced for it.
            if (n < kLogEntriesPerPage) {
                m_lastPage = m_pageCount;
                pageState(1, 0);
            } else {
                pageState(1, 1);
            }
            return 1;
        }
        m_currentPage += 1;
        replayPage(deviceId, m_currentPage);
        // Compares a page number with an index: if the third page was the short one, m_lastPage is
        // 3 and matches index 2, so no next page is announced.
        if (m_lastPage == m_currentPage + 1)
            pageState(1, 0);
        else if (m_currentPage >= 0)
            pageState(1, 1);
        return 1;
    }
    case 1: {
        // On the first page, or before a query has succeeded, there is nothing to go back to, and
        // no notification is posted.
        if (m_currentPage <= 0)
            return 0;
        const int was = m_currentPage;
        replayPage(deviceId, m_currentPage - 1);
        m_currentPage -= 1;
        // Stepping back from index 1 lands on the first page, so the previous flag is cleared. The
        // next flag is set because the page just left is still stored.
        pageState(was == 1 ? 0 : 1, 1);
        return 1;
    }
    default:
        return -1;
    }
}
