/*
 * Turns what a CGlobalLogic gives out into lists that a test can compare. The constructor connects
 * its signals to lambdas that append text to one list, and installs hooks and a sound player that
 * fill others. A test then feeds events on a short-lived thread; the signals raised there are
 * queued to the recorder's thread and become lines only when its event loop runs, which take()
 * sees to. Log records and toasts are stored directly on the thread that calls the hook, so they
 * share a mutex.
 */
#pragma once
// Records the facade's signals as short lines ("showVideoRsp 70 33554437") in arrival order, and
// the log records and toasts it hands out, so tests compare what a script of events produced.
#include "gui_app_fixture.h"

#include <QObject>
#include <QStringList>
#include <mutex>
#include <thread>
#include <vector>

namespace guitest {

// The hooks and the sound player refer to this object, so it must outlive their use by the facade.
// The fixtures therefore release the facade first and reset the recorder after it.
class EventRecorder : public QObject
{
public:
    // The facade must exist already, and signals it raised earlier are not recorded. A signal
    // raised on the recorder's own thread is written at once, while one from another thread waits
    // for the event loop, so a direct line can come before a queued one that was raised earlier.
    explicit EventRecorder(CGlobalLogic* logic) : m_logic(logic)
    {
        // The signal lambdas below capture this helper and the next by value, because they run
        // long after the constructor's locals are gone.
        auto line = [this](QString text) { m_lines << text; };
        // Makes strings of the numbers, since the form of arg() that takes several values at once
        // accepts only strings. That form fills the markers in one pass, so a "%1" inside a path
        // or file name is not replaced by a later value.
        auto n = [](auto v) { return QString::number(v); };
        // Passing this as the context makes Qt run the lambda on the recorder's thread and drop
        // the connection when the recorder is destroyed.
        connect(logic, &CGlobalLogic::updateDeviceStatus, this,
                [=](long d, int s) { line(QStringLiteral("updateDeviceStatus %1 %2").arg(n(d), n(s))); });
        connect(logic, &CGlobalLogic::updateDeviceInfo, this,
                [=](Pelko_DeviceInfo d) { line(QStringLiteral("updateDeviceInfo %1").arg(d.ID)); });
        connect(logic, &CGlobalLogic::deviceConnected, this,
                [=](long d) { line(QStringLiteral("deviceConnected %1").arg(d)); });
        connect(logic, &CGlobalLogic::deviceDisconected, this,
                [=](long d) { line(QStringLiteral("deviceDisconected %1").arg(d)); });
        connect(logic, &CGlobalLogic::updateDeviceDisconnectStatus, this, [=](long d, int s) {
            line(QStringLiteral("updateDeviceDisconnectStatus %1 %2").arg(n(d), n(s)));
        });
        connect(logic, &CGlobalLogic::updateRealPlayStatus, this, [=](long d, int c, int s) {
            line(QStringLiteral("updateRealPlayStatus %1 %2 %3").arg(n(d), n(c), n(s)));
        });
        connect(logic, &CGlobalLogic::realPlayStarted, this, [=](long d, int c, int s) {
            line(QStringLiteral("realPlayStarted %1 %2 %3").arg(n(d), n(c), n(s)));
        });
        connect(logic, &CGlobalLogic::realPlayStoped, this,
                [=](long d, int c) { line(QStringLiteral("realPlayStoped %1 %2").arg(n(d), n(c))); });
        connect(logic, &CGlobalLogic::closeVideoByDeviceDisConnect, this, [=](long d, int c, int w, int s) {
            line(QStringLiteral("closeVideoByDeviceDisConnect %1 %2 %3 %4").arg(n(d), n(c), n(w), n(s)));
        });
        connect(logic, &CGlobalLogic::showVideoRsp, this, [=](int w, long tag) {
            // The tag is written in hex, padded with zeros to eight digits: window 70 with tag
            // 33554437 gives "showVideoRsp 70 0x02000005".
            line(QStringLiteral("showVideoRsp %1 0x%2").arg(w).arg(tag, 8, 16, QLatin1Char('0')));
        });
        connect(logic, &CGlobalLogic::closeVideoRsp, this,
                [=](int w) { line(QStringLiteral("closeVideoRsp %1").arg(w)); });
        connect(logic, &CGlobalLogic::showFishEyeEnable, this, [=](int w, long d, int c) {
            line(QStringLiteral("showFishEyeEnable %1 %2 %3").arg(n(w), n(d), n(c)));
        });
        connect(logic, &CGlobalLogic::capturePicture, this, [=](long d, int c, int w, QString p) {
            line(QStringLiteral("capturePicture %1 %2 %3 %4").arg(n(d), n(c), n(w), p));
        });
        connect(logic, &CGlobalLogic::capturePictureByDeviceConfig, this,
                [=](long d, int c, int w, QString p) {
                    line(QStringLiteral("capturePictureByDeviceConfig %1 %2 %3 %4").arg(n(d), n(c), n(w), p));
                });
        connect(logic, &CGlobalLogic::recordSearched, this, [=](long d, long c, Pelko_RecordInfo r, int res) {
            // The signal's device and the DeviceID inside the record are both written, so a test
            // sees whether they agree.
            line(QStringLiteral("recordSearched %1 %2 %3 %4 %5")
                     .arg(n(d), n(c), n(r.DeviceID), QString::fromLatin1(r.FileName), n(res)));
        });
        connect(logic, &CGlobalLogic::playbackStoped, this, [=](bool s, long d, int c, int v) {
            // The flag is written as 1 or 0, like the other booleans here.
            line(QStringLiteral("playbackStoped %1 %2 %3 %4").arg(n(int(s)), n(d), n(c), n(v)));
        });
        connect(logic, &CGlobalLogic::emitChangedPausedStyle, this,
                [=](bool on) { line(QStringLiteral("emitChangedPausedStyle %1").arg(int(on))); });
        connect(logic, &CGlobalLogic::playbackFastedSpeed, this,
                [=](int s) { line(QStringLiteral("playbackFastedSpeed %1").arg(s)); });
        connect(logic, &CGlobalLogic::playbackSlowedSpeed, this,
                [=](int s) { line(QStringLiteral("playbackSlowedSpeed %1").arg(s)); });
        connect(logic, &CGlobalLogic::playbackTimePos, this, [=](long w, long p, long t) {
            line(QStringLiteral("playbackTimePos %1 %2 %3").arg(n(w), n(p), n(t)));
        });
        connect(logic, &CGlobalLogic::tourChangeWindowMode, this,
                [=](int c) { line(QStringLiteral("tourChangeWindowMode %1").arg(c)); });
        connect(logic, &CGlobalLogic::outputModeConfigChanged, this, [=](long d, int c) {
            line(QStringLiteral("outputModeConfigChanged %1 %2").arg(n(d), n(c)));
        });
        connect(logic, &CGlobalLogic::deviceConfigSaved, this, [=](long d, int c, int t, int r) {
            line(QStringLiteral("deviceConfigSaved %1 %2 %3 %4").arg(n(d), n(c), n(t), n(r)));
        });
        connect(logic, &CGlobalLogic::alarmInfo, this, [=](Pelko_LogInfo a) {
            // The order is that of the line and not of a log record: the alarm's kind comes first
            // and its LogType last.
            line(QStringLiteral("alarmInfo %1 %2 %3 %4 %5")
                     .arg(n(a.SubLogType), n(a.DeviceID), n(a.ChannelID), n(a.Status), n(a.LogType)));
        });
        connect(logic, &CGlobalLogic::updateDownloadFilesPos, this,
                [=](long d, int a, int b, QString t1, QString t2, long c) {
                    line(QStringLiteral("updateDownloadFilesPos %1 %2 %3 %4 %5 %6")
                             .arg(n(d), n(a), n(b), t1, t2, n(c)));
                });
        connect(logic, &CGlobalLogic::downloadByTimePosChanged, this,
                [=](long d, int a, int b, QString t1, QString t2, long c) {
                    line(QStringLiteral("downloadByTimePosChanged %1 %2 %3 %4 %5 %6")
                             .arg(n(d), n(a), n(b), t1, t2, n(c)));
                });
        connect(logic, &CGlobalLogic::updateDownloadFileState, this, [=](long d, int a, QString t, int b) {
            line(QStringLiteral("updateDownloadFileState %1 %2 %3 %4").arg(n(d), n(a), t, n(b)));
        });
        connect(logic, &CGlobalLogic::downloadByTimeState, this, [=](long d, int a, QString t, int b) {
            line(QStringLiteral("downloadByTimeState %1 %2 %3 %4").arg(n(d), n(a), t, n(b)));
        });
        connect(logic, &CGlobalLogic::updateDeviceUpgradeProgress, this,
                [=](long d, long p3, int a, int b, int c, int e) {
                    line(QStringLiteral("updateDeviceUpgradeProgress %1 %2 %3 %4 %5 %6")
                             .arg(n(d), n(p3), n(a), n(b), n(c), n(e)));
                });
        // Takes the same six values as the signal above; only the name at the start of the line
        // tells the two apart.
        connect(logic, &CGlobalLogic::updateDeviceBatchUpgradeProgress, this,
                [=](long d, long p3, int a, int b, int c, int e) {
                    line(QStringLiteral("updateDeviceBatchUpgradeProgress %1 %2 %3 %4 %5 %6")
                             .arg(n(d), n(p3), n(a), n(b), n(c), n(e)));
                });
        connect(logic, &CGlobalLogic::notifyRebootResult, this,
                [=](long d, int r) { line(QStringLiteral("notifyRebootResult %1 %2").arg(n(d), n(r))); });
        connect(logic, &CGlobalLogic::deviceLogInfoSearch, this, [=](Pelko_LogInfo e, int c) {
            line(QStringLiteral("deviceLogInfoSearch %1 %2").arg(QString::fromLatin1(e.Info), n(c)));
        });
        connect(logic, &CGlobalLogic::resolutionChanged, this, [=](int w, int a, int b) {
            line(QStringLiteral("resolutionChanged %1 %2 %3").arg(n(w), n(a), n(b)));
        });
        connect(logic, &CGlobalLogic::updateRecordStatus, this, [=](long d, int c, int w, bool on) {
            line(QStringLiteral("updateRecordStatus %1 %2 %3 %4").arg(n(d), n(c), n(w), n(int(on))));
        });

        CGlobalLogic::Hooks hooks;
        hooks.addLog = [this](const Pelko_LogInfo& record) {
            // The hook runs on whichever thread calls it, such as the one made by feed(), while
            // the test's thread may be reading the list.
            std::lock_guard<std::mutex> lock(m_mutex);
            m_logs.push_back(record);
            return 1;
        };
        hooks.postMessage = [this](const QString& text) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_toasts << text;
        };
        // A fixed folder, so that expected sound paths do not depend on the machine.
        hooks.soundDir = [] { return QStringLiteral("/sounds/en_us"); };
        logic->setHooks(hooks);
        // The player is set for the whole class and not for this facade, so the recorder made last
        // receives the sounds.
        CSoundPlayer::setPlayer(&m_sounds);
    }

    // Feeds one event from a thread of its own, as the library does, and returns once it was handled there.
    void feed(int kind, int code, long dev, int p1, int p2, void* d1 = nullptr, void* d2 = nullptr,
              int p3 = 0)
    {
        // The join means the handler has finished on return, so d1 and d2 need to stay valid only
        // for this call, unless the handler keeps them. The signals it raised may still be queued.
        // No event loop runs during the join, so a handler that waited for this thread to answer
        // would hang.
        std::thread([=] {
            CGlobalLogic::onLibraryEvent(kind, code, dev, p1, p2, d1, d2, p3, m_logic);
        }).join();
    }

    void feedPosition(int window, int position, int64_t time)
    {
        // Uses a thread of its own for the same reason as feed(), but enters through the separate
        // callback for play positions.
        std::thread([=] { CGlobalLogic::onPlayPosition(window, position, time, m_logic); }).join();
    }

    // Lets the queued signals arrive.
    void settle()
    {
        // Slots run by the first pass may post further events, and the second gives those their
        // turn. Neither waits for work another thread has yet to finish; for that a test polls
        // lines() with waitFor().
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }

    // Empties the list as it returns it, so each call gives only the lines since the one before.
    // No lock is needed, as the lines are written and read on the recorder's thread.
    QStringList take()
    {
        settle();
        QStringList lines = m_lines;
        m_lines.clear();
        return lines;
    }
    std::vector<Pelko_LogInfo> takeLogs()
    {
        // Does not run the event loop first: records logged inside feed() are already here, but
        // one logged by a queued step appears only after settle(). The swap empties the list under
        // the same lock, so no record is lost or returned twice.
        std::lock_guard<std::mutex> lock(m_mutex);
        std::vector<Pelko_LogInfo> logs;
        logs.swap(m_logs);
        return logs;
    }
    QStringList takeToasts()
    {
        // Must come before the lock. A queued step may post a toast on this very thread, and the
        // hook would then wait forever for a mutex the thread already holds.
        settle();
        std::lock_guard<std::mutex> lock(m_mutex);
        QStringList toasts = m_toasts;
        m_toasts.clear();
        return toasts;
    }
    // The sounds pile up over the recorder's life, since there is no taking call for them; the
    // player has a lock of its own.
    RecordingSoundPlayer& sounds() { return m_sounds; }
    // Neither runs the event loop nor clears, so it can be polled as a wait condition without
    // using up lines that a later take() should return.
    const QStringList& lines() const { return m_lines; }

private:
    // Not owned: the fixtures end the facade through its own releaseInstance().
    CGlobalLogic* m_logic;
    QStringList m_lines;
    // Guards the log records and toasts, but not the lines.
    std::mutex m_mutex;
    std::vector<Pelko_LogInfo> m_logs;
    QStringList m_toasts;
    RecordingSoundPlayer m_sounds;
};

} // namespace guitest
