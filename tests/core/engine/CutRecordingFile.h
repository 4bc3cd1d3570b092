#pragma once
// For the tests of what the next start does with a recording whose program was killed: the AVI
// file as the writer leaves it on disk, and an index of recordings that is slow to answer.
#include "core/media/AviWriter.h"
#include "core/stores/RecordingRecords.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace pelko::test {

// A recording as the writer leaves it on disk when the program is killed: its pictures, and the
// header as last brought up to date; cut bytes into a chunk when asked. A note is kept when given.
inline QByteArray cutRecording(const QString& scratch, const std::string& note, int cutInto)
{
    using pelko::media::CAviWriter;
    const QByteArray path = (scratch + QStringLiteral("/writing.avi")).toLocal8Bit();
    // The writer makes its file new: the one an earlier call left goes first.
    QFile::remove(QString::fromLocal8Bit(path));
    CAviWriter* writer = CAviWriter::open(path.constData());
    if (!writer)
        return {};
    writer->setHeaderRefresh({});
    writer->setNote(note);
    for (int n = 0; n < 20; ++n) {
        const bool key = n % 10 == 0;
        // A private frame header (the key header carries the rate and the size in eighths).
        std::vector<uint8_t> frame{0x00, 0x00, 0x01, uint8_t(key ? 0xFC : 0xFD), 0x00, 25, 44, 36};
        if (key)
            frame.insert(frame.end(), {1, 2, 3, 4, 0, 0, 0, 0});
        frame.insert(frame.end(), {0x00, 0x00, 0x00, 0x01, uint8_t(key ? 0x65 : 0x41)});
        frame.resize(frame.size() + 300 + size_t(n), uint8_t(n));
        pelko::media::AviFrameInfo info;
        info.type = pelko::media::kAviFrameVideo;
        info.subType = key ? 0 : 1;
        CAviWriter::writeFrame(writer, frame.data(), int(frame.size()), info);
    }
    QFile file(QString::fromLocal8Bit(path));
    QByteArray bytes;
    if (file.open(QIODevice::ReadOnly))
        bytes = file.readAll();
    CAviWriter::close(writer);
    if (cutInto > 0)
        bytes.chop(300 - cutInto);
    return bytes;
}

// Holds the answers of the recorded-files index to the look for unfinished recordings until it
// is let go (at the latest when it ends), as a slow disk or a busy store would: link() is the link
// to put in place, which then asks then.
class HeldIndex
{
public:
    using Link = std::function<bool(const RecordFileInfo& file)>;

    HeldIndex() = default;
    ~HeldIndex() { letGo(); }
    HeldIndex(const HeldIndex&) = delete;
    HeldIndex& operator=(const HeldIndex&) = delete;

    Link link(Link then = {}) const
    {
        // The state outlives the test: a look may still be on its way out of the link.
        std::shared_ptr<State> state = m_state;
        return [state, then](const RecordFileInfo& file) {
            ++state->asked;
            {
                std::unique_lock<std::mutex> lock(state->mutex);
                state->release.wait_for(lock, std::chrono::seconds(30), [&] { return state->released; });
            }
            return then ? then(file) : true;
        };
    }
    // How often the index was asked.
    int asked() const { return m_state->asked.load(); }
    void letGo()
    {
        {
            std::lock_guard<std::mutex> lock(m_state->mutex);
            m_state->released = true;
        }
        m_state->release.notify_all();
    }

private:
    struct State
    {
        std::mutex mutex;
        std::condition_variable release;
        bool released = false;
        std::atomic<int> asked{0};
    };
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

} // namespace pelko::test
