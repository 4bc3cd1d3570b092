// Exports of local recording: the private frame-header writers and the conversion of a recorded
// H.264 stream file into an AVI file.
#include "PelkoClient.h"
#include "core/api/PlaybackHandle.h"
#include "core/media/PrivateFrameHeader.h"

PELKO_CLIENT_API int AddPrivateHead(const Pelko_FrameInfo* frame, int type, int length, FILE* file)
{
    return pelko::media::addPrivateHead(frame, type, length, file);
}

PELKO_CLIENT_API int AddPrivateHead1(const Pelko_FrameInfo* frame, void* out, int type, int length)
{
    return pelko::media::addPrivateHead1(frame, out, type, length);
}

PELKO_CLIENT_API int Pelko_Client_ChangedRecordFormatFromH264ToAVI(QString source, QString target)
{
    return CPlaybackHandle::instance()->convertToAvi(source, target);
}
