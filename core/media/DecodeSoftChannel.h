#pragma once
// The decode channel over the three player libraries: Dunmo (the maker's player) for kinds 0,
// 1, 5 and 6, PlayM4 for kind 2 and dhplay for kind 3. Kind 4 refuses everything; kind 7
// accepts a stream without a player and only records it.
#include "core/media/DecodeChannel.h"
#include "platform/rilva/Rilva.h"

#include <memory>

namespace pelko::media {
class CAviWriter;
}

class CDecodeSoftChannel : public CDecodeChannel
{
public:
    // Buffer sizes given to the players.
    static constexpr uint32_t kStreamBufferSize = 4096000;
    // The one-packet-behind raw writer keeps the last packet here until the next one comes.
    static constexpr size_t kPendingBufferSize = 1048576;
    // The stream reader that splits an own-protocol stream into frames for the AVI writer.
    static constexpr int32_t kReaderBufferSize = 1024000;
    // Codecs of the recorded stream, as the stream reader reports them.
    static constexpr int32_t kCodecUnknown = -1;
    static constexpr int32_t kCodecH264 = 2;
    static constexpr int32_t kCodecH265 = 5;
    // The stream header every PlayM4 stream is opened with.
    static constexpr size_t kPlayM4HeaderSize = 40;
    static const uint8_t kPlayM4Header[kPlayM4HeaderSize];

    explicit CDecodeSoftChannel(int32_t port);
    ~CDecodeSoftChannel() override;

    bool SetStreamFlag(int flag) override;
    bool SetDisplayRegion(uintptr_t window, int x1, int y1, int x2, int y2, void* data, bool enable) override;
    bool open(int32_t kind, int mode) override;
    bool CloseStream() override;
    bool OpenFile(int32_t kind, const char* path) override;
    bool CloseFile() override;
    bool StartPreview() override;
    bool Stop() override;
    bool InputData(intptr_t handle, const uint8_t* data, int32_t length, int32_t dataType = 0,
                   int32_t value1 = 0, int32_t value2 = 0, int32_t alternate = 0) override;
    bool OpenSound() override;
    bool CloseSound() override;
    bool CapturePicture(const char* path) override;
    bool SetColor(int brightness, int contrast, int saturation, int hue) override;
    bool GetColor(int* brightness, int* contrast, int* saturation, int* hue) override;
    bool Fast() override;
    bool Slow() override;
    bool Pause(bool pause) override;
    bool SetPlayPos(float position) override;
    float GetPlayPos() override;
    int64_t GetPlayedTime() override;
    bool NextFrame() override;
    bool PrevFrame() override;
    bool SetPlayerOption(int option, int value) override;
    int GetPlayerOption() override;
    bool PrepareSeek() override;
    bool ResetBuffer() override;
    bool RefreshPlayer() override;
    bool GetFrameTime(int reserved, int timeKind, char* buffer, int size, int* written) override;
    bool StartPlayerRecord(const char* path, int value) override;
    bool StopPlayerRecord() override;
    bool StartRecord(const char* path) override;
    bool StopRecord(int* wasH265) override;
    bool IsRecording() override;
    bool SetVolume(int volume) override;
    int GetVolume() override;
    bool GetPictureSize(int* width, int* height) override;
    bool SetPlayerMode(int mode) override;
    bool SetPlayCallback(int reserved, DecodePlayCallback callback, void* user) override;
    bool SetStatusCallback(int reserved, DecodeStatusCallback callback, void* user) override;
    int SetDecodeCallback(int kind, int value1, int value2) override;
    int ResizeRgbBuffer(int a, int b, int c, int width, int height, int d, int e) override;
    int SetRenderStatus(bool render) override;

    // Size of the RGB picture buffer kept by ResizeRgbBuffer (1920x1080 until resized).
    int rgbWidth() const { return m_rgbWidth; }
    int rgbHeight() const { return m_rgbHeight; }
    bool hasRgbBuffer() const { return bool(m_rgbBuffer); }

private:
    bool isDunmoKind() const;       // kinds 0 and 1
    bool isDunmoPlayerKind() const; // kinds 0, 1, 5 and 6
    // Opens the raw record file; m_recordMutex held.
    bool openRawRecordLocked(const char* path);
    // Writes the pending packet and closes the raw file; m_recordMutex held.
    void closeRawRecordLocked();
    // The one-packet-behind raw write; writeRawLocked with m_recordMutex held.
    void writeRaw(const uint8_t* data, size_t length);
    void writeRawLocked(const uint8_t* data, size_t length);
    // A write of the recording failed with error: the recording ends here, its file closed as
    // far as the disk takes it; m_recordMutex held.
    void endRecordOnWriteErrorLocked(int error);
    // The recording step of the maker's player kinds: AVI through the stream reader, or raw.
    void recordOwnStream(const uint8_t* data, size_t length);
    // The stream turned out to be H.265, which the AVI file cannot hold: the recording goes on
    // raw under the same name with the extension "h265"; m_recordMutex held.
    void restartAsH265Locked();

    // Recording state (under m_recordMutex).
    pelko::media::CAviWriter* m_aviWriter = nullptr;
    RilvaHandle m_reader = 0; // made at the first AVI recording
    int32_t m_keyFrameSeen = 0;
    int32_t m_videoCodec = -1; // -1 unknown, 2 H.264, 5 H.265
    uint8_t m_h265RestartDone = 0;
    uint8_t m_aviMode = 0;
    uint8_t m_inputSuppressed = 0;
    size_t m_pendingLength = 0;
    std::unique_ptr<uint8_t[]> m_pending; // kPendingBufferSize bytes, made at the first recording

    int32_t m_decodeCallbackState = 0;
    int32_t m_decodeValue1 = 0;
    int32_t m_decodeValue2 = 0;

    int32_t m_rgbWidth = 1920;
    int32_t m_rgbHeight = 1080;
    std::unique_ptr<uint8_t[]> m_rgbBuffer;

    int32_t m_previewCount = 0;
};
