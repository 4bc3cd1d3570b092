// The facade's device configuration: records read and saved, encode values, channel names,
// fish-eye state, firmware upgrades, record plans and the device's own log, with their events.
#include "gui/app/GlobalLogic.h"
#include "gui/app/GlobalLogicParts.h"

#include <QMetaObject>
#include <array>
#include <cstring>
#include <memory>

using namespace logicparts;

namespace {

// A bit-rate answer's 32 int32: the library reuses its array for its next answer, so receivers
// get the facade's own copy.
using StreamValues = std::array<int32_t, 32>;

// Has to run while the library's event call is still in progress, because it reads the library's
// own array. It copies a fixed 128 bytes (32 values of 4 bytes), so a pointer that is not null
// must address all 32 values. Null gives an empty pointer, which bytesOf and releaseAfterDelivery
// both accept.
std::shared_ptr<StreamValues> copyValues(const void* values)
{
    if (!values)
        return nullptr;
    auto copy = std::make_shared<StreamValues>();
    std::memcpy(copy->data(), values, sizeof(StreamValues));
    return copy;
}

// The signals carry a bare char*, which does not keep the copy alive: the address is good only as
// long as some shared pointer to the copy exists. An event without values reaches the receivers as
// null.
char* bytesOf(const std::shared_ptr<StreamValues>& values)
{
    return values ? reinterpret_cast<char*>(values->data()) : nullptr;
}

// Keeps the copy until the facade's thread has run every call queued before this one, which
// includes the receivers of the signal just emitted.
void releaseAfterDelivery(QObject* facade, std::shared_ptr<StreamValues> values)
{
    // The lambda has nothing to run; its captured shared pointer is what counts, and Qt drops it
    // together with the queued call. Call this after the emit: posted calls of equal priority run
    // in the order they were posted, so a release queued first could free the values before a
    // receiver has read them.
    if (values)
        QMetaObject::invokeMethod(
            facade, [values] {}, Qt::QueuedConnection);
}

} // namespace

// ---- device configuration and upgrade ----------------------------------------------------------

int CGlobalLogic::setDecoderSplit(long device, int windowCount, int index)
{
    // Each limit is an upper bound, so counts in between are rounded up: 5 windows give mode 3
    // just as 8 do, and 10 give mode 5. Nine windows have a mode of their own. Zero and negative
    // counts end in mode 1, and everything above 25 in mode 7.
    int mode;
    if (windowCount < 2)
        mode = 1;
    else if (windowCount <= 4)
        mode = 2;
    else if (windowCount <= 8)
        mode = 3;
    else if (windowCount == 9)
        mode = 4;
    else if (windowCount <= 16)
        mode = 5;
    else if (windowCount <= 25)
        mode = 6;
    else
        mode = 7;
    // The record is two 32-bit integers, mode first, so its size goes out as 8 bytes. Channel and
    // type are both 0 in this call.
    int32_t record[2] = {mode, index};
    return Pelko_Client_SetDeviceConfig(device, 0, 0, record, int(sizeof record));
}

int CGlobalLogic::getDeviceConfig(long device, int channel, int type, void* buffer, int length, int flag)
{
    return Pelko_Client_GetDeviceConfig(device, channel, type, buffer, length, flag);
}

// Buffer and length go on unchecked, so the length must be the true size of the record that
// belongs to the type. The library's result comes back untranslated.
int CGlobalLogic::setDeviceConfig(long device, int channel, int type, void* buffer, int length)
{
    return Pelko_Client_SetDeviceConfig(device, channel, type, buffer, length);
}

int CGlobalLogic::getDeviceConfig_V2(long device, int reserved1, int type, void* record, int reserved2,
                                     int reserved3)
{
    return Pelko_Client_GetDeviceConfig_V2(device, reserved1, type, record, reserved2, reserved3);
}

int CGlobalLogic::setDeviceConfig_V2(long device, int reserved1, int type, void* record, int reserved2)
{
    return Pelko_Client_SetDeviceConfig_V2(device, reserved1, type, record, reserved2);
}

int CGlobalLogic::getDeviceEncodeConfigBitRateValue(long device, int reserved, void* encodeRecord,
                                                    int channel, int stream, void* videoFormat)
{
    return Pelko_Client_GetDeviceEncodeConfigBitRateValue(device, reserved, encodeRecord, channel, stream,
                                                          videoFormat);
}

int CGlobalLogic::getDeviceEncodeConfigBitRateValueByFrameChanged(long device, int reserved1,
                                                                  void* encodeRecord, int channel,
                                                                  void* videoFormat, int stream,
                                                                  int reserved2)
{
    // Here the video format stands before the stream, while getDeviceEncodeConfigBitRateValue
    // takes the stream first. Keep this in mind when turning a call of one into a call of the
    // other.
    return Pelko_Client_GetDeviceEncodeConfigBitRateValueByFrameChanged(
        device, reserved1, encodeRecord, channel, videoFormat, stream, reserved2);
}

int CGlobalLogic::startDeviceUpgrade(long device, const char* path, int value, int kind)
{
    return Pelko_Client_StartDeviceUpgrade(device, path, value, kind);
}

int CGlobalLogic::startDeviceBatchUpgrade(const char* path, int value, long* devices, int count)
{
    return Pelko_Client_StartDeviceBatchUpgrade(path, value, devices, count);
}

bool CGlobalLogic::checkAppVersionUpdate(char* info)
{
    // Only a positive result counts as an update. Zero and negative results both become false, so
    // the caller cannot tell them apart.
    return Pelko_Client_CheckAppUpdate(info) > 0;
}

int CGlobalLogic::addRecordPlanDevice(RecordPlanDeviceInfo record)
{
    return Pelko_Client_AddRecordPlanDevice(record);
}

int CGlobalLogic::getAllRecordPlanDevices(RecordPlanDeviceInfo* out, int reserved)
{
    return Pelko_Client_GetAllRecordPlanDevices(out, reserved);
}

int CGlobalLogic::addRecordPlanTime(const RecordPlanTimeInfo* plan)
{
    return Pelko_Client_AddRecordPlanTime(plan);
}

int CGlobalLogic::getRecordPlanTimeByIDandChannel(RecordPlanTimeInfo* out, long device, int channel)
{
    return Pelko_Client_GetRecordPlanTimeByIDandChannel(out, device, channel);
}

int CGlobalLogic::registerAllCallback(int kind, void* callback, void* user)
{
    return Pelko_Client_RegisterAllCallback(kind, callback, user);
}

int CGlobalLogic::queryDeviceLogInfo(const QString& deviceName, int reserved, int logType,
                                     const QDateTime& begin, const QDateTime& end, int queryKind)
{
    // No buffer is handed over, so log entries cannot come back through this call. They reach the
    // program in configEvent, one deviceLogInfoSearch for each entry, with
    // emitLoginfoDeviceBtnState for the page event.
    return Pelko_Client_QueryDeviceLogInfo(deviceName, reserved, logType, timeValue(begin), timeValue(end),
                                           queryKind);
}

// ---- configuration events (library threads) ----------------------------------------------------

bool CGlobalLogic::configEvent(const LibraryEvent& e)
{
    // The result says whether the event was recognised, not whether a signal went out: a log entry
    // with a null record still returns true. Of the device kind only the two log codes are taken
    // here; the others return false, since deviceEvent handles events of the same kind.
    if (e.kind == PELKO_EVENT_KIND_DEVICE) {
        switch (e.code) {
        case PELKO_EVENT_DEVICE_LOG_ENTRY:
            if (e.d1) {
                Pelko_LogInfo entry;
                std::memcpy(&entry, e.d1, sizeof entry);
                emit deviceLogInfoSearch(entry, e.p2);
            }
            return true;
        case PELKO_EVENT_DEVICE_LOG_PAGE:
            emit emitLoginfoDeviceBtnState(e.dev, e.p1, e.p2);
            return true;
        default:
            return false;
        }
    }
    if (e.kind != PELKO_EVENT_KIND_CONFIG)
        return false;
    switch (e.code) {
    case PELKO_EVENT_CONFIG_READ:
        // d2 is no address in this event but an integer carried in a pointer argument, which asInt
        // turns back into a number.
        emit deviceConfigUpdated(e.dev, e.p1, e.p2, static_cast<const char*>(e.d1), asInt(e.d2), e.p3);
        return true;
    case PELKO_EVENT_CONFIG_SAVED:
        // A p2 of 40 is announced twice: first by outputModeConfigChanged, then by the general
        // deviceConfigSaved that goes out for each saved record.
        if (e.p2 == 40)
            emit outputModeConfigChanged(e.dev, e.p1);
        emit deviceConfigSaved(e.dev, e.p1, e.p2, asInt(e.d1));
        return true;
    case PELKO_EVENT_CONFIG_STREAM_VALUES: {
        // The order matters: copy while the library's array still holds this answer, emit the
        // address, then move the ownership into the queue. After the move this function holds no
        // reference of its own.
        std::shared_ptr<StreamValues> values = copyValues(e.d1);
        emit getQualifiedRate(e.dev, e.p1, e.p3, bytesOf(values));
        releaseAfterDelivery(this, std::move(values));
        return true;
    }
    case PELKO_EVENT_CONFIG_BIT_RATE: {
        // The same copy and hand-over as for the stream values, but this signal passes on both p2
        // and p3, with the values between them, where getQualifiedRate leaves p2 out.
        std::shared_ptr<StreamValues> values = copyValues(e.d1);
        emit deviceConfigGetEncodeBitRateValue(e.dev, e.p1, e.p2, bytesOf(values), e.p3);
        releaseAfterDelivery(this, std::move(values));
        return true;
    }
    case PELKO_EVENT_CONFIG_CHANNEL_NAMES:
        emit updateChannelNames(e.dev, static_cast<char*>(e.d1), e.p2);
        return true;
    case PELKO_EVENT_CONFIG_FISH_EYE:
        // p3 is only a flag and moves to the front; a value other than 0, even a negative one,
        // means enabled.
        emit updateFishEyeEnable(e.dev, e.p3 != 0, e.p1, e.p2);
        return true;
    case PELKO_EVENT_CONFIG_UPGRADE:
        // p1 picks the signal, 2 meaning a batch. Both signals take the same six arguments in the
        // same order, with p3 moved ahead of p1.
        if (e.p1 == 2)
            emit updateDeviceBatchUpgradeProgress(e.dev, e.p3, e.p1, e.p2, asInt(e.d1), asInt(e.d2));
        else
            emit updateDeviceUpgradeProgress(e.dev, e.p3, e.p1, e.p2, asInt(e.d1), asInt(e.d2));
        return true;
    default:
        return false;
    }
}

// ---- slots (GUI thread) ------------------------------------------------------------------------

void CGlobalLogic::onGetChannelName(long device, char* names)
{
    Pelko_Client_GetChannelName(device, names);
}
