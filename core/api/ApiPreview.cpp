// Live-view exports: play windows, preview, region, video size, window information, capture,
// manual and alarm record, sound, colour, PTZ, fish-eye and render status. Each checks its
// arguments and forwards to the preview handle, which posts the work to the live-view module.
// Windows of 256 and up are playback windows; their sound, region and size belong to playback.
#include "PelkoClient.h"
#include "core/api/ChannelSession.h"
#include "core/api/ClientContext.h"
#include "core/api/LibraryState.h"
#include "core/api/PlaybackHandle.h"
#include "core/api/PreviewHandle.h"
#include "core/api/SessionRegistry.h"
#include "core/engine/LogicMdl.h"
#include "core/media/DecodeChannel.h"
#include "core/media/DecodeChannelPool.h"
#include "core/stores/UserSettings.h"

namespace {

CPreviewHandle* handle()
{
    return CPreviewHandle::instance();
}

// Negative numbers stop here and never reach the registry. That matters because -1 means "all live
// windows" in the manual record and sound exports, not a window. There is no upper limit in this
// function, so callers must test the result for null.
ChannelSession* liveSession(int window)
{
    return window < 0 ? nullptr : CSessionRegistry::instance()->channelSession(window);
}

// The dividing line between the two kinds of window: 255 is not a playback window, 256 is. The
// exports that serve both kinds ask this first, because the two keep their sessions and sound in
// different places.
bool isPlaybackWindow(int window)
{
    return window >= CPreviewHandle::kPlaybackWindowBase;
}

} // namespace

PELKO_CLIENT_API int Pelko_Client_CreatePlayWindow(int window, PELKO_HWND renderWindow, int mode)
{
    PELKO_REQUIRE_STARTED();
    CSessionRegistry* registry = CSessionRegistry::instance();
    // A window number outside its range would make a session that no window can reach.
    const bool live = window >= 0 && window < CSessionRegistry::kLiveSessions;
    // Playback windows begin at the playback base and end below the size of the decoder pool.
    const bool playback =
        window >= CPreviewHandle::kPlaybackWindowBase && window < CDecodeChannelPool::kMaxChannels;
    // Each mode is held to its own range: -1 with mode 0 is refused, and so is 255 with mode 1.
    // Modes other than 0 and 1 pass this test, bind nothing and end with 0.
    if ((mode == 0 && !live) || (mode == 1 && !playback))
        return PELKO_CLIENT_ERROR_INVALID_PARAM;
    if (mode == 0) {
        ChannelSession* bound = registry->channelSession(window);
        // Must be read before bindLiveWindow puts the new render window in place; afterwards there
        // would be nothing to compare with. A window without a session gives 0 and is not
        // restarted below.
        const uintptr_t before = bound ? bound->renderWindow() : 0;
        registry->bindLiveWindow(renderWindow, window);
        // The window's channel plays on while its widgets were made anew (a page built again):
        // the picture goes to the new render window, not on into the old one.
        if (bound && before != uintptr_t(renderWindow) && bound->kind() == ChannelSession::KindLive)
            handle()->startPreview(bound->deviceId(), bound->channel(), window, bound->stream(),
                                   bound->assigned(), 0, false);
    } else if (mode == 1)
        registry->bindPlaybackWindow(renderWindow, window);
    return 0;
}

PELKO_CLIENT_API int Pelko_Client_StartPreview(long deviceId, int window, int channel, int stream,
                                               int noRestart)
{
    PELKO_REQUIRE_STARTED();
    // The handle takes the channel before the window, the reverse of this export. The last
    // argument is also turned round: noRestart 0 becomes true, any other value false. Rebinding a
    // window in Pelko_Client_CreatePlayWindow passes false there and keeps the session's own
    // assigned value in place of the 1.
    handle()->startPreview(int(deviceId), channel, window, stream, 1, 0, noRestart == 0);
    return 1;
}

PELKO_CLIENT_API int Pelko_Client_StopPreviewByWnd(int window)
{
    PELKO_REQUIRE_STARTED();
    handle()->stopPreviewByWindow(window, 0);
    return 1;
}

PELKO_CLIENT_API int Pelko_Client_StopPreview(long deviceId, int channel)
{
    PELKO_REQUIRE_STARTED();
    handle()->stopPreview(int(deviceId), channel);
    return 1;
}

PELKO_CLIENT_API int Pelko_Client_StartPreviewAll(int stream)
{
    PELKO_REQUIRE_STARTED();
    CSessionRegistry* registry = CSessionRegistry::instance();
    // A copy of the list, so the index k below keeps meaning the same device even if the context's
    // list changes meanwhile.
    const std::vector<Pelko_DeviceInfo> devices = CClientContext::instance()->devices();
    // The k-th device opens its channel 0 in the k-th live window.
    std::vector<int> windows;
    // Gathers the windows first and starts the previews afterwards, since the registry keeps the
    // place of this walk itself and a start in between could disturb it. The size test keeps
    // devices[k] in range: 3 devices and 16 sessions give 3 windows, while 20 devices and 16
    // sessions open only the first 16 devices.
    for (ChannelSession* session = registry->firstChannelSession();
         session && windows.size() < devices.size(); session = registry->nextChannelSession())
        windows.push_back(session->index());
    for (size_t k = 0; k < windows.size(); ++k)
        handle()->startPreview(devices[k].ID, 0, windows[k], stream, 1, 0, true);
    return 1;
}

PELKO_CLIENT_API int Pelko_Client_IsWindowPlaying(int window)
{
    PELKO_REQUIRE_STARTED();
    const ChannelSession* session = liveSession(window);
    // A window counts as playing once a channel is assigned to it, even if its kind is still
    // KindNone.
    return session && (session->kind() != ChannelSession::KindNone || session->assigned() != 0) ? 1 : 0;
}

PELKO_CLIENT_API int Pelko_Client_GetWndChannelInfo(int window, long* deviceId, int* channel)
{
    PELKO_REQUIRE_STARTED();
    if (!deviceId || !channel)
        return PELKO_CLIENT_ERROR_INVALID_PARAM;
    const ChannelSession* session = liveSession(window);
    if (!session)
        return PELKO_CLIENT_ERROR_WINDOW_NOTEXIST;
    *deviceId = session->deviceId();
    *channel = session->channel();
    // Device and channel have been written by now whatever the state, so a result of 0 still comes
    // with the session's values. Any state but Idle gives 1, including Stopped, which
    // Pelko_Client_GetVideoSize treats as not playing.
    return session->playState() != ChannelSession::Idle ? 1 : 0;
}

PELKO_CLIENT_API int Pelko_Client_DisplayRegion(int window, int r1, int r2, int r3, int r4, int r5,
                                                void* data, int flag)
{
    PELKO_REQUIRE_STARTED();
    // The two handles answer differently: the playback result is turned into 1 or 0, while the
    // live result is returned as it comes.
    if (isPlaybackWindow(window))
        return CPlaybackHandle::instance()->displayRegion(window, r1, r2, r3, r4, r5, data, flag) ? 1 : 0;
    return handle()->displayRegion(window, r1, r2, r3, r4, r5, data, flag);
}

PELKO_CLIENT_API int Pelko_Client_GetVideoSize(int window, int* width, int* height)
{
    PELKO_REQUIRE_STARTED();
    if (isPlaybackWindow(window))
        return CPlaybackHandle::instance()->videoSize(window, width, height) ? 1 : 0;
    const ChannelSession* session = liveSession(window);
    // In these states the result is 0 and width and height are not touched, so a caller must look
    // at the result before using them.
    if (!session || session->playState() == ChannelSession::Idle ||
        session->playState() == ChannelSession::Stopped)
        return 0;
    // The window number is also the number of its decoder in the pool.
    if (CDecodeChannel* decoder = CDecodeChannelPool::instance()->channel(window))
        decoder->GetPictureSize(width, height);
    return 1;
}

PELKO_CLIENT_API int Pelko_Client_SetPlayRenderStatus(int window, int end, int on)
{
    PELKO_REQUIRE_STARTED();
    handle()->setRenderStatus(window, end, on);
    return 1;
}

PELKO_CLIENT_API int Pelko_Client_StartTour(int firstWindow)
{
    PELKO_REQUIRE_STARTED();
    handle()->startTour(firstWindow);
    return 1;
}

PELKO_CLIENT_API int Pelko_Client_StopTour(void)
{
    PELKO_REQUIRE_STARTED();
    handle()->stopTour();
    return 1;
}

PELKO_CLIENT_API int Pelko_Client_IsTouring(void)
{
    PELKO_REQUIRE_STARTED();
    // Only the exact value 1 counts as touring; any other value the registry holds is answered
    // with 0.
    return CSessionRegistry::instance()->touring() == 1 ? 1 : 0;
}

PELKO_CLIENT_API int Pelko_Client_CaptureByWnd(int window, int /*reserved*/, const char* path)
{
    PELKO_REQUIRE_STARTED();
    // Capture by window reports whether the handle accepted it. Capture by channel has no such
    // answer and returns 1 in every case once the request is passed on.
    return handle()->captureByWindow(window, path) ? 1 : 0;
}

PELKO_CLIENT_API int Pelko_Client_CaptureByChannel(long deviceId, int channel, int /*reserved*/,
                                                   const char* path)
{
    PELKO_REQUIRE_STARTED();
    handle()->captureByChannel(int(deviceId), channel, path);
    return 1;
}

PELKO_CLIENT_API int Pelko_Client_SaveCaptureInfo(intptr_t)
{
    return PELKO_CLIENT_ERROR_NOT_SUPPORTED;
}

PELKO_CLIENT_API int Pelko_Client_QueryCaptureInfo(intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t)
{
    return PELKO_CLIENT_ERROR_NOT_SUPPORTED;
}

PELKO_CLIENT_API int Pelko_Client_StartManualRecord(int window, int /*reserved*/, const char* path)
{
    PELKO_REQUIRE_STARTED();
    // -1 stands for all live windows. It is handled before liveSession, which would give null for
    // it and so end in a plain 1 with nothing started.
    if (window == -1) {
        for (int index = 0; index < CPreviewHandle::kLiveWindows; ++index) {
            ChannelSession* session = liveSession(index);
            // In the walk over all windows, those not playing are passed over and do not count as
            // a failure. For a single window the play state is not tested.
            if (!session || session->playState() != ChannelSession::Playing)
                continue;
            // The first playing window that already records ends the walk. With windows 0, 1 and 2
            // playing and 1 recording, window 0 has been started, 2 is not reached and the result
            // is -1.
            if (session->isRecording())
                return -1;
            handle()->startManualRecord(session, path);
        }
        return 1;
    }
    ChannelSession* session = liveSession(window);
    if (!session)
        return 1;
    if (session->isRecording())
        return -1;
    handle()->startManualRecord(session, path);
    return 1;
}

PELKO_CLIENT_API int Pelko_Client_StopManualRecord(int window)
{
    PELKO_REQUIRE_STARTED();
    // The stop goes to the live-view module, which alone knows whether the window records by
    // hand: the session's recording flag also follows the window's plan recording, whose end
    // clears it while a recording by hand goes on.
    if (window == -1) {
        // Only playing windows are sent a stop here, whereas a stop for a single window goes out
        // whatever its state.
        for (int index = 0; index < CPreviewHandle::kLiveWindows; ++index) {
            ChannelSession* session = liveSession(index);
            if (session && session->playState() == ChannelSession::Playing)
                handle()->stopManualRecord(session);
        }
        return 1;
    }
    if (ChannelSession* session = liveSession(window))
        handle()->stopManualRecord(session);
    return 1;
}

PELKO_CLIENT_API int Pelko_Client_isRecording(int window)
{
    PELKO_REQUIRE_STARTED();
    const ChannelSession* session = liveSession(window);
    CSessionRegistry* registry = CSessionRegistry::existing();
    CLogicMdl* logic = registry ? registry->logicModule() : nullptr;
    if (!session || !logic)
        return 0;
    // Asks the login module about the device and channel, not about the window, so two windows
    // showing the same channel get the same answer. The session's own recording flag plays no
    // part.
    return logic->isRecording(session->deviceId(), session->channel()) ? 1 : 0;
}

PELKO_CLIENT_API int Pelko_Client_StartAlarmRecord(long deviceId, int channel, int value1, int value2,
                                                   int value3)
{
    PELKO_REQUIRE_STARTED();
    handle()->startAlarmRecord(int(deviceId), channel, value1, value2, value3);
    return 1;
}

PELKO_CLIENT_API int Pelko_Client_StopAlarmRecord(long, int, int, int, int)
{
    return 1;
}

PELKO_CLIENT_API int Pelko_Client_StopAllRecord(void)
{
    PELKO_REQUIRE_STARTED();
    // The program stops them all at its end: no plan pass starts one again meanwhile (a start a
    // pass posts after this finds the plans stopped).
    pelko::CRecordSettingsCache::instance()->stopAllPlanRecording();
    handle()->stopAllRecord();
    return 1;
}

PELKO_CLIENT_API int Pelko_Client_OpenSound(int window)
{
    PELKO_REQUIRE_STARTED();
    if (isPlaybackWindow(window)) {
        // The flag takes the outcome of the attempt, so a failed open also clears a flag that was
        // set. The export returns 1 either way, which makes the flag the only trace of a failure.
        if (ChannelSession* session = CSessionRegistry::instance()->playbackSession(window))
            session->setSounding(CPlaybackHandle::instance()->openSound(window) ? 1 : 0);
        return 1;
    }
    if (window == -1) {
        for (int index = 0; index < CPreviewHandle::kLiveWindows; ++index) {
            ChannelSession* session = liveSession(index);
            // Windows that already sound are left alone, so opening all of them does not open a
            // sound twice. A call for a single window has no such test and opens again.
            if (session && !session->isSounding())
                session->setSounding(handle()->openSound(index) ? 1 : 0);
        }
        return 1;
    }
    if (ChannelSession* session = liveSession(window))
        session->setSounding(handle()->openSound(window) ? 1 : 0);
    return 1;
}

PELKO_CLIENT_API int Pelko_Client_CloseSound(int window)
{
    PELKO_REQUIRE_STARTED();
    if (isPlaybackWindow(window)) {
        ChannelSession* session = CSessionRegistry::instance()->playbackSession(window);
        // The order of the tests matters: the sound is closed only if the session says it is on,
        // and the flag is cleared only if closing succeeded. After a failed close the flag stays
        // set, so the next call tries again.
        if (session && session->isSounding() && CPlaybackHandle::instance()->closeSound(window))
            session->setSounding(0);
        return 1;
    }
    if (window == -1) {
        for (int index = 0; index < CPreviewHandle::kLiveWindows; ++index) {
            ChannelSession* session = liveSession(index);
            // Same rule as for one window, applied to each in turn; a window whose sound does not
            // close does not stop the walk.
            if (session && session->isSounding() && handle()->closeSound(index))
                session->setSounding(0);
        }
        return 1;
    }
    ChannelSession* session = liveSession(window);
    if (session && session->isSounding() && handle()->closeSound(window))
        session->setSounding(0);
    return 1;
}

PELKO_CLIENT_API int Pelko_Client_isSounding(int window)
{
    PELKO_REQUIRE_STARTED();
    const ChannelSession* session = liveSession(window);
    // Gives the session's flag, set by the last open or close, without asking the audio side. A
    // window with no live session gives 0.
    return session ? session->isSounding() : 0;
}

// The 4 in the parameter is not enforced, since an array parameter is a plain pointer in C++. The
// caller must provide room for four ints.
PELKO_CLIENT_API int Pelko_Client_GetColorInfo(int window, int values[4])
{
    PELKO_REQUIRE_STARTED();
    // Null is tolerated and answered with 0 like any other call, so the result does not show
    // whether values were fetched.
    if (values)
        handle()->getColor(window, values);
    return 0;
}

PELKO_CLIENT_API int Pelko_Client_SetColorInfo(int window, const int values[4])
{
    PELKO_REQUIRE_STARTED();
    // The four numbers are passed by value, so the caller's array is not needed once this call
    // returns.
    if (values)
        handle()->setColor(window, values[0], values[1], values[2], values[3]);
    return 0;
}

PELKO_CLIENT_API int Pelko_Client_SendPTZCommand(int window, int command, int value1, int value2)
{
    PELKO_REQUIRE_STARTED();
    handle()->sendPtzCommand(window, command, value1, value2);
    return 1;
}

PELKO_CLIENT_API int Pelko_Client_SetFishEyeMode(long deviceId, int value, int mode)
{
    PELKO_REQUIRE_STARTED();
    // Addressed to a device and not to a window, unlike the PTZ command, so the caller needs no
    // window number for it.
    handle()->setFishEyeMode(int(deviceId), value, mode);
    return 1;
}
