#pragma once
// The request handle of device control: talk on and off, reboot and clock synchronisation become
// requests of the module bus for the device control module, and that module's result
// notifications (22 reboot, 23 clock synchronisation, 24 control) become events (1,7), (1,9) and
// (1,8) of the application. Every operation returns at once; the outcome comes as an event.
#include "core/base/ModuleMessage.h"

class CDevCtrlHandle
{
public:
    // G.711 A-law, the audio kind the talk requests ask for.
    static constexpr int kTalkAudioKind = 2;

    // Made on first use (it takes the pump's device-control sink when that is free).
    static CDevCtrlHandle* instance();
    static void destroy();

    void startTalk(long deviceId);
    void stopTalk(long deviceId);
    void rebootDevice(long deviceId);
    void syncDeviceTime(long deviceId);

    // The pump's sink for notifications 22 to 24; returns 0.
    static int onNotify(const ModuleMessage& notification);

private:
    CDevCtrlHandle();
    ~CDevCtrlHandle();
    CDevCtrlHandle(const CDevCtrlHandle&) = delete;
    CDevCtrlHandle& operator=(const CDevCtrlHandle&) = delete;

    static void post(int type, long deviceId, int value = 0);
};
