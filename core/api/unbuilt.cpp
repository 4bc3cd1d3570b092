// Exports that are not built yet. Each answers PELKO_CLIENT_ERROR_NOT_SUPPORTED (-25) so that
// the library already carries every name the program links against. Each change that builds an
// export deletes its line here; this file goes when it is empty.
#include "PelkoClient.h"

// clang-format off
#define PELKO_UNBUILT(name, params) \
    PELKO_CLIENT_API int name params { return PELKO_CLIENT_ERROR_NOT_SUPPORTED; }

PELKO_UNBUILT(Pelko_Client_SearchDevice, (Pelko_LanDeviceInfo*, int*, int, int, int))
PELKO_UNBUILT(Pelko_Client_ModifyIPWithoutLogin, (const char*, const char*, int, const char*, const char*, const char*, const char*))
PELKO_UNBUILT(Pelko_Client_GetDeviceConfig, (long, int, int, void*, int, int))
PELKO_UNBUILT(Pelko_Client_SetDeviceConfig, (long, int, int, void*, int))
PELKO_UNBUILT(Pelko_Client_GetDeviceConfig_V2, (long, int, int, void*, int, int))
PELKO_UNBUILT(Pelko_Client_SetDeviceConfig_V2, (long, int, int, void*, int))
PELKO_UNBUILT(Pelko_Client_DevGetConfig, (int, int, void*, int))
PELKO_UNBUILT(Pelko_Client_DevSetConfig, (int, int, void*, int))
PELKO_UNBUILT(Pelko_Client_GetDeviceEncodeConfigBitRateValue, (long, int, void*, int, int, void*))
PELKO_UNBUILT(Pelko_Client_GetDeviceEncodeConfigBitRateValueByFrameChanged, (long, int, void*, int, void*, int, int))
PELKO_UNBUILT(Pelko_Client_SearchWifiDevices, (long, int, void*))
PELKO_UNBUILT(Pelko_Client_GetChannelName, (long, void*))
PELKO_UNBUILT(Pelko_Client_StartDeviceUpgrade, (long, const char*, int, int))
PELKO_UNBUILT(Pelko_Client_StartDeviceBatchUpgrade, (const char*, int, long*, int))
PELKO_UNBUILT(Pelko_Client_GetAlarmArmConfig, (long, int, int, void*))
PELKO_UNBUILT(Pelko_Client_SetAlarmArmConfig, (long, int, int, void*))
PELKO_UNBUILT(AddPrivateHead, (const Pelko_FrameInfo*, int, int, FILE*))
PELKO_UNBUILT(AddPrivateHead1, (const Pelko_FrameInfo*, void*, int, int))
PELKO_UNBUILT(Pelko_Client_QueryDeviceLogInfo, (QString, int, int, int64_t, int64_t, int))
PELKO_UNBUILT(Pelko_Client_ChangedRecordFormatFromH264ToAVI, (QString, QString))
// clang-format on
