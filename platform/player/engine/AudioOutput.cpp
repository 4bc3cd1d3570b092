// Sound output for the ports. The sink lives on a thread of its own with an event loop (Qt's
// audio backends deliver their buffer notifications there); decode threads post blocks to it and
// never wait for the device. Without an output device the blocks are dropped, and the device is
// looked for again at most every five seconds. A set output file takes the place of the device:
// blocks are appended to it on the calling thread as raw little-endian samples, which is how
// machines without sound hardware check what would have been heard.
#include "platform/player/engine/AudioOutput.h"

#include "PelkoPlayer.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QByteArray>
#include <QIODevice>
#include <QMediaDevices>
#include <QMetaObject>
#include <QObject>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>

namespace pelko::player {
namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kOwnerHold = std::chrono::milliseconds(500);
constexpr auto kDeviceRetry = std::chrono::seconds(5);
// At most one second of sound waits for the device; older samples give way to newer ones.
constexpr qsizetype kMaxPendingBytes = kOutputSampleRate * 2;

// Lives on the output thread; every member is touched there only.
class SinkWorker : public QObject
{
public:
    explicit SinkWorker(const QAudioDevice& device) : m_device(device) {}

    void start()
    {
        QAudioFormat format;
        format.setSampleRate(kOutputSampleRate);
        format.setChannelCount(1);
        format.setSampleFormat(QAudioFormat::Int16);
        m_sink = new QAudioSink(m_device, format, this);
        m_io = m_sink->start();
        m_retry = new QTimer(this);
        m_retry->setInterval(20);
        connect(m_retry, &QTimer::timeout, this, [this] { flush(); });
    }

    void write(const QByteArray& block)
    {
        m_pending += block;
        if (m_pending.size() > kMaxPendingBytes)
            m_pending.remove(0, m_pending.size() - kMaxPendingBytes);
        flush();
    }

private:
    // Writes what the sink takes now; the rest is tried again shortly, and only while some waits.
    void flush()
    {
        if (!m_io) {
            m_pending.clear();
            return;
        }
        const qsizetype room = m_sink->bytesFree();
        const qsizetype n = std::min(room, m_pending.size()) & ~qsizetype(1);
        if (n > 0) {
            const qint64 written = m_io->write(m_pending.constData(), n);
            if (written > 0)
                m_pending.remove(0, qsizetype(written));
        }
        if (m_pending.isEmpty())
            m_retry->stop();
        else if (!m_retry->isActive())
            m_retry->start();
    }

    QAudioDevice m_device;
    QAudioSink* m_sink = nullptr;
    QIODevice* m_io = nullptr;
    QTimer* m_retry = nullptr;
    QByteArray m_pending;
};

struct Output
{
    std::mutex mutex;
    std::string file; // when set, blocks go here instead of the device
    bool ownerSet = false;
    int ownerFamily = 0;
    int ownerPort = 0;
    Clock::time_point ownerLast{};
    QThread* thread = nullptr; // the device's thread, made on first use and kept
    SinkWorker* worker = nullptr;
    Clock::time_point lastDeviceLook{};
    bool lookedForDevice = false;
};

Output& output()
{
    static Output* o = new Output(); // never destroyed: decode threads may outlive static teardown
    return *o;
}

// Takes the output for a port, or says it belongs to another one. Caller holds the mutex.
bool takeOwnership(Output& o, int family, int port, Clock::time_point now)
{
    const bool mine = o.ownerSet && o.ownerFamily == family && o.ownerPort == port;
    if (!mine && o.ownerSet && now - o.ownerLast < kOwnerHold)
        return false;
    o.ownerSet = true;
    o.ownerFamily = family;
    o.ownerPort = port;
    o.ownerLast = now;
    return true;
}

// Starts the device's thread the first time a device is there. Caller holds the mutex.
SinkWorker* deviceWorker(Output& o, Clock::time_point now)
{
    if (o.worker)
        return o.worker;
    if (o.lookedForDevice && now - o.lastDeviceLook < kDeviceRetry)
        return nullptr;
    o.lookedForDevice = true;
    o.lastDeviceLook = now;
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull())
        return nullptr;
    o.thread = new QThread();
    o.thread->setObjectName(QStringLiteral("pelko-sound"));
    o.worker = new SinkWorker(device);
    o.worker->moveToThread(o.thread);
    o.thread->start();
    SinkWorker* worker = o.worker;
    QMetaObject::invokeMethod(
        worker, [worker] { worker->start(); }, Qt::QueuedConnection);
    return worker;
}

void appendToFile(const std::string& path, const int16_t* samples, size_t count)
{
    FILE* f = std::fopen(path.c_str(), "ab");
    if (!f)
        return;
    for (size_t i = 0; i < count; ++i) {
        const uint16_t s = uint16_t(samples[i]);
        const unsigned char bytes[2] = {uint8_t(s & 0xFF), uint8_t(s >> 8)};
        std::fwrite(bytes, 1, 2, f);
    }
    std::fclose(f);
}

} // namespace

void playAudio(int family, int port, const int16_t* samples, size_t count)
{
    if (!samples || count == 0)
        return;
    Output& o = output();
    const auto now = Clock::now();
    std::unique_lock<std::mutex> lock(o.mutex);
    if (!takeOwnership(o, family, port, now))
        return;
    if (!o.file.empty()) {
        // Written under the lock so blocks from one port land in the file in the order played.
        appendToFile(o.file, samples, count);
        return;
    }
    SinkWorker* worker = deviceWorker(o, now);
    lock.unlock();
    if (!worker)
        return;
    const QByteArray block(reinterpret_cast<const char*>(samples), qsizetype(count * sizeof(int16_t)));
    QMetaObject::invokeMethod(
        worker, [worker, block] { worker->write(block); }, Qt::QueuedConnection);
}

void releaseAudio(int family, int port)
{
    Output& o = output();
    std::lock_guard<std::mutex> lock(o.mutex);
    if (o.ownerSet && o.ownerFamily == family && o.ownerPort == port)
        o.ownerSet = false;
}

} // namespace pelko::player

PELKO_PLAYER_API int PelkoPlayer_SetAudioOutputFile(const char* path)
{
    pelko::player::Output& o = pelko::player::output();
    std::lock_guard<std::mutex> lock(o.mutex);
    o.file = path ? path : "";
    o.ownerSet = false;
    return 1;
}

PELKO_PLAYER_API int PelkoPlayer_AudioOutputAvailable(void)
{
    return QMediaDevices::defaultAudioOutput().isNull() ? 0 : 1;
}
