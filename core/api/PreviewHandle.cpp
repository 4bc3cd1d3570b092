#include "core/api/PreviewHandle.h"
#include "core/api/ClientRuntime.h"

#include "core/api/AppThread.h"
#include "core/api/ChannelSession.h"
#include "core/api/ClientContext.h"
#include "core/api/MonitorProcess.h"
#include "core/api/PlaybackHandle.h"
#include "core/api/SessionRegistry.h"
#include "core/base/AppPaths.h"
#include "core/base/BusMessages.h"
#include "core/base/CodePage.h"
#include "core/base/DebugLog.h"
#include "core/base/WriteLogThread.h"
#include "core/media/AviRepair.h"
#include "core/media/DecodeChannel.h"
#include "core/media/DecodeChannelPool.h"
#include "core/media/RecordingClose.h"
#include "core/stores/RecordDisks.h"
#include "core/stores/UserSettings.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QThread>
#include <cstring>
#include <ctime>

namespace {

using ResponseFn = void (*)(const ModuleMessage&, const ModuleMessage&);
using NotifyFn = void (*)(const ModuleMessage&);
using ReleaseFn = void (*)();

int asInt(intptr_t value)
{
    return static_cast<int>(value);
}

CSessionRegistry* registry()
{
    return CSessionRegistry::instance();
}

// "<capture path>/<local time>.bmp". Before a client user has a capture path the pictures go
// under the application directory rather than the top of the file system.
QByteArray defaultCaptureFile()
{
    QString directory = pelko::CUserPaths::instance()->capturePath();
    if (directory.isEmpty())
        directory = pelko::appDirectory() + QStringLiteral("/pictures");
    return QStringLiteral("%1/%2.bmp")
        .arg(directory, QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddhhmmsszzz")))
        .toLocal8Bit();
}

// The close of a live window as its session stands.
pelko::bus::CloseByWindow closeOf(const ChannelSession& session, int window)
{
    pelko::bus::CloseByWindow close;
    close.deviceId = session.deviceId();
    close.channel = session.channel();
    close.window = window;
    close.renderWindow = uintptr_t(session.renderWindow());
    close.streamHandle = session.streamHandle();
    close.openOrder = session.openOrder();
    return close;
}

bool shows(const ChannelSession* session, int deviceId, int channel)
{
    return session && session->deviceId() == deviceId && session->channel() == channel;
}

} // namespace

// ---- Lifetime -----------------------------------------------------------------------------------------

CPreviewHandle* CPreviewHandle::instance()
{
    return ClientRuntime::get().previewHandle.get([] { return new CPreviewHandle; });
}

CPreviewHandle* CPreviewHandle::existing()
{
    ClientRuntime* runtime = ClientRuntime::existing();
    return runtime ? runtime->previewHandle.existing() : nullptr;
}

void CPreviewHandle::destroyInstance()
{
    if (ClientRuntime* runtime = ClientRuntime::existing())
        runtime->previewHandle.drop([](CPreviewHandle* handle) { delete handle; });
}

CPreviewHandle::CPreviewHandle() : m_tourRunner(new CMonitorProcess(this))
{
    PumpSinks& sinks = pumpSinks();
    sinks.previewResponse.take(ResponseFn(&CPreviewHandle::responseSink));
    sinks.previewNotify.take(NotifyFn(&CPreviewHandle::notifySink));
    sinks.releasePreviewHandle.take(ReleaseFn(&CPreviewHandle::releaseSink));
}

CPreviewHandle::~CPreviewHandle()
{
    m_tourRunner->stopTour();
    delete m_tourRunner;
    // Only the entries that are still this handle's are cleared; a stand-in stays.
    PumpSinks& sinks = pumpSinks();
    sinks.previewResponse.release(ResponseFn(&CPreviewHandle::responseSink));
    sinks.previewNotify.release(NotifyFn(&CPreviewHandle::notifySink));
    sinks.releasePreviewHandle.release(ReleaseFn(&CPreviewHandle::releaseSink));
    QMutexLocker lock(&m_storedMutex);
    m_stored.clear();
}

void CPreviewHandle::responseSink(const ModuleMessage& request, const ModuleMessage& response)
{
    if (CPreviewHandle* handle = existing())
        handle->onResponse(request, response);
}

void CPreviewHandle::notifySink(const ModuleMessage& message)
{
    if (CPreviewHandle* handle = existing())
        handle->onNotify(message);
}

void CPreviewHandle::releaseSink()
{
    destroyInstance();
}

void CPreviewHandle::setRecordFileSink(RecordFileSink sink)
{
    // The sink is the runtime's: it goes with UnInit. Clearing it never makes a runtime.
    ClientRuntime* runtime = sink ? &ClientRuntime::get() : ClientRuntime::existing();
    if (runtime)
        runtime->setRecordFileSink(std::move(sink));
}

ChannelSession* CPreviewHandle::liveSession(int window)
{
    if (window < 0)
        return nullptr;
    return registry()->channelSession(window);
}

void CPreviewHandle::post(ModuleMessage& m)
{
    CAppThread::post(&m);
}

template <class Record> void CPreviewHandle::postRecord(const Record& record)
{
    ModuleMessage m = pelko::bus::pack(record);
    post(m);
}

// ---- Live windows -------------------------------------------------------------------------------------

void CPreviewHandle::startPreview(int deviceId, int channel, int window, int stream, int assigned, int extra,
                                  bool stopFirst)
{
    // A window that is being bound on another thread gets a short grace for its session.
    ChannelSession* session = window < 0 ? nullptr : registry()->waitChannelSession(window, kSessionGraceMs);
    if (!session)
        return;
    if (session->kind() == ChannelSession::KindLive && stopFirst)
        stopPreviewByWindow(window, 0);
    pelko::bus::OpenVideo open;
    open.deviceId = deviceId;
    open.channel = channel;
    open.stream = stream;
    open.assigned = assigned;
    open.extra = uint8_t(extra);
    open.renderWindow = uintptr_t(session->renderWindow());
    open.window = window;
    ModuleMessage m = pelko::bus::pack(open);
    {
        QMutexLocker lock(&m_sessionsMutex);
        session->setDeviceId(deviceId);
        session->setChannel(channel);
        session->setStream(stream);
        session->setPlayState(ChannelSession::Playing);
        session->setKind(ChannelSession::KindLive);
        session->setAssigned(assigned);
        session->setOpenOrder(++m_opens);
    }
    post(m);
}

void CPreviewHandle::stopPreviewByWindow(int window, int flag)
{
    ChannelSession* session = liveSession(window);
    pelko::bus::CloseByWindow close;
    {
        QMutexLocker lock(&m_sessionsMutex);
        if (!session || session->kind() != ChannelSession::KindLive)
            return;
        close = closeOf(*session, window);
        close.recording = uint8_t(session->isRecording());
        close.flag = flag;
        session->reset();
    }
    ModuleMessage m = pelko::bus::pack(close);
    post(m);
}

void CPreviewHandle::stopPreview(int deviceId, int channel)
{
    bool found = false;
    int32_t handle = 0;
    for (int index = 0; index < kLiveWindows; ++index) {
        ChannelSession* session = liveSession(index);
        if (shows(session, deviceId, channel)) {
            found = true;
            handle = session->streamHandle();
        }
    }
    for (unsigned index = 0; index < CSessionRegistry::kAuxSessions; ++index) {
        ChannelSession* session = registry()->auxSession(index);
        if (shows(session, deviceId, channel)) {
            found = true;
            handle = session->streamHandle();
        }
    }
    if (!found)
        return;
    pelko::bus::CloseByCamera close;
    close.deviceId = deviceId;
    close.channel = channel;
    close.streamHandle = handle;
    close.openOrder = m_opens.load();
    ModuleMessage m = pelko::bus::pack(close);
    post(m);
}

void CPreviewHandle::stopAllPreview()
{
    for (int index = 0; index < kLiveWindows; ++index) {
        ChannelSession* session = liveSession(index);
        pelko::bus::CloseByWindow close;
        {
            // An open answered on the pump's thread meanwhile is either closed whole or left whole.
            QMutexLocker lock(&m_sessionsMutex);
            if (!session || session->kind() != ChannelSession::KindLive)
                continue;
            close = closeOf(*session, index);
            session->reset();
        }
        ModuleMessage m = pelko::bus::pack(close);
        post(m);
    }
}

void CPreviewHandle::startTour(int firstWindow)
{
    QMutexLocker lock(&m_tourMutex);
    m_tourRunner->stopTour();
    m_tourRunner->setWindowBase(0);
    stopAllPreview();
    registry()->setTouring(0);
    m_tourRunner->setWindowBase(firstWindow);
    m_tourRunner->startTour();
    registry()->setTouring(1);
}

void CPreviewHandle::stopTour()
{
    QMutexLocker lock(&m_tourMutex);
    m_tourRunner->stopTour();
    m_tourRunner->setWindowBase(0);
    stopAllPreview();
    registry()->setTouring(0);
}

void CPreviewHandle::tourProjectsChanged()
{
    m_tourRunner->wake();
}

void CPreviewHandle::stopDevicePreview(int deviceId, int logoutFlag)
{
    const auto resetIfOfDevice = [&](ChannelSession* session) {
        QMutexLocker lock(&m_sessionsMutex);
        if (session && session->deviceId() == deviceId)
            session->reset();
    };
    for (int index = 0; index < kLiveWindows; ++index)
        resetIfOfDevice(liveSession(index));
    for (unsigned index = 0; index < CSessionRegistry::kAuxSessions; ++index)
        resetIfOfDevice(registry()->auxSession(index));
    postRecord(pelko::bus::CloseByDevice{deviceId, uint8_t(logoutFlag & 0xFF)});
}

bool CPreviewHandle::removeDeviceStreams(int deviceId)
{
    Pelko_DeviceInfo device;
    CClientContext* context = CClientContext::existing();
    const bool loggedIn = context && context->copyDevice(deviceId, &device) && device.LoginHandle > 0;
    if (loggedIn)
        stopDevicePreview(deviceId, 1);
    stopTalk(deviceId);
    return loggedIn;
}

void CPreviewHandle::startTalk(int deviceId, int value)
{
    postRecord(pelko::bus::StartTalk{deviceId, value});
    registry()->setTalkDevice(deviceId);
}

void CPreviewHandle::stopTalk(int deviceId)
{
    postRecord(pelko::bus::StopTalk{deviceId, 0});
    registry()->setTalkDevice(0);
}

void CPreviewHandle::notifyDeviceOffline(int deviceId)
{
    postRecord(pelko::bus::DeviceOffline{deviceId});
}

// ---- Pictures and recording -------------------------------------------------------------------------

void CPreviewHandle::postCapture(int deviceId, int channel, int window, int assigned, const char* path,
                                 bool byWindow)
{
    pelko::bus::Capture capture;
    capture.deviceId = deviceId;
    capture.channel = channel;
    capture.window = window;
    if (byWindow)
        capture.assigned = assigned;
    if (path && *path) {
        capture.path = path;
        // A caller that names the file is not answered (the automatic snapshots).
        if (byWindow)
            capture.unanswered = 1;
    } else {
        capture.path = defaultCaptureFile().toStdString();
    }
    ModuleMessage m = pelko::bus::pack(capture);
    post(m);
}

bool CPreviewHandle::captureByWindow(int window, const char* path)
{
    ChannelSession* session = liveSession(window);
    if (!session || session->playState() != ChannelSession::Playing)
        return false;
    postCapture(session->deviceId(), session->channel(), window, session->assigned(), path, true);
    return true;
}

void CPreviewHandle::captureByChannel(int deviceId, int channel, const char* path)
{
    postCapture(deviceId, channel, -1, 0, path, false);
}

void CPreviewHandle::startManualRecord(ChannelSession* session, const char* path)
{
    if (!session)
        return;
    pelko::bus::StartPlayerRecord start;
    start.deviceId = session->deviceId();
    start.channel = session->channel();
    start.window = session->index();
    start.root = path && *path ? std::string(path)
                               : pelko::CUserPaths::instance()->recordPath().toLocal8Bit().toStdString();
    ModuleMessage m = pelko::bus::pack(start);
    post(m);
}

void CPreviewHandle::stopManualRecord(ChannelSession* session)
{
    if (!session)
        return;
    pelko::bus::StopPlayerRecord stop;
    stop.deviceId = session->deviceId();
    stop.channel = session->channel();
    stop.window = session->index();
    ModuleMessage m = pelko::bus::pack(stop);
    post(m);
}

void CPreviewHandle::startPlanRecord(int window, const char* path)
{
    ChannelSession* session = liveSession(window);
    if (!session || session->playState() != ChannelSession::Playing || !path || !*path)
        return;
    pelko::bus::StartLocalRecord start;
    start.deviceId = session->deviceId();
    start.channel = session->channel();
    start.window = window;
    start.root = path;
    ModuleMessage m = pelko::bus::pack(start);
    post(m);
}

void CPreviewHandle::stopPlanRecord(int window)
{
    ChannelSession* session = liveSession(window);
    if (!session || session->playState() != ChannelSession::Playing)
        return;
    pelko::bus::StopLocalRecord stop;
    stop.deviceId = session->deviceId();
    stop.channel = session->channel();
    ModuleMessage m = pelko::bus::pack(stop);
    post(m);
}

void CPreviewHandle::stopAllRecord()
{
    postRecord(pelko::bus::StopAllRecord{0});
}

void CPreviewHandle::startAlarmRecord(int deviceId, int channel, int a, int b, int c)
{
    postRecord(pelko::bus::AlarmRecord{deviceId, channel, {a, b, c}});
}

// ---- Sound, colour, region, render, PTZ ------------------------------------------------------------

bool CPreviewHandle::openSound(int window)
{
    ChannelSession* session = liveSession(window);
    if (!session || session->playState() != ChannelSession::Playing)
        return false;
    postRecord(pelko::bus::LiveSoundOn{session->deviceId(), session->channel(), 0});
    return true;
}

bool CPreviewHandle::closeSound(int window)
{
    ChannelSession* session = liveSession(window);
    if (!session || session->playState() != ChannelSession::Playing)
        return false;
    postRecord(pelko::bus::LiveSoundOff{session->deviceId(), session->channel(), 0});
    return true;
}

bool CPreviewHandle::setColor(int window, int c1, int c2, int c3, int c4)
{
    ChannelSession* session = liveSession(window);
    if (!session || session->playState() == ChannelSession::Idle)
        return false;
    postRecord(pelko::bus::LiveColour{session->deviceId(), session->channel(), {c1, c2, c3, c4}});
    return true;
}

void CPreviewHandle::getColor(int window, int out[4])
{
    ChannelSession* session = liveSession(window);
    if (!session || !out)
        return;
    CDecodeChannel* decoder = CDecodeChannelPool::instance()->channel(window);
    if (!decoder || session->playState() == ChannelSession::Idle)
        return;
    int values[4] = {64, 64, 64, 64};
    decoder->GetColor(&values[0], &values[1], &values[2], &values[3]);
    std::memcpy(out, values, sizeof values);
}

void CPreviewHandle::setVolume(ChannelSession* session, int level)
{
    if (!session)
        return;
    postRecord(pelko::bus::LiveSetVolume{session->deviceId(), session->channel(), level});
}

void CPreviewHandle::readVolume(ChannelSession* session)
{
    if (!session)
        return;
    postRecord(pelko::bus::LiveGetVolume{session->deviceId(), session->channel(), 0});
}

int CPreviewHandle::displayRegion(int window, int r1, int r2, int r3, int r4, int r5, void* data, int flag)
{
    ChannelSession* session = liveSession(window);
    if (!session)
        return 0;
    pelko::bus::LiveDisplayRegion region;
    region.deviceId = session->deviceId();
    region.channel = session->channel();
    region.fifth = r5;
    region.data = data;
    region.enable = uint8_t(flag);
    region.renderWindow = uintptr_t(session->renderWindow());
    region.first.value = {{r1, r2}};
    region.second.value = {{r3, r4}};
    postRecord(region);
    return 1;
}

void CPreviewHandle::setRenderStatus(int window, int value, int flag)
{
    postRecord(pelko::bus::LiveRenderStatus{window, value, flag != 0 ? 1 : 0});
}

void CPreviewHandle::sendPtzCommand(int window, int command, int value1, int value2)
{
    ChannelSession* session = liveSession(window);
    if (!session || session->kind() != ChannelSession::KindLive)
        return;
    pelko::bus::PtzRequest ptz;
    ptz.deviceId = session->deviceId();
    ptz.channel = session->channel();
    ptz.command = command;
    int type = 0;
    if (command >= 0 && command <= 7) {
        type = pelko::kRequestPtzDirection;
        ptz.value = value1;
        ptz.stop = value2;
    } else if (command >= 8 && command <= 13) {
        type = pelko::kRequestPtzLens;
        ptz.value = value1;
        ptz.stop = value2;
    } else if (command == 17 || command == 18 || command == 19) {
        type = pelko::kRequestPtzPresetFirst + (command - 17);
        ptz.number = value2;
    } else if (command == 26 || command == 27) {
        // stay << 16 | preset << 8 | cruise
        type = command == 26 ? pelko::kRequestPtzCruiseFirst : pelko::kRequestPtzCruiseSecond;
        ptz.value = value2 & 0xFF;
        ptz.preset = (value2 >> 8) & 0xFF;
        ptz.number = value2 >> 16;
    } else if (command == 28 || command == 29) {
        type = pelko::kRequestPtzLast;
        ptz.value = value2;
    } else if (command == 30) {
        type = pelko::kRequestPtzByteValue;
        ptz.value = value2 & 0xFF;
    } else {
        return;
    }
    // The PTZ types share one layout.
    ModuleMessage m = pelko::bus::pack(ptz);
    m.type = type;
    post(m);
}

void CPreviewHandle::setFishEyeMode(int deviceId, int a, int b)
{
    postRecord(pelko::bus::FishEyeMode{deviceId, a, b});
}

// ---- Stored messages ----------------------------------------------------------------------------------

int CPreviewHandle::storeMessage(const ModuleMessage& stored)
{
    const int id = ++m_storedCounter;
    QMutexLocker lock(&m_storedMutex);
    m_stored[id] = stored;
    return id;
}

int CPreviewHandle::takeStoredMessage(int id, ModuleMessage* out)
{
    QMutexLocker lock(&m_storedMutex);
    auto it = m_stored.find(id);
    if (it == m_stored.end())
        return -1;
    if (out)
        *out = it->second;
    m_stored.erase(it);
    return 0;
}

// ---- Answers ----------------------------------------------------------------------------------------

void CPreviewHandle::onResponse(const ModuleMessage& request, const ModuleMessage& response)
{
    CSessionRegistry* reg = registry();
    CClientContext* context = CClientContext::existing();
    const int deviceId = asInt(request.lDeviceID);
    // Every request answered here carries its channel in the same slot as a window's close.
    const int channel = pelko::bus::unpack<pelko::bus::CloseByWindow>(request).channel;
    const auto channelClosed = [&] {
        int open = 0;
        int stream = 0;
        return !context || !context->getChannelStreamEntry(deviceId, channel, &open, &stream) || open == 0;
    };
    switch (response.type) {
    case pelko::kRequestCloseByWindow: {
        if (!channelClosed())
            break; // still shown in another window
        const auto close = pelko::bus::unpack<pelko::bus::CloseByWindow>(request);
        const int window = close.window;
        ChannelSession* session = liveSession(window);
        // A window opened again after the stop was asked (its open may still be on its way to
        // the live-view module) keeps that open: resetting it would leave a stream playing in a
        // window that reads as closed, which no later stop of the window would end.
        {
            QMutexLocker lock(&m_sessionsMutex);
            if (shows(session, deviceId, channel) && session->streamHandle() == close.streamHandle &&
                session->openOrder() == close.openOrder)
                session->reset();
        }
        // A channel that was not open in the window (the answer found no session) did not stop.
        if (response.result == 0)
            reg->notifyApp(pelko::kEventLiveStopped, deviceId, channel, window, nullptr, nullptr, 0);
        reg->notifyApp(pelko::kEventWindowClosed, deviceId, channel, window, nullptr, nullptr, 0);
        break;
    }
    case pelko::kRequestCloseByCamera: {
        Pelko_DeviceInfo device;
        if (!context || !context->copyDevice(deviceId, &device) || !channelClosed())
            break;
        // A window that only waits for its device to come back, or whose open still waited for
        // the device's login (the answer then says no session), closes, but its channel was not
        // playing there: no stop is reported for it. A window opened after the stop was asked
        // keeps its open: that open reaches the live-view module after the stop.
        const bool played = response.result == 0;
        const uint32_t asked = pelko::bus::unpack<pelko::bus::CloseByCamera>(request).openOrder;
        const auto closeSession = [&](ChannelSession* session, int index) {
            bool live = false;
            {
                // An open on the program's thread between the look and the reset would be wiped
                // out half written: the window would play on while it reads as no device's.
                QMutexLocker lock(&m_sessionsMutex);
                if (!shows(session, deviceId, channel))
                    return;
                live = session->kind() == ChannelSession::KindLive;
                if (live && int32_t(session->openOrder() - asked) > 0)
                    return;
                session->reset();
            }
            reg->notifyApp(pelko::kEventWindowClosed, deviceId, channel, index, nullptr, nullptr, 0);
            if (live && played)
                reg->notifyApp(pelko::kEventLiveStopped, deviceId, channel, index, nullptr, nullptr, 0);
        };
        for (int index = 0; index < kLiveWindows; ++index) {
            ChannelSession* session = liveSession(index);
            if (shows(session, deviceId, channel))
                closeSession(session, index);
        }
        for (unsigned index = 0; index < CSessionRegistry::kAuxSessions; ++index) {
            ChannelSession* session = reg->auxSession(index);
            if (shows(session, deviceId, channel))
                closeSession(session, int(index));
        }
        break;
    }
    case pelko::kRequestCloseByDevice:
        if (response.result == 0 && pelko::bus::unpack<pelko::bus::CloseByDevice>(request).logout != 0) {
            pelko::bus::LogoutForRemoval logout;
            logout.deviceId = deviceId;
            ModuleMessage m = pelko::bus::pack(logout);
            post(m);
        }
        break;
    case pelko::kRequestStartPlayerRecord:
    case pelko::kRequestStopPlayerRecord: {
        const bool recording = context && context->isChannelRecording(deviceId, channel);
        ChannelSession* session =
            liveSession(pelko::bus::unpack<pelko::bus::StopPlayerRecord>(request).window);
        // A window stopped (or opened for another channel) before the answer came does not record
        // that channel: marked so, it would refuse its next manual recording.
        QMutexLocker lock(&m_sessionsMutex);
        if (shows(session, deviceId, channel) && session->kind() == ChannelSession::KindLive)
            session->setRecording(recording ? 1 : 0);
        break;
    }
    case pelko::kRequestMonitorUnused:
        if (const auto unused = pelko::bus::unpack<pelko::bus::MonitorUnused>(request);
            response.result == 0 && unused.first != 0) {
            liveSession(unused.window);
            if (unused.second != 0)
                liveSession(unused.otherWindow);
        }
        break;
    case pelko::kRequestCapture: {
        // A picture that was not written is reported without a path, and with why.
        auto capture = pelko::bus::unpack<pelko::bus::Capture>(request);
        reg->notifyApp(pelko::kEventCapture, deviceId, channel, capture.window,
                       response.result == 0 ? capture.path.data() : nullptr, nullptr, response.result);
        break;
    }
    case pelko::kRequestLogin:
        reg->notifyApp(pelko::kEventDeviceLogin, deviceId, 0, response.result, nullptr, nullptr, 0);
        break;
    case pelko::kRequestParameterBlock: {
        ModuleMessage stored;
        if (takeStoredMessage(request.context, &stored) == 0) {
            const auto held = pelko::bus::unpack<pelko::bus::HeldPreview>(stored);
            startPreview(held.deviceId, held.channel, held.window, held.stream, held.assigned, 0, true);
        }
        break;
    }
    case pelko::kRequestStartTalk:
        if (response.result != 0)
            reg->setTalkDevice(0);
        break;
    default:
        break;
    }
}

void CPreviewHandle::onNotify(const ModuleMessage& m)
{
    switch (m.type) {
    case pelko::kNotifyDeviceLost:
        onDeviceLost(m);
        break;
    case pelko::kNotifyOpenVideoResult:
        onOpenResult(m);
        break;
    case pelko::kNotifyAlarmLinkTicket: {
        AlarmLinkTicket ticket;
        if (registry()->takeAlarmLink(pelko::bus::unpack<pelko::bus::AlarmLinkTicket>(m).ticket, &ticket) ==
                0 &&
            ticket.policy && ticket.releasePolicy)
            ticket.releasePolicy(ticket.policy);
        break;
    }
    case pelko::kNotifyPreviewNoEffect:
        if (const auto noEffect = pelko::bus::unpack<pelko::bus::PreviewNoEffect>(m);
            liveSession(noEffect.window) && noEffect.result == 0) {
            if (CClientContext* context = CClientContext::existing()) {
                Pelko_DeviceInfo device;
                context->copyDevice(noEffect.deviceId, &device);
            }
        }
        break;
    case pelko::kNotifyRecordFileDone:
        onRecordFileFinished(m);
        break;
    default:
        break;
    }
}

void CPreviewHandle::onDeviceLost(const ModuleMessage& m)
{
    const auto lost = pelko::bus::unpack<pelko::bus::DeviceLost>(m);
    const int deviceId = lost.deviceId;
    CClientContext* context = CClientContext::existing();
    Pelko_DeviceInfo device;
    // A device online again, or a notice without a login handle (a login that has ended, a
    // logout), needs nothing here: whoever shows the device's windows opens them again.
    if (!context || !context->copyDevice(deviceId, &device) ||
        context->getDeviceLoginState(deviceId) == pelko::kLoginStateOnline || lost.loginHandle == 0)
        return;
    CSessionRegistry* reg = registry();
    for (int index = 0; index < kLiveWindows; ++index) {
        ChannelSession* session = liveSession(index);
        // Only a window that was opened for the device is closed by its loss and reopened on its
        // return. A window kept for a newly added device (assigned, waiting, never opened) has
        // nothing to close: reported lost, the program would open it when the device came back,
        // though nobody had asked for it.
        int channel = 0;
        int stream = 0;
        {
            QMutexLocker lock(&m_sessionsMutex);
            if (!session || session->assigned() != 1 || session->kind() != ChannelSession::KindLive ||
                session->deviceId() != deviceId)
                continue;
            channel = session->channel();
            stream = session->stream();
            // The window is reported closed and its stream goes with the device, so it no longer
            // reads as playing; it keeps the device channel it waits for. It is so before the
            // program hears of it: the program stops such a window at once, and that stop must
            // find nothing to close (the stream is the device's to end, and no stop is reported
            // for it).
            session->reset();
            session->setDeviceId(deviceId);
            session->setChannel(channel);
            session->setReopenPending(1);
        }
        reg->notifyApp(pelko::kEventLiveLost, deviceId, channel, index, nullptr, nullptr, stream);
        reg->notifyApp(pelko::kEventWindowClosed, deviceId, channel, index, nullptr, nullptr, 0);
    }
    reg->notifyApp(pelko::kEventDeviceLost, deviceId, 0, 0, nullptr, nullptr, 0);
    // Its playbacks end with it (reported as stops); its downloads end in the playback module.
    if (CPlaybackHandle* playback = CPlaybackHandle::existing())
        playback->stopDevicePlaybacks(deviceId);
    pelko::bus::LogoutForRemoval logout;
    logout.deviceId = deviceId;
    logout.loginHandle = lost.loginHandle;
    ModuleMessage answer = pelko::bus::pack(logout);
    post(answer);
    notifyDeviceOffline(deviceId);
}

void CPreviewHandle::onOpenResult(const ModuleMessage& m)
{
    const auto answer = pelko::bus::unpack<pelko::bus::OpenVideoResult>(m);
    const bool auxiliary = answer.auxiliary == 1;
    const int index = answer.index;
    ChannelSession* session = auxiliary ? registry()->auxSession(unsigned(index)) : liveSession(index);
    if (!session)
        return;
    const int result = answer.result;
    const int stream = answer.stream;
    const int deviceId = answer.deviceId;
    const int channel = answer.channel;
    CSessionRegistry* reg = registry();
    int shownDevice = 0;
    int shownChannel = 0;
    std::vector<int> left; // live windows that showed the channel before it moved here
    {
        // A stop or an open of the window on another thread meanwhile is not half undone.
        QMutexLocker lock(&m_sessionsMutex);
        if (result == 0) {
            session->setReopenPending(0);
            session->setPlayState(ChannelSession::Playing);
            session->setKind(ChannelSession::KindLive);
            session->setDeviceId(deviceId);
            session->setChannel(channel);
            if (auxiliary)
                session->setOpenTime(int32_t(std::time(nullptr)));
            if (!auxiliary) {
                // The stream has moved here: a window that showed the channel before shows nothing
                // now.
                for (int other = 0; other < kLiveWindows; ++other) {
                    ChannelSession* previous = liveSession(other);
                    if (other == index || !previous || previous->kind() != ChannelSession::KindLive ||
                        !shows(previous, deviceId, channel))
                        continue;
                    previous->reset();
                    left.push_back(other);
                }
            }
        } else if (shows(session, deviceId, channel)) {
            session->reset();
        }
        shownDevice = session->deviceId();
        shownChannel = session->channel();
    }
    for (int other : left)
        reg->notifyApp(pelko::kEventWindowClosed, deviceId, channel, other, nullptr, nullptr, 0);
    reg->notifyApp(pelko::kEventOpenVideoAnswer, deviceId, channel, stream, nullptr, nullptr, result);
    if (result < 0)
        reg->notifyApp(pelko::kEventWindowClosed, deviceId, channel, index, nullptr, nullptr, result);
    else
        reg->notifyApp(pelko::kEventWindowShown, shownDevice, shownChannel, index, nullptr, nullptr, result);
}

void CPreviewHandle::onRecordFileFinished(const ModuleMessage& m)
{
    const auto done = pelko::bus::unpack<pelko::bus::RecordFileDone>(m);
    const int deviceId = done.deviceId;
    const int channel = done.channel;
    CClientContext* context = CClientContext::existing();
    Pelko_DeviceInfo device;
    if (!context || !context->copyDevice(deviceId, &device))
        return;
    const bool recording = done.split != 0 && done.split != 2;
    context->setChannelRecording(deviceId, channel, recording);
    if (ChannelSession* session = registry()->findLiveSession(deviceId, channel)) {
        // Looked at again under the lock: a window stopped since it was found records nothing.
        QMutexLocker lock(&m_sessionsMutex);
        if (shows(session, deviceId, channel) && session->kind() == ChannelSession::KindLive)
            session->setRecording(recording ? 1 : 0);
    }

    // The same path the live-view module wrote the file under.
    const QString path = pelko::recordFilePath(QString::fromLocal8Bit(done.root.c_str()), done.window,
                                               QString::fromLocal8Bit(done.fileName.c_str()));
    const QFileInfo file(path);
    if (!file.exists())
        return;
    if (file.size() <= kSmallestRecordFile) {
        QFile::remove(path);
        return;
    }
    // A cut path would index another file; the recording stays on disk and the log says where.
    const QByteArray localPath = path.toLocal8Bit();
    if (!fitsRecordFilePath(localPath)) {
        CWriteLogThread::instance()->append(QStringLiteral("Record file not indexed: %1").arg(path));
        return;
    }
    RecordFileInfo info;
    info.DevID = uint32_t(deviceId);
    info.Local = 1;
    info.Type = done.recordType;
    info.Channel = uint8_t(done.channel);
    info.Wnd = uint8_t(done.window);
    info.StartTime = done.start;
    info.EndTime = done.end;
    pelko::copyToField(info.FilePath, localPath);
    info.FileSize = int32_t(file.size() / 1024);
    pelko::copyToField(info.Address, pelko::fieldBytes(device.Address));
    info.Provider = device.Vendor;
    ClientRuntime* runtime = ClientRuntime::existing();
    const RecordFileSink sink = runtime ? runtime->recordFileSink() : RecordFileSink();
    if (sink) {
        if (!sink(info)) {
            // The file keeps its note: the next start enters it.
            CWriteLogThread::instance()->append(QStringLiteral("Record file not indexed: %1").arg(path));
            return;
        }
        // The row is in: the note that would have the next start enter it goes, apart from the
        // event pump (a push to the disk).
        if (path.endsWith(QStringLiteral(".avi")))
            pelko::media::RecordingClose::start([localPath] {
                std::string why;
                if (!pelko::media::dropAviNote(localPath.toStdString(), &why))
                    qCDebug(lcPelkoApi).noquote()
                        << "The note stays in the indexed recording" << QString::fromLocal8Bit(localPath)
                        << QString::fromStdString(why);
                return 0;
            });
        return;
    }
    // Nothing takes the file into the recorded-files index yet: it stays on disk, and the log
    // says where, so that it is not lost from sight.
    CWriteLogThread::instance()->append(
        QStringLiteral("Record file kept, no record index to enter it: %1").arg(path));
}
