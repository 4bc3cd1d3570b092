#pragma once
// The decode channel over the three player libraries: Dunmo (the maker's player) for kinds 0,
// 1, 5 and 6, PlayM4 for kind 2 and dhplay for kind 3. Kind 4 refuses everything; kind 7
// accepts a stream without a player and only records it.
#include "core/media/DecodeChannel.h"

#include <memory>

class CDecodeSoftChannel : public CDecodeChannel
{
public:
    // Buffer sizes given to the players.
    static constexpr uint32_t kStreamBufferSize = 4096000;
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

    uint8_t m_inputSuppressed = 0;

    int32_t m_decodeCallbackState = 0;
    int32_t m_decodeValue1 = 0;
    int32_t m_decodeValue2 = 0;

    int32_t m_rgbWidth = 1920;
    int32_t m_rgbHeight = 1080;
    std::unique_ptr<uint8_t[]> m_rgbBuffer;

    int32_t m_previewCount = 0;
};
