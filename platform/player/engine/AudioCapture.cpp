// Audio capture for two-way talk. Blocks come from the default audio input through Qt Multimedia
// (QAudioSource), read on the capture thread. Without an input device, or one that cannot record
// the asked format, the capture is refused. A capture file, when one is set, replaces the
// microphone: its bytes are delivered block by block at the real rate, from the start again at
// its end, so talk can run end to end on machines without sound hardware.
#include "PelkoPlayer.h"
#include "platform/threadend/QThreadEnd.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSource>
#include <QByteArray>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QIODevice>
#include <QMediaDevices>
#include <QThread>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

struct Capture
{
    std::mutex mutex;
    std::condition_variable wake;
    QThread* thread = nullptr;
    pelko::QThreadEnd threadEnd; // taken before a waited-for thread is deleted
    bool running = false;
    std::string file; // the capture file; empty: the microphone
};

Capture& capture()
{
    static Capture* c = new Capture(); // never destroyed: see the port table
    return *c;
}

using Clock = std::chrono::steady_clock;

// Waits until due or until the capture is stopped; false when stopped.
bool waitRunning(Capture& c, Clock::time_point due)
{
    std::unique_lock<std::mutex> lock(c.mutex);
    return !c.wake.wait_until(lock, due, [&] { return !c.running; });
}

QAudioFormat formatFor(int bits, int sampleRate)
{
    QAudioFormat format;
    format.setSampleRate(sampleRate);
    format.setChannelCount(1);
    format.setSampleFormat(bits == 8 ? QAudioFormat::UInt8 : QAudioFormat::Int16);
    return format;
}

} // namespace

PELKO_PLAYER_API int PelkoPlayer_SetAudioCaptureFile(const char* path)
{
    Capture& c = capture();
    std::lock_guard<std::mutex> lock(c.mutex);
    c.file = path ? path : "";
    return 1;
}

PELKO_PLAYER_API int PelkoPlayer_AudioInputAvailable(void)
{
    return QMediaDevices::defaultAudioInput().isNull() ? 0 : 1;
}

PELKO_PLAYER_API int PelkoPlayer_StartAudioCapture(PelkoPlayerAudioCaptureCallback callback, int bits,
                                                   int sampleRate, int blockBytes, void* user)
{
    if (!callback || (bits != 8 && bits != 16) || sampleRate < 4000 || sampleRate > 48000 ||
        blockBytes <= 0 || blockBytes > 65536)
        return 0;
    Capture& c = capture();
    std::lock_guard<std::mutex> lock(c.mutex);
    if (c.running || c.thread)
        return 0;
    const auto period = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(double(blockBytes) / (double(sampleRate) * bits / 8)));
    const size_t block = size_t(blockBytes);

    QThread* thread = nullptr;
    if (!c.file.empty()) {
        QFile file(QString::fromStdString(c.file));
        if (!file.open(QIODevice::ReadOnly))
            return 0;
        const QByteArray data = file.readAll();
        if (data.isEmpty())
            return 0;
        thread = QThread::create([&c, callback, user, block, period, data] {
            std::vector<uint8_t> out(block);
            size_t offset = 0;
            auto due = Clock::now();
            while (true) {
                due += period;
                if (!waitRunning(c, due))
                    break;
                for (size_t n = 0; n < block; ++n) {
                    out[n] = uint8_t(data[int(offset)]);
                    offset = (offset + 1) % size_t(data.size());
                }
                callback(out.data(), uint32_t(out.size()), user);
            }
        });
    } else {
        const QAudioDevice device = QMediaDevices::defaultAudioInput();
        const QAudioFormat format = formatFor(bits, sampleRate);
        if (device.isNull() || !device.isFormatSupported(format))
            return 0;
        thread = QThread::create([&c, callback, user, block, device, format] {
            QAudioSource source(device, format);
            QIODevice* input = source.start();
            QByteArray pending;
            QEventLoop loop;
            while (input && waitRunning(c, Clock::now() + std::chrono::milliseconds(10))) {
                loop.processEvents(QEventLoop::AllEvents);
                pending += input->readAll();
                while (size_t(pending.size()) >= block) {
                    callback(reinterpret_cast<const uint8_t*>(pending.constData()), uint32_t(block), user);
                    pending.remove(0, qsizetype(block));
                }
            }
            source.stop();
        });
    }
    c.running = true;
    c.thread = thread;
    c.threadEnd.watch(thread);
    thread->start();
    return 1;
}

PELKO_PLAYER_API int PelkoPlayer_StopAudioCapture(void)
{
    Capture& c = capture();
    QThread* thread = nullptr;
    {
        std::lock_guard<std::mutex> lock(c.mutex);
        if (!c.running)
            return 0;
        c.running = false;
        thread = c.thread;
        c.thread = nullptr;
    }
    c.wake.notify_all();
    if (QThread::currentThread() == thread) {
        // Stopped from its own callback: the thread ends by itself and deletes itself.
        QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
        return 1;
    }
    thread->wait();
    c.threadEnd.take();
    delete thread;
    return 1;
}
