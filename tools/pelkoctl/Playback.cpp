#include "tools/pelkoctl/Playback.h"

#include "PelkoClient.h"
#include "tools/pelkoctl/Output.h"

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace pelkoctl {

std::string recordText(const Pelko_RecordInfo& r)
{
    return std::to_string(r.DeviceID) + ':' + std::to_string(r.Channel) + ':' + std::to_string(r.Source) + ':' +
           std::to_string(r.RecordType) + ':' + std::to_string(r.BeginTime) + ':' + std::to_string(r.EndTime) + ':' +
           std::to_string(r.FileSize) + ':' + std::to_string(r.Param3) + ':' +
           std::string(r.FileName, strnlen(r.FileName, sizeof r.FileName));
}

bool parseRecord(const char* text, Pelko_RecordInfo* out)
{
    if (!text || !out)
        return false;
    std::memset(out, 0, sizeof *out);
    long long values[8] = {};
    const char* p = text;
    for (long long& value : values) {
        char* end = nullptr;
        value = std::strtoll(p, &end, 10);
        if (end == p || *end != ':')
            return false;
        p = end + 1;
    }
    out->DeviceID = int32_t(values[0]);
    out->Channel = int32_t(values[1]);
    out->Source = int32_t(values[2]);
    out->RecordType = int32_t(values[3]);
    out->BeginTime = values[4];
    out->EndTime = values[5];
    out->FileSize = int32_t(values[6]);
    out->Param3 = int32_t(values[7]);
    std::snprintf(out->FileName, sizeof out->FileName, "%s", p);
    return true;
}

namespace {

Pelko_RecordInfo recordArg(const Args& a, size_t n)
{
    Pelko_RecordInfo r;
    if (!parseRecord(a.str(n), &r))
        throw ArgumentError{"argument " + std::to_string(n + 1) +
                            ": a record dev:ch:source:type:begin:end:sizeKb:vendor:name"};
    return r;
}

// The records found by a local search, one line each in the form the playback commands take.
int printRecords(int result, const Pelko_RecordInfo* records, int count)
{
    for (int n = 0; n < count; ++n)
        Output::instance().line("RECORD " + recordText(records[n]));
    return result;
}

void showFoundRecords()
{
    // A record found on a device is printed in the form the playback commands take.
    Output::instance().setFormatter(1, 12, [](const void* data1, const void*) -> std::string {
        if (!data1)
            return "null null";
        return "record=" + recordText(*static_cast<const Pelko_RecordInfo*>(data1));
    });
}

} // namespace

const std::vector<CommandDef>& playbackCommands()
{
    static const std::vector<CommandDef> commands = {
        {"querydevicerecord", "<deviceId> <channel> <begin> <end> <type> <userValue>",
         [](const Args& a) {
             showFoundRecords();
             return Pelko_Client_QueryDeviceRecord(a.l(0), a.i(1), a.i64(2), a.i64(3), a.i(4), a.i(5));
         }},
        {"qureylocalrecordbychannel", "<deviceId> <channel> <begin> <end> <type> [capacity]",
         [](const Args& a) {
             int count = std::max(0, a.iOr(5, 64));
             std::vector<Pelko_RecordInfo> out(size_t(std::max(count, 1)));
             const int result =
                 Pelko_Client_QureyLocalRecordByChannel(a.l(0), a.i(1), a.i64(2), a.i64(3), a.i(4), out.data(), &count);
             return printRecords(result, out.data(), result > 0 ? count : 0);
         }},
        {"qureylocalrecordbywnd", "<window> <begin> <end> <type>",
         [](const Args& a) {
             Pelko_RecordInfo r{};
             int count = 1;
             return Pelko_Client_QureyLocalRecordByWnd(a.i(0), a.i64(1), a.i64(2), a.i(3), &r, &count);
         }},
        {"qureydevicerecordbywnd", "<window> <begin> <end> <type>",
         [](const Args& a) {
             Pelko_RecordInfo r{};
             int count = 1;
             return Pelko_Client_QureyDeviceRecordByWnd(a.i(0), a.i64(1), a.i64(2), a.i(3), &r, &count);
         }},
        {"qureydevicerecordbychannel", "<deviceId> <channel> <begin> <end> <type>",
         [](const Args& a) {
             Pelko_RecordInfo r{};
             int count = 1;
             return Pelko_Client_QureyDeviceRecordByChannel(a.l(0), a.i(1), a.i64(2), a.i64(3), a.i(4), &r, &count);
         }},
        {"playbackbyfile", "<window> <start> <record> [record ...]",
         [](const Args& a) {
             std::vector<Pelko_RecordInfo> files;
             for (size_t n = 2; n < a.count(); ++n)
                 files.push_back(recordArg(a, n));
             return Pelko_Client_PlaybackByFile(a.i(0), files.empty() ? nullptr : files.data(), int(files.size()),
                                                a.i64(1), nullptr, nullptr);
         }},
        {"stopplayback", "<window>", [](const Args& a) { return Pelko_Client_StopPlayback(a.i(0)); }},
        {"pasueplayback", "<window>", [](const Args& a) { return Pelko_Client_PasuePlayback(a.i(0)); }},
        {"fastplayback", "<window>", [](const Args& a) { return Pelko_Client_FastPlayback(a.i(0)); }},
        {"slowplayback", "<window>", [](const Args& a) { return Pelko_Client_SlowPlayback(a.i(0)); }},
        {"seekplayback", "<window> <position>", [](const Args& a) { return Pelko_Client_SeekPlayback(a.i(0), a.i(1)); }},
        {"playbacknextframe", "<window>", [](const Args& a) { return Pelko_Client_PlaybackNextFrame(a.i(0)); }},
        {"playbackpreframe", "<window>", [](const Args& a) { return Pelko_Client_PlaybackPreFrame(a.i(0)); }},
        {"getplaybackstatus", "<window>", [](const Args& a) { return Pelko_Client_GetPlaybackStatus(a.i(0)); }},
        {"getplaystatus", "<window>",
         [](const Args& a) {
             int kind = 0;
             const int result = Pelko_Client_GetPlayStatus(a.i(0), &kind);
             if (result >= 0)
                 Output::instance().line("PLAYSTATUS kind=" + std::to_string(kind));
             return result;
         }},
        {"getplayspeed", "<window>", [](const Args& a) { return Pelko_Client_GetPlaySpeed(a.i(0)); }},
        {"startdownloadrecordfile", "<record>",
         [](const Args& a) {
             const Pelko_RecordInfo r = recordArg(a, 0);
             return Pelko_Client_StartDownloadRecordFile(&r, nullptr, nullptr);
         }},
        {"stopdownloadrecordfile", "<downloadId>",
         [](const Args& a) { return Pelko_Client_StopDownloadRecordFile(a.i(0)); }},
        {"downloadbytime", "<deviceId> <channel> <begin> <end> <fileName>",
         [](const Args& a) {
             Pelko_DownloadByTimeInfo r{};
             r.DeviceID = a.i(0);
             r.Channel = a.i(1);
             r.BeginTime = a.i64(2);
             r.EndTime = a.i64(3);
             std::snprintf(r.FileName, sizeof r.FileName, "%s", a.str(4) ? a.str(4) : "");
             return Pelko_Client_DownloadByTime(&r, nullptr, nullptr);
         }},
    };
    return commands;
}

} // namespace pelkoctl
