// A program that downloads a device recording through the library as Tarvo does, and does nothing
// else: "download_probe <folder> <administrator's password> [time|whole|time-whole]" logs the
// administrator in, adds the world's device, finds its recordings on channel 0 and downloads the
// first into the folder (with "time", the span of it by time), then prints "writing" once the
// download has reported progress and waits to be killed. With "whole" (by time: "time-whole") it
// prints "writing <the file's path>" instead and lets the download end: "done <path>" once it is
// reported whole, or "ended <how> <why> <the file kept, or ->" when it ends otherwise
// (PELKO_EVENT_FILE_DOWNLOAD_ENDED or _TIME_DOWNLOAD_ENDED; a stop only when no whole report comes
// within the wait), then ends the library and exits. The library, the world and the application
// folder come from the environment (PELKO_APP_DIR, PELKO_WORLD).
#include "PelkoClient.h"

#include <QCoreApplication>
#include <QThread>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <unistd.h>

namespace {

struct Seen
{
    std::mutex mutex;
    std::condition_variable changed;
    bool haveRecord = false;
    Pelko_RecordInfo record{};
    bool downloading = false;
    std::string path;   // where the download's file goes, as its progress names it
    bool whole = false; // reported whole
    bool ended = false; // ended otherwise
    std::string end;    // how, why and the file kept
    std::string stop;   // a stop's report, as "end"
};

Seen& seen()
{
    static Seen s;
    return s;
}

int onEvent(int kind, int code, long, int, int p2, void* d1, void* d2, int p3, void*)
{
    Seen& s = seen();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (kind == PELKO_EVENT_KIND_WINDOW &&
        (code == PELKO_EVENT_FILE_DOWNLOAD_PROGRESS || code == PELKO_EVENT_TIME_DOWNLOAD_PROGRESS) && d2) {
        s.path = static_cast<const char*>(d2);
        s.whole = s.whole || p3 >= 1000;
    }
    if (kind == PELKO_EVENT_KIND_WINDOW &&
        (code == PELKO_EVENT_FILE_DOWNLOAD_ENDED || code == PELKO_EVENT_TIME_DOWNLOAD_ENDED) && !s.whole &&
        !s.ended) {
        const std::string end =
            std::to_string(p2) + ' ' + std::to_string(p3) + ' ' + (d2 ? static_cast<const char*>(d2) : "-");
        // The probe never stops its download: the library stops a whole one itself before it
        // reports it whole, and the stop's report, raised on another thread, may come before the
        // last progress (Tarvo's download list takes it so too). A stop is the end only when no
        // whole download follows it.
        if (p2 == PELKO_DOWNLOAD_STOPPED) {
            s.stop = end;
        } else {
            s.ended = true;
            s.end = end;
        }
    }
    if (kind == PELKO_EVENT_KIND_DEVICE && code == PELKO_EVENT_DEVICE_RECORD_FOUND && d1 && !s.haveRecord) {
        std::memcpy(&s.record, d1, sizeof s.record);
        s.haveRecord = true;
    }
    if (kind == PELKO_EVENT_KIND_WINDOW &&
        (code == PELKO_EVENT_FILE_DOWNLOAD_PROGRESS || code == PELKO_EVENT_TIME_DOWNLOAD_PROGRESS) &&
        p3 > 0 && p3 < 1000)
        s.downloading = true;
    s.changed.notify_all();
    return 0;
}

template <typename Done> bool waitFor(Done done, std::chrono::seconds deadline)
{
    Seen& s = seen();
    std::unique_lock<std::mutex> lock(s.mutex);
    return s.changed.wait_for(lock, deadline, [&] { return done(s); });
}

int fail(const char* what)
{
    std::fprintf(stderr, "download_probe: %s\n", what);
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 3)
        return fail("usage: download_probe <folder> <password> [time|whole|time-whole]");
    if (Pelko_Client_Init(0, &onEvent, nullptr, 0) != 0)
        return fail("no library");
    if (Pelko_Client_UserLogin("admin", argv[2], 0, nullptr) != 1)
        return fail("no login");
    const int group = Pelko_Client_AddGroup("Site");
    const int device = Pelko_Client_AddDeviceByIP("127.0.0.43", 34567, "admin", "", 0, "Hall", group);
    if (device <= 0)
        return fail("no device");
    Pelko_Client_SetDownloadPath(argv[1]);
    const auto online = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (;;) {
        Pelko_DeviceInfo info{};
        if (Pelko_Client_GetDeviceInfo(device, &info) == 1 && info.LoginHandle > 0)
            break;
        if (std::chrono::steady_clock::now() > online)
            return fail("the device never came online");
        QThread::msleep(20);
    }
    Pelko_Client_QueryDeviceRecord(device, 0, 0, 0x7FFFFFFF, 0, 1);
    if (!waitFor([](Seen& s) { return s.haveRecord; }, std::chrono::seconds(30)))
        return fail("no recording found");
    Pelko_RecordInfo record;
    {
        std::lock_guard<std::mutex> lock(seen().mutex);
        record = seen().record;
    }
    const std::string mode = argc > 3 ? argv[3] : "";
    if (mode == "time" || mode == "time-whole") {
        Pelko_DownloadByTimeInfo span{};
        span.DeviceID = record.DeviceID;
        span.Channel = record.Channel;
        span.BeginTime = record.BeginTime;
        span.EndTime = record.EndTime;
        std::memcpy(span.FileName, record.FileName, sizeof span.FileName - 1);
        if (Pelko_Client_DownloadByTime(&span, nullptr, nullptr) != 1)
            return fail("the download by time was refused");
    } else {
        Pelko_Client_StartDownloadRecordFile(&record, nullptr, nullptr);
    }
    if (!waitFor([](Seen& s) { return s.downloading; }, std::chrono::seconds(30)))
        return fail("the download never wrote");
    if (mode == "whole" || mode == "time-whole") {
        std::string path;
        {
            std::lock_guard<std::mutex> lock(seen().mutex);
            path = seen().path;
        }
        std::printf("writing %s\n", path.c_str());
        std::fflush(stdout);
        const bool ended = waitFor([](Seen& s) { return s.whole || s.ended; }, std::chrono::seconds(60));
        std::string result;
        {
            std::lock_guard<std::mutex> lock(seen().mutex);
            const Seen& s = seen();
            if (!ended && s.stop.empty())
                return fail("the download never ended");
            result = s.whole ? "done " + s.path : "ended " + (ended ? s.end : s.stop);
        }
        std::printf("%s\n", result.c_str());
        std::fflush(stdout);
        Pelko_Client_UnInit();
        return 0;
    }
    std::printf("writing\n");
    std::fflush(stdout);
    // Killed here, in the middle of the download: nothing of the library's own end runs.
    for (;;)
        ::pause();
}
