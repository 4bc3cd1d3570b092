#pragma once
// Reads an AVI file the way a standard player does (libavformat and libavcodec): what it says
// about the streams, how many pictures it decodes, and every warning or error FFmpeg logs while
// doing so.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/log.h>
}

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

namespace pelko::test {

struct AviProbe
{
    bool opened = false;
    std::string format; // the demuxer FFmpeg chose for the file
    std::string videoCodec;
    int width = 0;
    int height = 0;
    double frameRate = 0; // of the video stream (its rate / scale)
    int videoPackets = 0;
    int keyPackets = 0;
    int decodedPictures = 0;
    std::string audioCodec;
    int audioRate = 0;
    int audioPackets = 0;
    int64_t audioBytes = 0;
    std::vector<std::string> complaints; // FFmpeg's warnings and errors
};

namespace probe_detail {

inline std::mutex& logMutex()
{
    static std::mutex m;
    return m;
}

inline std::vector<std::string>*& logTarget()
{
    static std::vector<std::string>* target = nullptr;
    return target;
}

inline void logSink(void*, int level, const char* format, va_list args)
{
    if (level > AV_LOG_WARNING)
        return;
    char line[1024];
    std::vsnprintf(line, sizeof line, format, args);
    if (std::vector<std::string>* target = logTarget())
        target->push_back(line);
}

} // namespace probe_detail

inline AviProbe probeAvi(const std::string& path)
{
    AviProbe out;
    std::lock_guard<std::mutex> lock(probe_detail::logMutex());
    probe_detail::logTarget() = &out.complaints;
    av_log_set_callback(&probe_detail::logSink);

    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) == 0 &&
        avformat_find_stream_info(format, nullptr) >= 0) {
        out.opened = true;
        out.format = format->iformat ? format->iformat->name : "";
        int videoIndex = -1, audioIndex = -1;
        AVCodecContext* decoder = nullptr;
        for (unsigned n = 0; n < format->nb_streams; ++n) {
            const AVStream* s = format->streams[n];
            if (s->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && videoIndex < 0) {
                videoIndex = int(n);
                out.videoCodec = avcodec_get_name(s->codecpar->codec_id);
                out.width = s->codecpar->width;
                out.height = s->codecpar->height;
                out.frameRate = av_q2d(s->r_frame_rate);
                if (const AVCodec* codec = avcodec_find_decoder(s->codecpar->codec_id)) {
                    decoder = avcodec_alloc_context3(codec);
                    avcodec_parameters_to_context(decoder, s->codecpar);
                    if (avcodec_open2(decoder, codec, nullptr) < 0)
                        avcodec_free_context(&decoder);
                }
            } else if (s->codecpar->codec_type == AVMEDIA_TYPE_AUDIO && audioIndex < 0) {
                audioIndex = int(n);
                out.audioCodec = avcodec_get_name(s->codecpar->codec_id);
                out.audioRate = s->codecpar->sample_rate;
            }
        }
        AVPacket* packet = av_packet_alloc();
        AVFrame* frame = av_frame_alloc();
        const auto drain = [&] {
            while (decoder && avcodec_receive_frame(decoder, frame) == 0)
                ++out.decodedPictures;
        };
        while (av_read_frame(format, packet) >= 0) {
            if (packet->stream_index == videoIndex) {
                ++out.videoPackets;
                if (packet->flags & AV_PKT_FLAG_KEY)
                    ++out.keyPackets;
                if (decoder && avcodec_send_packet(decoder, packet) == 0)
                    drain();
            } else if (packet->stream_index == audioIndex) {
                ++out.audioPackets;
                out.audioBytes += packet->size;
            }
            av_packet_unref(packet);
        }
        if (decoder) {
            avcodec_send_packet(decoder, nullptr);
            drain();
        }
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&decoder);
    }
    if (format)
        avformat_close_input(&format);
    av_log_set_callback(&av_log_default_callback);
    probe_detail::logTarget() = nullptr;
    return out;
}

// Whether FFmpeg said nothing of after that it did not say of before as well (a repaired file and
// the file as it was cut: a picture cut short is shown, with its complaint, by both).
inline bool noNewComplaints(const AviProbe& after, const AviProbe& before)
{
    for (const std::string& line : after.complaints) {
        if (std::find(before.complaints.begin(), before.complaints.end(), line) == before.complaints.end())
            return false;
    }
    return true;
}

} // namespace pelko::test
