/*
 * Each override ignores its arguments and returns a constant, 0 where the result is an int32_t and
 * false where it is a bool. No state is kept, so the order of calls changes nothing and a stop or
 * disconnect gives the same answer with or without a start before it. Callbacks are dropped
 * uncalled and memory passed by pointer is left as the caller had it.
 */
#pragma once
// A connector that answers nothing: every operation gives its failure or empty answer. Tests
// derive from it and override only the operations they exercise.
#include "core/connectors/SocketInterFace.h"

namespace pelko::test {

// Because each member is marked override, a changed signature in the interface stops the build
// here instead of leaving a stale overload behind.
class NullConnector : public ISocketInterFace
{
public:
    int32_t ConnectDevice(Pelko_DeviceInfo, Pelko_DeviceInfo*) override { return 0; }
    bool DisconnectDevice(int32_t) override { return false; }
    // No stream data follows, so a test that waits for some must override this and call the
    // callback itself.
    int32_t ConnectChanel(int32_t, int32_t, int32_t, PELKO_HWND, StreamDataCallback, void*) override
    {
        return 0;
    }
    bool DisconnectChanel(int32_t, int32_t, int32_t) override { return false; }
    // Neither the buffer nor the int32_t behind the pointer is written; a caller that reads them
    // after the 0 sees its own earlier values.
    int32_t GetDevConfig(int32_t, int32_t, int32_t, int32_t, void*, int32_t, int32_t*, int32_t) override
    {
        return 0;
    }
    int32_t SetDevConfig(int32_t, int32_t, int32_t, int32_t, void*, int32_t, int32_t) override { return 0; }
    int32_t MakeKeyFrame(int32_t, int32_t, int32_t) override { return 0; }
    int32_t PtzControl(int32_t, int32_t, int32_t, const PtzParams*, const void*, int32_t, int32_t) override
    {
        return 0;
    }
    int32_t StartTalk(int32_t, void*, TalkDataCallback, void*) override { return 0; }
    int32_t StopTalk(int32_t, int32_t) override { return 0; }
    bool SendTalkData(int32_t, const char*, int32_t) override { return false; }
    // The list callback is not called even with an empty list, so code that waits for it to finish
    // a query gets no end signal.
    int32_t QueryRecordFiles(RecordQuery, RecordListCallback, void*) override { return 0; }
    int32_t PlayBackByRecordFile(int32_t, int32_t, const RecordFileInfo*, PositionCallback,
                                 StreamDataCallback, void*, PELKO_HWND) override
    {
        return 0;
    }
    int32_t DownLoadByRecordFile(int32_t, int32_t, const RecordFileInfo*, const char*, PositionCallback,
                                 void*) override
    {
        return 0;
    }
    int32_t PlayBackByTime(int32_t, int32_t, int64_t, int64_t, PositionCallback, StreamDataCallback, void*,
                           int32_t) override
    {
        return 0;
    }
    int32_t PausePlayBack(int32_t, int32_t, int32_t, int32_t) override { return 0; }
    bool StopPlayBack(int32_t, int32_t, int32_t) override { return false; }
    bool StopDownLoad(int32_t, int32_t, int32_t) override { return false; }
    int32_t SeekPlayBack(int32_t, int64_t, int64_t) override { return 0; }
    // The int32_t behind the pointer is not set to zero: a caller that put 16 there still reads 16
    // after the false.
    bool SearchDevice(Pelko_LanDeviceInfo*, int32_t, int32_t*, int32_t) override { return false; }
    int32_t SyncDeviceTime(int32_t) override { return 0; }
    int32_t ModifyIPWithoutLogin(ModifyIpRequest*) override { return 0; }
    bool SubscribeAlarm(int32_t, int32_t) override { return false; }
    int32_t QueryDeviceLog(int32_t, DeviceLogQuery*, void*, int32_t, int32_t) override { return 0; }
    int32_t RebootDevice(int32_t) override { return 0; }
    // The callback is not stored, so a derived class that wants to raise events must override this
    // and keep both pointers.
    int32_t RegisterAllCallback(int32_t, ConnectorCallback, void*) override { return 0; }
};

} // namespace pelko::test
