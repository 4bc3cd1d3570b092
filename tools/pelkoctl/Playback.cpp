/*
 * Turns record search, playback, download, conversion and frame-header calls into commands. A
 * record passes between commands as colon-separated text: recordText writes it for local searches
 * and for event 1/12, and parseRecord reads it back when a playback or download command is given
 * one. The header commands build a synthetic frame from their arguments, write the result to a
 * file and show its first bytes. Commands that steer a running playback pass the window number
 * straight to the library.
 */
#include "tools/pelkoctl/Playback.h"

#include "PelkoClient.h"
#include "tools/pelkoctl/Output.h"
#include <QString>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace pelkoctl {

// Writes eight numbers and then the name, in the order parseRecord expects, so the two must change
// together. The name can hold colons because it comes last; its length is capped in case the array
// has no terminator.
std::string recordText(const Pelko_RecordInfo& r)
{
    return std::to_string(r.DeviceID) + ':' + std::to_string(r.Channel) + ':' + std::to_string(r.Source) +
           ':' + std::to_string(r.RecordType) + ':' + std::to_string(r.BeginTime) + ':' +
           std::to_string(r.EndTime) + ':' + std::to_string(r.FileSize) + ':' + std::to_string(r.Param3) +
           ':' + std::string(r.FileName, strnlen(r.FileName, sizeof r.FileName));
}

// Reads eight numbers, each closed by a colon, and takes the rest as the name:
// 3:0:1:2:100:200:50:0:a:b gives device 3, begin 100, end 200, size 50 and the name a:b. Malformed
// text leaves out zeroed, so the caller has to look at the result.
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
        // end == p catches a field without digits, such as the gap in 3::1, which strtoll would
        // otherwise report as 0.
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
    // Cuts a long name to fit and still terminates it; an empty name is accepted.
    std::snprintf(out->FileName, sizeof out->FileName, "%s", p);
    return true;
}

namespace {

// Throws on malformed text, so a command with a bad record ends before its library call.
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

// A frame description for the header writers: `length` data bytes 0, 1, 2 ... and the optional
// rate, width, height, year, month, day, hour, minute, second from argument 3 on.
struct FrameArgs
{
    // info.Data points into this vector, so it must live as long as info is used and must not be
    // resized once frameArgs has set the pointer.
    std::vector<uint8_t> data;
    Pelko_FrameInfo info{};
};

FrameArgs frameArgs(const Args& a)
{
    FrameArgs f;
    const int length = a.i(1);
    f.data.resize(size_t(std::max(length, 0)));
    // The pattern starts again after 256 bytes: byte 255 holds 255 and byte 256 holds 0.
    for (size_t n = 0; n < f.data.size(); ++n)
        f.data[n] = uint8_t(n);
    f.info.Data = f.data.data();
    f.info.FrameRate = a.iOr(3, 25);
    f.info.Width = uint16_t(a.iOr(4, 352));
    f.info.Height = uint16_t(a.iOr(5, 288));
    f.info.Year = a.iOr(6, 16);
    f.info.Month = a.iOr(7, 1);
    f.info.Day = a.iOr(8, 1);
    f.info.Hour = a.iOr(9, 0);
    f.info.Minute = a.iOr(10, 0);
    f.info.Second = a.iOr(11, 0);
    // At worst this moves the struct, and a moved vector keeps its storage, so info.Data stays
    // right. A copy would still point at the bytes of the first one.
    return f;
}

// The first bytes of a file in hexadecimal, as "HEAD <hex>".
void printHead(const char* path, size_t count)
{
    std::FILE* f = path ? std::fopen(path, "rb") : nullptr;
    if (!f)
        return;
    std::vector<uint8_t> bytes(count);
    // A file shorter than count gives a shorter line.
    bytes.resize(std::fread(bytes.data(), 1, count, f));
    std::fclose(f);
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (uint8_t b : bytes) {
        hex += digits[b >> 4];
        hex += digits[b & 15];
    }
    Output::instance().line("HEAD " + hex);
}

const char* const kFrameUsage =
    "<type> <length> <file> [rate width height year month day hour minute second]";

} // namespace

const std::vector<CommandDef>& playbackCommands()
{
    static const std::vector<CommandDef> commands = {
        {"querydevicerecord", "<deviceId> <channel> <begin> <end> <type> <userValue>",
         [](const Args& a) {
             // Comes before the query, because found records are reported by events, which library
             // threads may raise before the call returns.
             showFoundRecords();
             return Pelko_Client_QueryDeviceRecord(a.l(0), a.i(1), a.i64(2), a.i64(3), a.i(4), a.i(5));
         }},
        {"qureylocalrecordbychannel", "<deviceId> <channel> <begin> <end> <type> [capacity]",
         [](const Args& a) {
             int count = std::max(0, a.iOr(5, 64));
             // A capacity of 0 still allocates one element, so the library gets a real pointer
             // along with a count of 0.
             std::vector<Pelko_RecordInfo> out(size_t(std::max(count, 1)));
             const int result = Pelko_Client_QureyLocalRecordByChannel(a.l(0), a.i(1), a.i64(2), a.i64(3),
                                                                       a.i(4), out.data(), &count);
             // With a result of 0 or less nothing is printed, since count may still hold the
             // capacity that went in.
             return printRecords(result, out.data(), result > 0 ? count : 0);
         }},
        {"qureylocalrecordbywnd", "<window> <begin> <end> <type>",
         [](const Args& a) {
             // Room for one record, which isn't printed; the script sees the result alone. The two
             // device searches below work the same way.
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
             return Pelko_Client_QureyDeviceRecordByChannel(a.l(0), a.i(1), a.i64(2), a.i64(3), a.i(4), &r,
                                                            &count);
         }},
        {"playbackbyfile", "<window> <start> <record> [record ...]",
         [](const Args& a) {
             std::vector<Pelko_RecordInfo> files;
             // Argument 1 is the start value, so records begin at index 2. One bad record stops
             // the command before playback is requested.
             for (size_t n = 2; n < a.count(); ++n)
                 files.push_back(recordArg(a, n));
             return Pelko_Client_PlaybackByFile(a.i(0), files.empty() ? nullptr : files.data(),
                                                int(files.size()), a.i64(1), nullptr, nullptr);
         }},
        {"stopplayback", "<window>", [](const Args& a) { return Pelko_Client_StopPlayback(a.i(0)); }},
        {"pasueplayback", "<window>", [](const Args& a) { return Pelko_Client_PasuePlayback(a.i(0)); }},
        {"fastplayback", "<window>", [](const Args& a) { return Pelko_Client_FastPlayback(a.i(0)); }},
        {"slowplayback", "<window>", [](const Args& a) { return Pelko_Client_SlowPlayback(a.i(0)); }},
        {"seekplayback", "<window> <position>",
         [](const Args& a) { return Pelko_Client_SeekPlayback(a.i(0), a.i(1)); }},
        {"playbacknextframe", "<window>",
         [](const Args& a) { return Pelko_Client_PlaybackNextFrame(a.i(0)); }},
        {"playbackpreframe", "<window>", [](const Args& a) { return Pelko_Client_PlaybackPreFrame(a.i(0)); }},
        {"getplaybackstatus", "<window>",
         [](const Args& a) { return Pelko_Client_GetPlaybackStatus(a.i(0)); }},
        {"getplaystatus", "<window>",
         [](const Args& a) {
             int kind = 0;
             const int result = Pelko_Client_GetPlayStatus(a.i(0), &kind);
             // Without this test a negative result could be shown together with the initial kind
             // of 0.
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
        {"addprivatehead", kFrameUsage,
         [](const Args& a) {
             // The header and data go into a new file, whose first 16 bytes are shown.
             FrameArgs f = frameArgs(a);
             std::FILE* file = a.str(2) ? std::fopen(a.str(2), "wb") : nullptr;
             const int result = AddPrivateHead(&f.info, a.i(0), a.i(1), file);
             // Closing flushes the written bytes, so printHead, which opens the file afresh, can
             // see them.
             if (file) {
                 std::fclose(file);
                 printHead(a.str(2), 16);
             }
             return result;
         }},
        {"addprivatehead1", kFrameUsage,
         [](const Args& a) {
             FrameArgs f = frameArgs(a);
             // 16 is the largest header size used below, so header and data both fit.
             std::vector<uint8_t> out(16 + f.data.size());
             const int result = AddPrivateHead1(&f.info, a.str(2) ? out.data() : nullptr, a.i(0), a.i(1));
             if (result == 1 && a.str(2)) {
                 // Type 0 counts a 16-byte header, types 1 and 2 count 8 and others none: type 1
                 // with 100 data bytes writes 108.
                 const size_t header = a.i(0) == 0 ? 16 : (a.i(0) == 1 || a.i(0) == 2) ? 8 : 0;
                 if (std::FILE* file = std::fopen(a.str(2), "wb")) {
                     std::fwrite(out.data(), 1, header + f.data.size(), file);
                     std::fclose(file);
                     printHead(a.str(2), 16);
                 }
             }
             return result;
         }},
        {"changedrecordformatfromh264toavi", "<source> <target>",
         [](const Args& a) {
             return Pelko_Client_ChangedRecordFormatFromH264ToAVI(
                 QString::fromLocal8Bit(a.str(0) ? a.str(0) : ""),
                 QString::fromLocal8Bit(a.str(1) ? a.str(1) : ""));
         }},
        {"downloadbytime", "<deviceId> <channel> <begin> <end> <fileName>",
         [](const Args& a) {
             // Zeroed first, so a field this command doesn't set goes out as zero.
             Pelko_DownloadByTimeInfo r{};
             r.DeviceID = a.i(0);
             r.Channel = a.i(1);
             r.BeginTime = a.i64(2);
             r.EndTime = a.i64(3);
             // The name is cut to the size of its array and terminated; a null argument gives an
             // empty name.
             std::snprintf(r.FileName, sizeof r.FileName, "%s", a.str(4) ? a.str(4) : "");
             return Pelko_Client_DownloadByTime(&r, nullptr, nullptr);
         }},
    };
    return commands;
}

} // namespace pelkoctl
