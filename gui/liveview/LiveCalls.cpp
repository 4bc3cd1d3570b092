/*
 * Forwards the grid's library calls to the CGlobalLogic instance and hands the integer results
 * back unchanged. Callers reach the methods through liveCalls(), which picks the table at the time
 * of the call, so a replacement affects later lookups only. The methods keep no state and check no
 * arguments, so windows, devices and output pointers arrive at the facade just as the caller gave
 * them.
 */
#include "gui/liveview/LiveCalls.h"

#include "gui/app/GlobalLogic.h"

namespace {
// Asked anew for each call, so no table holds a facade pointer of its own.
CGlobalLogic* logic()
{
    return CGlobalLogic::instance();
}

// Not owned; null selects the default table.
LiveCalls* g_calls = nullptr;
} // namespace

// The default table is built on the first call and lasts until the program ends, so the result is
// never null.
LiveCalls* liveCalls()
{
    static LiveCalls defaults;
    return g_calls ? g_calls : &defaults;
}

// The old table is not deleted. An owner must set another table, or null, before destroying its
// own, or liveCalls() would return a dangling pointer.
void setLiveCalls(LiveCalls* calls)
{
    g_calls = calls;
}

// The cast only changes the handle's type to the one the facade takes; the window behind it still
// belongs to the caller.
int LiveCalls::createPlayWindow(int window, void* handle, int mode)
{
    return logic()->createPlayWindow(window, reinterpret_cast<PELKO_HWND>(handle), mode);
}

int LiveCalls::getWndChannelInfo(int window, long* device, int* channel)
{
    return logic()->getWndChannelInfo(window, device, channel);
}

int LiveCalls::setPlayRenderStatus(int window, int end, int on)
{
    return logic()->setPlayRenderStatus(window, end, on);
}

int LiveCalls::startPreview(long device, int channel, int window, int stream)
{
    return logic()->startPreview(device, channel, window, stream);
}

int LiveCalls::stopPreview(long device, int channel)
{
    return logic()->stopPreview(device, channel);
}

int LiveCalls::stopPreviewByWnd(int window)
{
    return logic()->stopPreviewByWnd(window);
}

// The last four arguments are all plain integers, so the compiler will not notice a swapped pair;
// stream stands between the page's first window and its count.
int LiveCalls::playDevice(long device, int firstWindow, int pageFirst, int stream, int pageCount)
{
    return logic()->playDevice(device, firstWindow, pageFirst, stream, pageCount);
}

int LiveCalls::stopDevice(long device)
{
    return logic()->stopDevice(device);
}

// Only the pointer is passed, with no length, so the array must hold as many values as the facade
// reads.
int LiveCalls::setColorInfo(int window, const int* values)
{
    return logic()->setColorInfo(window, values);
}

int LiveCalls::getColorInfo(int window, int* values)
{
    return logic()->getColorInfo(window, values);
}

int LiveCalls::displayRegion(int window, int left, int top, int right, int bottom, int width, int height,
                             int flag)
{
    return logic()->displayRegion(window, left, top, right, bottom, width, height, flag);
}

int LiveCalls::setFishEyeMode(int window, int mode)
{
    return logic()->setFishEyeMode(window, mode);
}

int LiveCalls::openSound(int window)
{
    return logic()->openSound(window);
}

int LiveCalls::closeSound(int window)
{
    return logic()->closeSound(window);
}

int LiveCalls::toggleSound(int window)
{
    return logic()->toggleSound(window);
}

int LiveCalls::captureByWnd(int window)
{
    // No path: the library names the file.
    return logic()->captureByWnd(window, 0, QString());
}

int LiveCalls::isRecording(int window)
{
    return logic()->isRecording(window);
}

int LiveCalls::startRecord(int window)
{
    return logic()->startRecord(window);
}

int LiveCalls::stopRecord(int window)
{
    return logic()->stopRecord(window);
}

int LiveCalls::toggleRecord(int window)
{
    return logic()->toggleRecord(window);
}

int LiveCalls::getRecordSettings(Pelko_RecordSettings* out)
{
    return logic()->getRecordSettings(out);
}

int LiveCalls::sendPTZCommand(int window, int command, int speed, int argument)
{
    return logic()->sendPTZCommand(window, command, speed, argument);
}

int LiveCalls::isTouring()
{
    return logic()->isTouring();
}

int LiveCalls::startTour(int firstWindow)
{
    return logic()->startTour(firstWindow);
}

int LiveCalls::stopTour()
{
    return logic()->stopTour();
}

int LiveCalls::getTourProjectsCount()
{
    return logic()->getTourProjectsCount();
}

int LiveCalls::createViewProject(const QString& name, int firstWindow, int count)
{
    return logic()->createViewProject(name, firstWindow, count);
}

int LiveCalls::getViewProject(int id, Pelko_ViewProjectInfo* out)
{
    return logic()->getViewProject(id, out);
}

int LiveCalls::getUserPower(int right)
{
    return logic()->getUserPower(right);
}

int LiveCalls::getDeviceInfo(long device, Pelko_DeviceInfo* out)
{
    return logic()->getDeviceInfo(device, out);
}

int LiveCalls::getFirstDevice(Pelko_DeviceInfo* out)
{
    return logic()->getFirstDevice(out);
}

// No position is passed in or kept here, so going through the devices relies on the facade alone.
int LiveCalls::getNextDevice(Pelko_DeviceInfo* out)
{
    return logic()->getNextDevice(out);
}

int LiveCalls::rebootDevice(long device)
{
    return logic()->rebootDevice(device);
}

int LiveCalls::sycDeviceTime(long device)
{
    return logic()->sycDeviceTime(device);
}

int LiveCalls::startTalk(long device)
{
    return logic()->startTalk(device);
}

int LiveCalls::stopTalk(long device)
{
    return logic()->stopTalk(device);
}

int LiveCalls::removeGroup(long group)
{
    return logic()->removeGroup(group);
}
