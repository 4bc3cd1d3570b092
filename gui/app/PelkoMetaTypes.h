#pragma once
// The library's records travel in queued signals by value; Qt copies them at emission.
#include "PelkoClient.h"

#include <QMetaType>

// A face-recognition record the library never sends in this version; only its pointer travels.
struct Pelko_AIFaceInfo_CV_Face;

Q_DECLARE_METATYPE(Pelko_DeviceInfo)
Q_DECLARE_METATYPE(Pelko_DeviceGroupInfo)
Q_DECLARE_METATYPE(Pelko_LanDeviceInfo)
Q_DECLARE_METATYPE(Pelko_UserInfo)
Q_DECLARE_METATYPE(Pelko_LogInfo)
Q_DECLARE_METATYPE(Pelko_RecordInfo)
Q_DECLARE_METATYPE(Pelko_ProjectInfo)
Q_DECLARE_OPAQUE_POINTER(Pelko_AIFaceInfo_CV_Face*)
Q_DECLARE_METATYPE(Pelko_AIFaceInfo_CV_Face*)
