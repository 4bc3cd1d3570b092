// Exports that need a started library refuse before Pelko_Client_Init and after
// Pelko_Client_UnInit, and build nothing of the library while they do.
#include "PelkoClient.h"
#include "core/api/AppThread.h"
#include "core/api/ClientContext.h"
#include "core/api/SessionRegistry.h"

#include <QString>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Calls a table of exports while the library is stopped and expects the same "not initialised"
// answer from each. The fixture first tears down whatever is left of the library, then the cases
// move through stopped, started and stopped again, running the table in both stopped phases. A few
// calls made while started show that the same arguments otherwise give different answers. After
// each pass the session registry and the client context must still be absent, so an export has to
// test for the start before it touches either singleton.
struct NeedsStart
{
    // Export name without its Pelko_Client_ prefix, printed when the entry fails; it plays no part
    // in the call.
    const char* name;
    // Wraps the export with its fixed arguments so that exports of different signatures fit one
    // table. The result has to convert to int, as it is compared with an error code.
    std::function<int()> call;
};

// Event callback handed to Pelko_Client_Init. It ignores its arguments and keeps no state, so
// events raised while the library is started cannot influence a case.
int noEvents(int, int, long, int, int, void*, void*, int, void*)
{
    return 0;
}

// Every export that needs the library's threads, devices, windows or handles. The arguments are
// harmless ones (unknown ids, null records): what matters is the answer before any of them is read.
const std::vector<NeedsStart>& needsStart()
{
    // Built once, on the first call, and shared by both passes. An export that needs the library
    // is covered only if it has an entry here, so a new one should be added. The id -5 and the
    // null pointers would earn other answers from a started library (GetPlayStatus gives "not
    // playing", GetDeviceInfo "invalid parameter"), which is why an export that looks at its
    // arguments before the start check fails the comparison.
    static const std::vector<NeedsStart> table = {
        // configuration, LAN search, upgrade
        {"SearchDevice", [] { return Pelko_Client_SearchDevice(nullptr, nullptr, 0, 0, 0); }},
        {"ModifyIPWithoutLogin",
         [] {
             // Null is passed for both the records and the trailing pointers: the refusal has to
             // come before the export reads its input or writes a result.
             return Pelko_Client_ModifyIPWithoutLogin(nullptr, nullptr, 0, nullptr, nullptr, nullptr,
                                                      nullptr);
         }},
        {"GetDeviceConfig", [] { return Pelko_Client_GetDeviceConfig(-5, 0, 37, nullptr, 0, 0); }},
        {"SetDeviceConfig", [] { return Pelko_Client_SetDeviceConfig(-5, 0, 37, nullptr, 0); }},
        {"GetDeviceConfig_V2", [] { return Pelko_Client_GetDeviceConfig_V2(-5, 0, 61, nullptr, 0, 0); }},
        {"SetDeviceConfig_V2", [] { return Pelko_Client_SetDeviceConfig_V2(-5, 0, 61, nullptr, 0); }},
        {"DevGetConfig", [] { return Pelko_Client_DevGetConfig(-5, 0, nullptr, 0); }},
        {"DevSetConfig", [] { return Pelko_Client_DevSetConfig(-5, 0, nullptr, 0); }},
        {"GetDeviceEncodeConfigBitRateValue",
         [] { return Pelko_Client_GetDeviceEncodeConfigBitRateValue(-5, 0, nullptr, 0, 0, nullptr); }},
        {"GetDeviceEncodeConfigBitRateValueByFrameChanged",
         [] {
             // The ByFrameChanged variant has its own entry because it is an export of its own;
             // the refusal of GetDeviceEncodeConfigBitRateValue above proves nothing about this
             // one.
             return Pelko_Client_GetDeviceEncodeConfigBitRateValueByFrameChanged(-5, 0, nullptr, 0, nullptr,
                                                                                 0, 0);
         }},
        {"SearchWifiDevices", [] { return Pelko_Client_SearchWifiDevices(-5, 0, nullptr); }},
        {"GetChannelName", [] { return Pelko_Client_GetChannelName(-5, nullptr); }},
        {"StartDeviceUpgrade", [] { return Pelko_Client_StartDeviceUpgrade(-5, nullptr, 0, 0); }},
        {"StartDeviceBatchUpgrade",
         [] { return Pelko_Client_StartDeviceBatchUpgrade(nullptr, 0, nullptr, 0); }},
        {"QueryDeviceLogInfo",
         [] { return Pelko_Client_QueryDeviceLogInfo(QStringLiteral("no such device"), 0, 0, 0, 0, 0); }},
        // device control
        {"StartTalk", [] { return Pelko_Client_StartTalk(-5); }},
        {"StopTalk", [] { return Pelko_Client_StopTalk(-5); }},
        {"RebootDevice", [] { return Pelko_Client_RebootDevice(-5); }},
        {"SycDeviceTime", [] { return Pelko_Client_SycDeviceTime(-5); }},
        // groups and devices
        {"GetGroupList", [] { return Pelko_Client_GetGroupList(nullptr, nullptr); }},
        {"GetGroupInfo", [] { return Pelko_Client_GetGroupInfo(-5, nullptr); }},
        {"AddGroup", [] { return Pelko_Client_AddGroup(nullptr); }},
        {"RemoveGroup", [] { return Pelko_Client_RemoveGroup(-5); }},
        {"GetLocalDeviceList", [] { return Pelko_Client_GetLocalDeviceList(-5, nullptr, nullptr); }},
        {"GetDeviceInfo", [] { return Pelko_Client_GetDeviceInfo(-5, nullptr); }},
        {"GetDeviceByID", [] { return Pelko_Client_GetDeviceByID(nullptr, nullptr); }},
        {"GetDeviceByCloudID", [] { return Pelko_Client_GetDeviceByCloudID(nullptr, nullptr); }},
        {"GetFirstDevice", [] { return Pelko_Client_GetFirstDevice(nullptr, 0); }},
        {"GetNextDevice", [] { return Pelko_Client_GetNextDevice(nullptr, 0); }},
        {"AddDeviceByIP",
         [] { return Pelko_Client_AddDeviceByIP(nullptr, 0, nullptr, nullptr, 0, nullptr, 0); }},
        {"AddDeviceByUUID",
         [] { return Pelko_Client_AddDeviceByUUID(nullptr, nullptr, nullptr, 0, nullptr, 0); }},
        {"AddDeviceByID",
         [] { return Pelko_Client_AddDeviceByID(nullptr, nullptr, nullptr, 0, nullptr, 0); }},
        {"EditDevice", [] { return Pelko_Client_EditDevice(-5, nullptr); }},
        {"EditDeviceByID", [] { return Pelko_Client_EditDeviceByID(nullptr, nullptr, nullptr, nullptr, 0); }},
        {"RemoveDevice", [] { return Pelko_Client_RemoveDevice(-5); }},
        {"RemoveDeviceByID", [] { return Pelko_Client_RemoveDeviceByID(nullptr); }},
        {"RemoveAllDevice", [] { return Pelko_Client_RemoveAllDevice(); }},
        {"EnableAutoModDeviceIP", [] { return Pelko_Client_EnableAutoModDeviceIP(0); }},
        // record search, playback and download
        {"QueryDeviceRecord", [] { return Pelko_Client_QueryDeviceRecord(-5, 0, 0, 0, 0, 0); }},
        {"PlaybackByFile", [] { return Pelko_Client_PlaybackByFile(-5, nullptr, 0, 0, nullptr, nullptr); }},
        {"StopPlayback", [] { return Pelko_Client_StopPlayback(-5); }},
        {"PasuePlayback", [] { return Pelko_Client_PasuePlayback(-5); }},
        {"FastPlayback", [] { return Pelko_Client_FastPlayback(-5); }},
        {"SlowPlayback", [] { return Pelko_Client_SlowPlayback(-5); }},
        {"SeekPlayback", [] { return Pelko_Client_SeekPlayback(-5, 0); }},
        {"PlaybackNextFrame", [] { return Pelko_Client_PlaybackNextFrame(-5); }},
        {"PlaybackPreFrame", [] { return Pelko_Client_PlaybackPreFrame(-5); }},
        {"GetPlaybackStatus", [] { return Pelko_Client_GetPlaybackStatus(-5); }},
        {"GetPlayStatus", [] { return Pelko_Client_GetPlayStatus(-5, nullptr); }},
        {"GetPlaySpeed", [] { return Pelko_Client_GetPlaySpeed(-5); }},
        {"StartDownloadRecordFile",
         [] { return Pelko_Client_StartDownloadRecordFile(nullptr, nullptr, nullptr); }},
        {"StopDownloadRecordFile", [] { return Pelko_Client_StopDownloadRecordFile(-5); }},
        {"DownloadByTime", [] { return Pelko_Client_DownloadByTime(nullptr, nullptr, nullptr); }},
        // live windows, tours, snapshots, recording, sound, colour, PTZ
        {"CreatePlayWindow", [] { return Pelko_Client_CreatePlayWindow(-5, 0, 0); }},
        {"StartPreview", [] { return Pelko_Client_StartPreview(-5, -5, 0, 0, 0); }},
        {"StopPreviewByWnd", [] { return Pelko_Client_StopPreviewByWnd(-5); }},
        {"StopPreview", [] { return Pelko_Client_StopPreview(-5, 0); }},
        {"StartPreviewAll", [] { return Pelko_Client_StartPreviewAll(0); }},
        {"IsWindowPlaying", [] { return Pelko_Client_IsWindowPlaying(-5); }},
        {"GetWndChannelInfo", [] { return Pelko_Client_GetWndChannelInfo(-5, nullptr, nullptr); }},
        {"DisplayRegion", [] { return Pelko_Client_DisplayRegion(-5, 0, 0, 0, 0, 0, nullptr, 0); }},
        {"GetVideoSize", [] { return Pelko_Client_GetVideoSize(-5, nullptr, nullptr); }},
        {"SetPlayRenderStatus", [] { return Pelko_Client_SetPlayRenderStatus(-5, -1, 1); }},
        {"StartTour", [] { return Pelko_Client_StartTour(-5); }},
        {"StopTour", [] { return Pelko_Client_StopTour(); }},
        {"IsTouring", [] { return Pelko_Client_IsTouring(); }},
        {"CaptureByWnd", [] { return Pelko_Client_CaptureByWnd(-5, 0, nullptr); }},
        {"CaptureByChannel", [] { return Pelko_Client_CaptureByChannel(-5, 0, 0, nullptr); }},
        {"StartManualRecord", [] { return Pelko_Client_StartManualRecord(-5, 0, nullptr); }},
        {"StopManualRecord", [] { return Pelko_Client_StopManualRecord(-5); }},
        {"isRecording", [] { return Pelko_Client_isRecording(-5); }},
        {"StartAlarmRecord", [] { return Pelko_Client_StartAlarmRecord(-5, 0, 0, 0, 0); }},
        {"StopAllRecord", [] { return Pelko_Client_StopAllRecord(); }},
        {"OpenSound", [] { return Pelko_Client_OpenSound(-5); }},
        {"CloseSound", [] { return Pelko_Client_CloseSound(-5); }},
        {"isSounding", [] { return Pelko_Client_isSounding(-5); }},
        {"GetColorInfo", [] { return Pelko_Client_GetColorInfo(-5, nullptr); }},
        {"SetColorInfo", [] { return Pelko_Client_SetColorInfo(-5, nullptr); }},
        {"SendPTZCommand", [] { return Pelko_Client_SendPTZCommand(-5, 0, 0, 0); }},
        {"SetFishEyeMode", [] { return Pelko_Client_SetFishEyeMode(-5, 0, 0); }},
        // views of live windows, alarm settings of a window
        {"CreateViewProject", [] { return Pelko_Client_CreateViewProject(nullptr, 0, 0); }},
        {"SetAlarmSettings", [] { return Pelko_Client_SetAlarmSettings(-5, nullptr); }},
        {"GetAlarmSettings", [] { return Pelko_Client_GetAlarmSettings(-5, nullptr); }},
        // the client login and the logged-in user
        {"UserLogin", [] { return Pelko_Client_UserLogin(nullptr, nullptr, 0, nullptr); }},
        {"GetLoginedUser", [] { return Pelko_Client_GetLoginedUser(nullptr); }},
        {"GetUserPower", [] { return Pelko_Client_GetUserPower(0); }},
        {"RemoveUser", [] { return Pelko_Client_RemoveUser(nullptr); }},
    };
    return table;
}

class LibraryNotStarted : public ::testing::Test
{
protected:
    // Whatever an earlier case of this program assembled by hand is gone: the library is not started.
    void SetUp() override
    {
        // The result is not checked, since there may be nothing to stop. The two destroy calls
        // then remove singletons that a case built directly, without Init. If one survived, the
        // existing() checks would fail for a reason that has nothing to do with the exports.
        Pelko_Client_UnInit();
        CSessionRegistry::destroy();
        CClientContext::destroyInstance();
    }
    void TearDown() override
    {
        // Also runs when an ASSERT left the case between Init and UnInit, so a started library
        // does not leak into the next case. pumpSinks() gives access to shared state that outlives
        // the fixture object; assigning a default PumpSinks clears what was set there.
        Pelko_Client_UnInit();
        pumpSinks() = PumpSinks{};
    }

    // Every export of the table answers "not initialised", and none of them built the registry
    // or the client context on the way.
    static void expectEveryExportRefuses(const char* when)
    {
        // EXPECT rather than ASSERT, so one run lists each export that answers wrongly instead of
        // stopping at the first. The message joins the name with the phase, for example "StartTalk
        // after UnInit".
        for (const NeedsStart& e : needsStart())
            EXPECT_EQ(e.call(), PELKO_CLIENT_ERROR_NOT_INITIALISED) << e.name << " " << when;
        // Checked once after the whole loop: a failure here says that some export built the
        // registry, not which one. existing() can answer null, so asking does not itself create
        // what is being looked for.
        EXPECT_EQ(CSessionRegistry::existing(), nullptr) << when;
        EXPECT_EQ(CClientContext::existing(), nullptr) << when;
    }
};

// Runs the table twice because the two stopped states are reached differently: before Init nothing
// has been built, while after UnInit the library has been up and must have been taken down
// completely. Leftovers of the started phase would show in the second pass as a wrong answer or as
// a singleton that still exists.
TEST_F(LibraryNotStarted, EveryExportThatNeedsTheLibraryRefusesBeforeInitAndAfterUnInit)
{
    expectEveryExportRefuses("before Init");

    // ASSERT, because the calls below mean nothing without a started library.
    ASSERT_EQ(Pelko_Client_Init(0, &noEvents, nullptr, 0), 0);
    // Started, the same calls reach their objects and answer as their exports say.
    EXPECT_EQ(Pelko_Client_IsWindowPlaying(-5), 0);
    // The arguments are the ones used in the table, so the different answer comes from the start
    // alone. It proves that the refusals above were not just the export's normal reply to an
    // unknown id and a null record.
    EXPECT_EQ(Pelko_Client_GetDeviceInfo(-5, nullptr), PELKO_CLIENT_ERROR_INVALID_PARAM);
    EXPECT_EQ(Pelko_Client_GetPlayStatus(-5, nullptr), PELKO_CLIENT_ERROR_NOT_PLAYING);
    // Has to succeed before the second pass; with the library still running, the table would
    // report a failure for nearly every entry and hide the real cause.
    ASSERT_EQ(Pelko_Client_UnInit(), 0);

    // This pass also covers UnInit itself: the registry and the client context must be gone once
    // it returns, as the helper expects null for both.
    expectEveryExportRefuses("after UnInit");
    // What needs no start answers as always.
    EXPECT_EQ(Pelko_Client_GetVendorCap(), 143);
    // The capability queries return constants that do not depend on the start, so callers may ask
    // before Init.
    EXPECT_EQ(Pelko_Client_GetPlatformCap(), 3);
    // An unsupported export keeps its own answer when the library is stopped. "Not initialised"
    // would wrongly suggest that calling Init makes it work.
    EXPECT_EQ(Pelko_Client_SaveCaptureInfo(0), PELKO_CLIENT_ERROR_NOT_SUPPORTED);
}

// Uses ids that could be real, 0 and 1, where the table uses -5. A refused StartPreview must leave
// no trace: it is neither queued nor replayed once the library starts.
TEST_F(LibraryNotStarted, AWindowOpenedBeforeInitIsNeitherStartedNorReportedPlaying)
{
    EXPECT_EQ(Pelko_Client_StartPreview(1, 0, 0, 0, 0), PELKO_CLIENT_ERROR_NOT_INITIALISED);
    // "Not initialised" is a different answer from 0, which means that the window is not playing,
    // so a caller can tell the two states apart.
    EXPECT_EQ(Pelko_Client_IsWindowPlaying(0), PELKO_CLIENT_ERROR_NOT_INITIALISED);
    // Starting now is what would bring a remembered request to life; the check after it finds
    // window 0 idle, so the early call was dropped.
    ASSERT_EQ(Pelko_Client_Init(0, &noEvents, nullptr, 0), 0);
    EXPECT_EQ(Pelko_Client_IsWindowPlaying(0), 0) << "nothing was assigned to window 0";
}

} // namespace
