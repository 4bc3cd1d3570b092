#pragma once
// The library calls of the display grid and the live-view page, gathered in one table of virtual
// methods. The program uses the default table, which goes through the facade; widget tests put a
// recording table in its place to read which windows, regions and commands a click leads to.
#include "PelkoClient.h"

#include <QString>

class LiveCalls
{
public:
    virtual ~LiveCalls() = default;

    // ---- windows and streams ----
    virtual int createPlayWindow(int window, void* handle, int mode);
    virtual int getWndChannelInfo(int window, long* device, int* channel);
    virtual int setPlayRenderStatus(int window, int end, int on);
    virtual int startPreview(long device, int channel, int window, int stream);
    virtual int stopPreview(long device, int channel);
    virtual int stopPreviewByWnd(int window);
    virtual int playDevice(long device, int firstWindow, int pageFirst, int stream, int pageCount);
    virtual int stopDevice(long device);

    // ---- picture, sound, recording ----
    virtual int setColorInfo(int window, const int* values);
    virtual int getColorInfo(int window, int* values);
    virtual int displayRegion(int window, int left, int top, int right, int bottom, int width, int height,
                              int flag);
    virtual int setFishEyeMode(int window, int mode);
    virtual int openSound(int window);
    virtual int closeSound(int window);
    virtual int toggleSound(int window);
    virtual int captureByWnd(int window);
    virtual int isRecording(int window);
    virtual int startRecord(int window);
    virtual int stopRecord(int window);
    virtual int toggleRecord(int window);
    virtual int getRecordSettings(Pelko_RecordSettings* out);

    // ---- PTZ, tours, views ----
    virtual int sendPTZCommand(int window, int command, int speed, int argument);
    virtual int isTouring();
    virtual int startTour(int firstWindow);
    virtual int stopTour();
    virtual int getTourProjectsCount();
    virtual int createViewProject(const QString& name, int firstWindow, int count);
    virtual int getViewProject(int id, Pelko_ViewProjectInfo* out);

    // ---- devices, rights ----
    virtual int getUserPower(int right);
    virtual int getDeviceInfo(long device, Pelko_DeviceInfo* out);
    virtual int getFirstDevice(Pelko_DeviceInfo* out);
    virtual int getNextDevice(Pelko_DeviceInfo* out);
    virtual int rebootDevice(long device);
    virtual int sycDeviceTime(long device);
    virtual int startTalk(long device);
    virtual int stopTalk(long device);
    virtual int removeGroup(long group);
};

// The table in use; the default one unless a test set another.
LiveCalls* liveCalls();
// Puts a table in place (null: the default again); the caller keeps ownership.
void setLiveCalls(LiveCalls* calls);
