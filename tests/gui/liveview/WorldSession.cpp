// The logged-in session on the demo world that the live view's tests on the real library share.
#include "tests/gui/liveview/WorldSession.h"

#include "gui/app/GlobalLogic.h"
#include "gui/widgets/CMessageBox.h"
#include "gui/widgets/FancyMessageBox.h"
#include "platform/devsim/DevSim.h"
#include "tests/support/Wait.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QWidget>
#include <map>
#include <memory>
#include <set>

namespace worldsession {

Session& session()
{
    static Session s;
    return s;
}

bool waitUntil(const std::function<bool()>& done, int deadlineMs)
{
    return pelko::test::waitRunningEvents(done, deadlineMs);
}

bool playIn(int window, long device, int channel, int stream)
{
    if (CGlobalLogic::instance()->startPreview(device, channel, window, stream) <= 0)
        return false;
    // The window counts as playing once the library shows the channel there and its first
    // picture is decoded.
    const bool ok = waitUntil(
        [&] {
            long shown = 0;
            int shownChannel = -1, width = 0, height = 0;
            return Pelko_Client_GetWndChannelInfo(window, &shown, &shownChannel) == 1 && shown == device &&
                   shownChannel == channel && Pelko_Client_GetVideoSize(window, &width, &height) == 1 &&
                   width > 0;
        },
        15000);
    if (!ok) {
        long shown = 0;
        int shownChannel = -1, width = 0, height = 0;
        const int info = Pelko_Client_GetWndChannelInfo(window, &shown, &shownChannel);
        const int size = Pelko_Client_GetVideoSize(window, &width, &height);
        qWarning("window %d: channel info %d, device %ld, channel %d; picture %d, %dx%d", window, info, shown,
                 shownChannel, size, width, height);
    }
    return ok;
}

bool closeWindows(int first, int end)
{
    // A stop reads as done in the window at once, while the library may still be opening what the
    // window was asked to show: that open's answer and the stop's own come later, each as a
    // window event. The close waits for every stopped window's closing event, so none of them
    // reaches the pages of whatever runs next. Listened to through the GUI thread's queue, behind
    // the pages' own deliveries of the same event.
    CGlobalLogic* logic = CGlobalLogic::instance();
    std::set<int> unanswered;
    QObject listener;
    QObject::connect(
        logic, &CGlobalLogic::closeVideoRsp, &listener,
        [&unanswered](int window) { unanswered.erase(window); }, Qt::QueuedConnection);
    for (int window = first; window < end; ++window) {
        if (windowState(window) == 1)
            unanswered.insert(window);
        logic->stopPreviewByWnd(window);
    }
    devsim::World& world = devsim::World::instance();
    const bool done = waitUntil(
        [&] {
            for (int window = first; window < end; ++window)
                if (windowState(window) == 1)
                    return false;
            return unanswered.empty() && world.stats(kLobbyInWorld).streams == 0 &&
                   world.stats(kGateInWorld).streams == 0;
        },
        15000);
    if (!done) {
        for (int window = first; window < end; ++window)
            if (windowState(window) == 1)
                qWarning("window %d still plays", window);
        for (int window : unanswered)
            qWarning("window %d: its close was not answered", window);
        qWarning("streams %d %d", world.stats(kLobbyInWorld).streams, world.stats(kGateInWorld).streams);
    }
    return done;
}

int windowState(int window)
{
    long device = 0;
    int channel = 0;
    return Pelko_Client_GetWndChannelInfo(window, &device, &channel);
}

void bindLeftOver(int window)
{
    // One surface a window, as pages have: the library tells windows apart by their surfaces.
    static std::map<int, std::unique_ptr<QWidget>> surfaces;
    std::unique_ptr<QWidget>& surface = surfaces[window];
    if (!surface)
        surface = std::make_unique<QWidget>();
    // Named by its native window, as the cells' render frames are.
    Pelko_Client_CreatePlayWindow(window, PELKO_HWND(surface->winId()), 0);
}

PelkoPlayerView playerView(int window)
{
    PelkoPlayerView view{};
    PelkoPlayer_GetView(PELKO_PLAYER_FAMILY_DUNMO, window, &view);
    return view;
}

uintptr_t drawnInto(int window, long device, int channel)
{
    return playIn(window, device, channel, 1) ? playerView(window).window : ~uintptr_t(0);
}

void setRecordDisk(bool present)
{
    Pelko_RecordSettings settings;
    std::memset(&settings, 0, sizeof settings);
    Pelko_Client_GetRecordSettings(&settings);
    settings.DiskCount = present ? 1 : 0;
    settings.LeaveSpace = 1;
    const QByteArray dir = qgetenv("PELKO_APP_DIR") + "/records";
    QDir().mkpath(QString::fromLocal8Bit(dir));
    std::strncpy(settings.Disks[0], present ? dir.constData() : "", sizeof settings.Disks[0] - 1);
    Pelko_Client_SetRecordSettings(&settings);
}

void storeAllDayPlan(int window, bool enable)
{
    RecordPlanEntry plan;
    CGlobalLogic::initRecordPlanEntry(&plan);
    plan.Wnd = window;
    plan.Enable = enable ? 1 : 0;
    plan.bDaysWeek = 1;
    Pelko_Client_SetRecordPlan(&plan);
}

void clearToast()
{
    FancyMessageBox::instance()->setText(QStringLiteral("-"));
}

void answerNextBox(const QString& button, QString* seen)
{
    CMessageBox::setAnswerHook([button, seen](CMessageBox* box) {
        CMessageBox::setAnswerHook(nullptr);
        *seen = box->textLabel()->text();
        for (QAbstractButton* b : box->textButtons())
            if (b->text() == button)
                b->click();
    });
}

} // namespace worldsession
