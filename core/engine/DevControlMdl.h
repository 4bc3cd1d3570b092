#pragma once
// The module for device control: two-way talk, reboot and clock synchronisation.
//
// Talk keeps one session per device. The microphone is captured through the player in blocks of
// 640 bytes (16-bit, 8000 samples a second); each block is encoded by the session's audio kind
// behind the 8-byte private audio header and sent through the device's connector. The device's
// audio comes back through the connector's talk callback and plays on the player's talk port.
// Only own-protocol devices can talk: the player refuses capture for any other vendor.
#include "PelkoClient.h"
#include "core/base/MessageCodes.h"
#include "core/engine/ProcessBase.h"

#include <QMutex>
#include <QString>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class ISocketInterFace;

// What talk sessions and the configuration library's sessions share: the device they belong to.
struct DeviceBoundSession
{
    DeviceBoundSession(QString key, int deviceId, int valueA, int valueB)
        : key(std::move(key)), deviceId(deviceId), valueA(valueA), valueB(valueB)
    {
    }
    virtual ~DeviceBoundSession() = default;

    QString key;
    int32_t deviceId = 0;
    int32_t valueA = -1;
    int32_t valueB = -1;
};

struct TalkSession : DeviceBoundSession
{
    static constexpr int kTalkAudioPort = 499;
    static constexpr size_t kSendBufferSize = 4096;
    static constexpr size_t kHeaderSize = 8;

    TalkSession(const QString& key, int deviceId) : DeviceBoundSession(key, deviceId, -1, -1) {}

    int32_t audioKind = 2;
    std::atomic<int32_t> talkHandle{0};
    int32_t talkAudioPort = kTalkAudioPort;
    Pelko_DeviceInfo device{};
    // Used only by the capture thread, allocated at its first block.
    std::vector<uint8_t> sendBuffer;
    int32_t captureValue = 0;
    // 16 picks codec 12 for raw PCM blocks, anything else 7.
    int32_t sampleBits = 0;
};

class CDevControlMdl : public CProcessBase
{
public:
    static constexpr int kStartTalk = pelko::kRequestStartTalk;
    static constexpr int kStopTalk = pelko::kRequestStopTalk;
    static constexpr int kDeviceLoggedOut = pelko::kNotifyDevControlDeviceOffline;
    static constexpr int kReboot = pelko::kRequestReboot;
    static constexpr int kSyncTime = pelko::kRequestSyncTime;
    static constexpr int kNotifyRebootResult = pelko::kNotifyRebootResult;
    static constexpr int kNotifySyncTimeResult = pelko::kNotifyTimeSyncResult;
    static constexpr int kNotifyControlResult = pelko::kNotifyDevControlUnsent;
    static constexpr int kCaptureBlockBytes = 640;
    static constexpr int kCaptureBits = 16;
    static constexpr int kCaptureRate = 8000;

    explicit CDevControlMdl(CProcessBase* parentModule) : CProcessBase(parentModule) {}
    ~CDevControlMdl() override;

    // Builds one block to send: the private audio header, then the block encoded by the audio
    // kind. Returns the bytes written into out (header included), or 0 when out is too small.
    // Raw PCM blocks (kinds 0 and 1) are changed in place, each byte less 128.
    static size_t buildTalkBlock(int audioKind, int sampleBits, uint8_t* block, uint32_t length, uint8_t* out,
                                 size_t outSize);

    // The session of a device, or null.
    TalkSession* findTalkSession(int deviceId);

protected:
    int HandleRequest(BusMessage& message) override;
    int HandleNotify(BusMessage& message) override;

private:
    TalkSession* getOrCreateSession(const QString& key, int deviceId);
    int startTalk(BusMessage& message);
    // True when the talk stopped (or did not run).
    bool stopTalk(TalkSession* session);
    int reboot(const BusMessage& message);
    int syncTime(const BusMessage& message);
    void notifyApplication(int type, int deviceId, int result);
    void reply(const BusMessage& request, int result);

    static void onCapturedAudio(const uint8_t* data, uint32_t length, void* user);
    static void onTalkAudio(int32_t talkHandle, char* data, int32_t length, int32_t unused, void* user);

    QMutex m_talkMutex;
    std::map<QString, std::unique_ptr<TalkSession>> m_talks;
};
