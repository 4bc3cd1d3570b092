#pragma once
// A QR Code (Model 2) encoder for short texts such as a device's serial number. All working storage
// is a fixed member sized for the largest symbol (version 40, 177 x 177 modules), so an encoding
// allocates nothing and one object serves any number of encodings.
//
// Usage: encodeData(level, version, autoExtent, maskNo, text, length); on success m_symbolSize,
// m_version, m_maskNo and m_modules (1 dark, 0 light, indexed [x][y]) describe the symbol.
#include <cstdint>

class CQrCodeEncoder
{
public:
    static constexpr int kMaxSymbolSize = 177;
    static constexpr int kMaxDataCodewords = 2956;
    static constexpr int kMaxAllCodewords = 3706;
    static constexpr int kMaxBlockCodewords = 153;

    enum Level
    {
        LevelL = 0,
        LevelM = 1,
        LevelQ = 2,
        LevelH = 3,
    };

    enum Mode
    {
        ModeNumeric = 0,
        ModeAlphanumeric = 1,
        ModeByte = 2,
        ModeKanji = 3,
    };

    // Initialises nothing: every encoding clears what it uses.
    CQrCodeEncoder() {}

    // level 0-3 (L, M, Q, H); version 0 for the smallest that holds the data, or 1-40; autoExtent:
    // a requested version too small for the data gives the smallest that holds it instead of a
    // failure; maskNo -1 chooses the mask by penalty, 0-7 uses that mask; length <= 0 takes source
    // as NUL-terminated. False when there is no symbol: empty input, data beyond version 40 at the
    // level, a requested version too small without autoExtent, or arguments out of range.
    bool encodeData(int level, int version, bool autoExtent, int maskNo, const char* source, int length);

    // The penalty of the matrix as it stands (a module is dark when its value AND 0x11 is
    // non-zero; the finished symbol's 1 counts as dark): runs, 2 x 2 blocks, finder-like patterns
    // and the balance of light modules.
    int penaltyScore() const;

    int m_level;
    int m_version;
    int m_maskNo;
    int m_symbolSize;
    uint8_t m_modules[kMaxSymbolSize][kMaxSymbolSize];
    int m_dataBitCount;
    uint8_t m_dataCodewords[kMaxDataCodewords];
    int m_segmentCount;
    uint8_t m_segmentModes[kMaxDataCodewords];
    int m_segmentLengths[kMaxDataCodewords];
    int m_allCodewordCount;
    uint8_t m_allCodewords[kMaxAllCodewords];
    uint8_t m_rsWork[kMaxBlockCodewords];

private:
    // group: the version range (0: 1-9, 1: 10-26, 2: 27-40) whose count-indicator lengths count.
    bool segmentInput(const uint8_t* source, int length, int group);
    void mergeNumericAlphanumeric(int group);
    void mergeBytes(int group);
    void removeSegment(int index);
    int segmentBits(int mode, int length, int group) const;
    bool writeStream(const uint8_t* source, int group);
    bool putBits(uint32_t value, int bits);
    void makeCodewords();
    void buildMatrix();
    void putFunctionModule(int x, int y, bool dark);
    void putFinder(int x, int y);
    void putAlignment(int cx, int cy);
    void putVersionInformation();
    void placeData();
    void applyMask(int mask);
    void putFormatInformation(int mask);
};
