#pragma once
// The library's records travel in queued signals by value; Qt copies them at emission.
#include "PelkoClient.h"

#include <QMetaType>

#include <cstddef>
#include <cstdint>

// One face found in an analysed frame (4764 bytes, little-endian). The library never sends face
// records in this version; the face widgets are fed by their producer, and only a pointer to an
// array of these travels in the face signal. Bytes the program does not read are kept opaque.
struct Pelko_AIFaceInfo_CV_Face
{
    int32_t left; // face rectangle in frame pixels
    int32_t top;
    int32_t right;
    int32_t bottom;
    uint8_t reserved1[28];
    int32_t attributeA; // > 0: digit 2 of the attribute picture's name
    int32_t gender;     // > 0 male, otherwise female; digit 1
    int32_t attributeB; // digit 3
    int32_t attributeC; // digit 4
    int32_t age;        // > 0: the record holds a face
    uint8_t reserved2[4700];
};
static_assert(sizeof(Pelko_AIFaceInfo_CV_Face) == 4764, "face record size");
static_assert(offsetof(Pelko_AIFaceInfo_CV_Face, attributeA) == 44, "face record layout");
static_assert(offsetof(Pelko_AIFaceInfo_CV_Face, gender) == 48, "face record layout");
static_assert(offsetof(Pelko_AIFaceInfo_CV_Face, attributeB) == 52, "face record layout");
static_assert(offsetof(Pelko_AIFaceInfo_CV_Face, attributeC) == 56, "face record layout");
static_assert(offsetof(Pelko_AIFaceInfo_CV_Face, age) == 60, "face record layout");
static_assert(offsetof(Pelko_AIFaceInfo_CV_Face, reserved2) == 64, "face record layout");

Q_DECLARE_METATYPE(Pelko_DeviceInfo)
Q_DECLARE_METATYPE(Pelko_DeviceGroupInfo)
Q_DECLARE_METATYPE(Pelko_LanDeviceInfo)
Q_DECLARE_METATYPE(Pelko_UserInfo)
Q_DECLARE_METATYPE(Pelko_LogInfo)
Q_DECLARE_METATYPE(Pelko_RecordInfo)
Q_DECLARE_METATYPE(Pelko_ProjectInfo)
Q_DECLARE_OPAQUE_POINTER(Pelko_AIFaceInfo_CV_Face*)
Q_DECLARE_METATYPE(Pelko_AIFaceInfo_CV_Face*)
