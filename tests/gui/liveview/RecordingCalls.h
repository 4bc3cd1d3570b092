/*
 * Stands in for the library calls behind the live view, so that a test can check which calls a
 * widget made and with what arguments. Calls that act go through note(), which appends a line to
 * the log and returns the result set for them, while queries answer from the public fields and
 * leave no line. A test fills the fields, drives the widget and then reads log or calls(). Apart
 * from the touring flag, an acting call does not change what the queries answer: after
 * startPreview, for instance, playing is still as the test left it.
 */
#pragma once
// A library-call table for the display and live-view page tests: it writes every call as one
// line ("startPreview 3 1 64 0") and answers from a few plain fields the test fills in. It puts
// itself in place for its lifetime.
#include "gui/liveview/LiveCalls.h"

#include <QMap>
#include <QPair>
#include <QSet>
#include <QStringList>
#include <cstring>

namespace lvtest {

class RecordingCalls : public LiveCalls
{
public:
    RecordingCalls() { setLiveCalls(this); }
    // Sets the table to null rather than putting back an earlier one, so two of these should not
    // overlap, and widgets that still make calls should be gone first.
    ~RecordingCalls() override { setLiveCalls(nullptr); }

    QStringList log;
    // Kept apart from the log, whose createPlayWindow lines leave the handle out: its value
    // differs from run to run and could not be compared with fixed text.
    QList<void*> handles;                   // the render handles bound, in order
    QMap<int, QPair<long, int>> playing;    // window -> device, channel
    QSet<int> recording;                    // windows that record
    // Each list needs at least four values, because getColorInfo reads indexes 0 to 3.
    QMap<int, QList<int>> colours;          // window -> brightness, contrast, saturation, hue
    QMap<long, QByteArray> devices;         // device id -> name
    QMap<int, Pelko_ViewProjectInfo> views; // view id -> record
    int regionResult = 1;
    int startPreviewResult = 1;
    int diskCount = 1;
    int touring = 0;
    int tourProjects = 0;
    int startTourResult = 1;
    int stopTourResult = 1;
    int createViewResult = 1;
    int rebootResult = 1;
    int syncResult = 1;
    // Rights 0 to 10 are granted from the start; a test takes a number out to see the widget
    // refused.
    QSet<int> rights{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};

    // The lines that begin with the word.
    QStringList calls(const QString& word) const
    {
        QStringList out;
        // The word must be the whole line or be followed by a space. So "stopPreview" finds
        // "stopPreview 3 1" but not "stopPreviewByWnd 5", and "stopTour", logged without
        // arguments, is found by the equality.
        for (const QString& line : log)
            if (line == word || line.startsWith(word + QLatin1Char(' ')))
                out << line;
        return out;
    }

    int createPlayWindow(int window, void* handle, int mode) override
    {
        handles << handle;
        return note(QStringLiteral("createPlayWindow %1 %2").arg(window).arg(mode), 0);
    }
    int getWndChannelInfo(int window, long* device, int* channel) override
    {
        const auto it = playing.constFind(window);
        // For an idle window the result is 0 and device and channel are left untouched, so the
        // caller must not read them.
        if (it == playing.constEnd())
            return 0;
        *device = it->first;
        *channel = it->second;
        return 1;
    }
    int setPlayRenderStatus(int window, int end, int on) override
    {
        return note(QStringLiteral("setPlayRenderStatus %1 %2 %3").arg(window).arg(end).arg(on), 1);
    }
    int startPreview(long device, int channel, int window, int stream) override
    {
        // The line keeps the parameter order: "startPreview 3 1 64 0" is device 3, channel 1,
        // window 64, stream 0.
        return note(
            QStringLiteral("startPreview %1 %2 %3 %4").arg(device).arg(channel).arg(window).arg(stream),
            startPreviewResult);
    }
    int stopPreview(long device, int channel) override
    {
        return note(QStringLiteral("stopPreview %1 %2").arg(device).arg(channel), 1);
    }
    int stopPreviewByWnd(int window) override
    {
        return note(QStringLiteral("stopPreviewByWnd %1").arg(window), 1);
    }
    int playDevice(long device, int firstWindow, int pageFirst, int stream, int pageCount) override
    {
        return note(QStringLiteral("playDevice %1 %2 %3 %4 %5")
                        .arg(device)
                        .arg(firstWindow)
                        .arg(pageFirst)
                        .arg(stream)
                        .arg(pageCount),
                    1);
    }
    int stopDevice(long device) override { return note(QStringLiteral("stopDevice %1").arg(device), 1); }
    int setColorInfo(int window, const int* v) override
    {
        // Reads four values from v and returns 0, the same success value as getColorInfo. The
        // values go only into the log, not into colours.
        return note(
            QStringLiteral("setColorInfo %1 %2 %3 %4 %5").arg(window).arg(v[0]).arg(v[1]).arg(v[2]).arg(v[3]),
            0);
    }
    int getColorInfo(int window, int* values) override
    {
        const auto it = colours.constFind(window);
        // Here a missing window gives -1 and success gives 0, unlike getWndChannelInfo, where 0
        // means nothing is there and 1 is success.
        if (it == colours.constEnd())
            return -1;
        for (int i = 0; i < 4; ++i)
            values[i] = it->at(i);
        return 0;
    }
    int displayRegion(int window, int l, int t, int r, int b, int width, int height, int flag) override
    {
        return note(QStringLiteral("displayRegion %1 %2 %3 %4 %5 %6 %7 %8")
                        .arg(window)
                        .arg(l)
                        .arg(t)
                        .arg(r)
                        .arg(b)
                        .arg(width)
                        .arg(height)
                        .arg(flag),
                    regionResult);
    }
    int setFishEyeMode(int window, int mode) override
    {
        return note(QStringLiteral("setFishEyeMode %1 %2").arg(window).arg(mode), 1);
    }
    int openSound(int window) override { return note(QStringLiteral("openSound %1").arg(window), 1); }
    int closeSound(int window) override { return note(QStringLiteral("closeSound %1").arg(window), 1); }
    int toggleSound(int window) override { return note(QStringLiteral("toggleSound %1").arg(window), 1); }
    int captureByWnd(int window) override { return note(QStringLiteral("captureByWnd %1").arg(window), 1); }
    // Follows the recording set alone; startRecord, stopRecord and toggleRecord only log, so the
    // test changes the set itself.
    int isRecording(int window) override { return recording.contains(window) ? 1 : 0; }
    int startRecord(int window) override { return note(QStringLiteral("startRecord %1").arg(window), 1); }
    int stopRecord(int window) override { return note(QStringLiteral("stopRecord %1").arg(window), 1); }
    int toggleRecord(int window) override { return note(QStringLiteral("toggleRecord %1").arg(window), 1); }
    int getRecordSettings(Pelko_RecordSettings* out) override
    {
        // Only DiskCount is written; the other fields keep what the caller had in them.
        out->DiskCount = diskCount;
        return 1;
    }
    int sendPTZCommand(int window, int command, int speed, int argument) override
    {
        return note(
            QStringLiteral("sendPTZCommand %1 %2 %3 %4").arg(window).arg(command).arg(speed).arg(argument),
            1);
    }
    int isTouring() override { return touring; }
    int startTour(int firstWindow) override
    {
        // The flag follows the result: with startTourResult 1 isTouring then answers 1, with 0 or
        // -1 it answers 0.
        touring = startTourResult > 0 ? 1 : 0;
        return note(QStringLiteral("startTour %1").arg(firstWindow), startTourResult);
    }
    int stopTour() override
    {
        // Cleared whatever stopTourResult says, so a test of a failed stop that needs the tour
        // still running has to set touring again.
        touring = 0;
        return note(QStringLiteral("stopTour"), stopTourResult);
    }
    int getTourProjectsCount() override { return tourProjects; }
    int createViewProject(const QString& name, int firstWindow, int count) override
    {
        return note(QStringLiteral("createViewProject %1 %2 %3").arg(name).arg(firstWindow).arg(count),
                    createViewResult);
    }
    int getViewProject(int id, Pelko_ViewProjectInfo* out) override
    {
        const auto it = views.constFind(id);
        if (it == views.constEnd())
            return -1;
        // Copies the record byte for byte, so the test's entry in views must be filled in
        // completely beforehand.
        std::memcpy(out, &*it, sizeof *out);
        return 1;
    }
    int getUserPower(int right) override { return rights.contains(right) ? 1 : 0; }
    int getDeviceInfo(long device, Pelko_DeviceInfo* out) override
    {
        const auto it = devices.constFind(device);
        if (it == devices.constEnd())
            return -1;
        std::memset(out, 0, sizeof *out);
        out->ID = int(device);
        // Copies at most one byte less than the field holds. The memset above left the last byte
        // zero, so a longer name is cut but still terminated.
        std::strncpy(out->Name, it->constData(), sizeof out->Name - 1);
        return 1;
    }
    int getFirstDevice(Pelko_DeviceInfo* out) override
    {
        // Takes a fresh copy of the ids, which QMap gives in ascending order. With devices 7 and 3
        // the walk yields 3, then 7, then 0 for the end; calling getFirstDevice again starts over.
        m_walk = devices.keys();
        return getNextDevice(out);
    }
    int getNextDevice(Pelko_DeviceInfo* out) override
    {
        // Also the answer when no walk was begun. An id taken out of devices during a walk gives
        // -1 from getDeviceInfo instead.
        if (m_walk.isEmpty())
            return 0;
        return getDeviceInfo(m_walk.takeFirst(), out);
    }
    int rebootDevice(long device) override
    {
        return note(QStringLiteral("rebootDevice %1").arg(device), rebootResult);
    }
    int sycDeviceTime(long device) override
    {
        return note(QStringLiteral("sycDeviceTime %1").arg(device), syncResult);
    }
    int startTalk(long device) override { return note(QStringLiteral("startTalk %1").arg(device), 1); }
    int stopTalk(long device) override { return note(QStringLiteral("stopTalk %1").arg(device), 1); }
    int removeGroup(long group) override { return note(QStringLiteral("removeGroup %1").arg(group), 1); }

private:
    // Logs before returning, so a call that is set to fail still leaves its line.
    int note(const QString& line, int result)
    {
        log << line;
        return result;
    }
    // Ids the current walk has yet to hand out; getFirstDevice fills it and getNextDevice takes
    // from the front.
    QList<long> m_walk;
};

} // namespace lvtest
