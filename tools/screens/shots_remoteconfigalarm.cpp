// Pictures of the device alarm pages in the device configuration window on the demo world's
// recorder "Lobby NVR": its first alarm input, its alarm outputs, its exception handling with the
// network abort's record channels, and the camera masking, motion detection (with its region
// over a captured picture) and video loss tabs of its first channel.
#include "gui/app/FuncWidgetManager.h"
#include "gui/app/GlobalLogic.h"
#include "gui/app/ModelManager.h"
#include "gui/remoteconfig/CDeviceConfigWidget.h"
#include "gui/remoteconfig/ConfigPages.h"
#include "gui/remoteconfig/alarm/CAlarmInputConfig.h"
#include "gui/remoteconfig/alarm/CAlarmOutputConfig.h"
#include "gui/remoteconfig/alarm/CAreaSelect.h"
#include "gui/remoteconfig/alarm/CExceptionHandling.h"
#include "gui/remoteconfig/alarm/CVDBlindDetect.h"
#include "gui/remoteconfig/alarm/CVideoDetectConfig.h"
#include "tests/support/ConfigPageHarness.h"
#include "tools/screens/ConfigWindowShots.h"
#include "tools/screens/ScreenBook.h"

#include <QComboBox>
#include <QTabWidget>
#include <cstdlib>

namespace {

// The window's page of a panel function in front, its record read.
void showPage(CDeviceConfigWidget* window, int code, CConfigPageBase* page)
{
    // Going back to the panel first gives every page the same starting point, whatever page the
    // picture before left in front.
    window->onReturnMainPanel();
    window->onFunctionSelected(code);
    // The callers pass the result of a cast, which is null when the window holds no page of that
    // type under the code. The window has switched by then, so only the wait is skipped. The
    // result of the wait is not looked at either, so a page that runs into the 5000 limit is still
    // pictured as it stands.
    if (page)
        confighost::ConfigPageHarness::waitLoaded(page, 5000);
}

} // namespace

// The pictures run in two groups by binding: the pages of channel 0 first (24, then the tabs of
// 23), then the pages of the whole recorder (25 and 22) after a second bind. A new picture belongs
// in the group whose binding its page needs, because a page loads its record for the device and
// channel bound at that moment.
PELKO_SCREENS(remoteconfigalarm)
{
    ConfigWindowShots shots(book, QStringLiteral("remoteconfig-alarm"), QSize(1200, 760));
    // Without a login there is no recorder to read from, so the area ends here and adds no
    // pictures of its own.
    if (!shots.loggedIn())
        return;
    const long lobby = shots.device();
    CDeviceConfigWidget* window = shots.window();
    CGlobalLogic* logic = CGlobalLogic::instance();
    if (window) {
        // The harness is a temporary that is gone at the end of this statement, while the pages
        // opened below still rely on the binding. Channel 0 is the first channel; -1 further down
        // stands for the whole recorder.
        confighost::ConfigPageHarness().bind(lobby, 0, 5000);
        showPage(window, 24, qobject_cast<CConfigPageBase*>(window->page(24)));
        book.addWidget("remoteconfig-alarm-input",
                       "Alarm Input of Lobby NVR's first channel: its local alarm terminal with the linked "
                       "actions as the device sent them",
                       window);

        // A page of another type gives null, and then the three tabs are skipped while the alarm
        // output and exception pictures are still taken.
        auto* video = qobject_cast<CVideoDetectConfig*>(window->page(23));
        if (video) {
            // The function is opened by hand instead of through showPage, because the waiting has
            // to be done for each tab page and not for the page that holds the tabs.
            window->onReturnMainPanel();
            window->onFunctionSelected(23);
        }
        if (video && video->blindPage()) {
            // The tab is brought to the front before the wait, so it is this tab's record that is
            // waited for and this tab that the window's picture shows. The motion and video loss
            // tabs below follow the same order.
            video->tabs()->setCurrentWidget(video->blindPage());
            confighost::ConfigPageHarness::waitLoaded(video->blindPage(), 5000);
            book.addWidget("remoteconfig-camera-masking",
                           "Video Detect, Camera Masking tab of Lobby NVR's first channel: on, sensitivity "
                           "Middle, recording the channel",
                           window);
        }
        if (video && video->motionPage()) {
            CVDMotionDetect* motion = video->motionPage();
            video->tabs()->setCurrentWidget(motion);
            confighost::ConfigPageHarness::waitLoaded(motion, 5000);
            book.addWidget("remoteconfig-motion-detect",
                           "Video Detect, Motion Detect tab of Lobby NVR's first channel: on, sensitivity "
                           "Middle, a grid of 18 x 22 cells, recording the channel",
                           window);

            // The region dialog over a picture the recorder took of the channel.
            QString picture;
            QObject::connect(logic, &CGlobalLogic::capturePictureByDeviceConfig, window,
                             [&picture](long, int, int, QString path) { picture = path; });
            // The path of the picture comes back through the signal connected above, so the
            // connection has to stand before the capture is asked for; otherwise an early answer
            // would be missed and the wait below would run to its limit.
            logic->captureByChannel(lobby, 0, 0);
            // The capture is finished once the path is no longer empty. After 10000 without an
            // answer the code goes on all the same, and the dialog is given an empty path.
            ScreenBook::settleUntil([&] { return !picture.isEmpty(); }, 10000);
            CAreaSelect* area = motion->areaDialog();
            area->setPicture(picture);
            area->show();
            book.addWidget("remoteconfig-motion-region",
                           "Motion Detect region dialog over a picture of Lobby NVR's first channel: the "
                           "lower two thirds of the 18 x 22 grid watched",
                           area);
            // The dialog belongs to the motion page, so it is hidden and not deleted. Left open,
            // it would stay on the screen during the pictures that follow.
            area->hide();
        }
        if (video && video->videoLossPage()) {
            video->tabs()->setCurrentWidget(video->videoLossPage());
            confighost::ConfigPageHarness::waitLoaded(video->videoLossPage(), 5000);
            book.addWidget("remoteconfig-video-loss",
                           "Video Detect, Video Loss tab of Lobby NVR's first channel: on, recording the "
                           "channel, buzzer and message on",
                           window);
        }

        // The rest concerns the recorder as a whole, so the binding moves from channel 0 to -1
        // before page 25 is opened and asks for its record.
        confighost::ConfigPageHarness().bind(lobby, -1, 5000);
        showPage(window, 25, qobject_cast<CConfigPageBase*>(window->page(25)));
        book.addWidget("remoteconfig-alarm-output",
                       "Alarm Output of the whole Lobby NVR: its two outputs in automatic mode", window);

        auto* exception = qobject_cast<CExceptionHandling*>(window->page(22));
        showPage(window, 22, exception);
        if (exception) {
            // The box is looked up by its object name, so a new name in the page's form has to be
            // carried over here.
            auto* events = exception->findChild<QComboBox*>("comboBoxExceptionHandlingEvent");
            // The event is chosen by its visible text. findText gives -1 for a text that is not in
            // the list, which would clear the selection, so these literals must match the entries
            // exactly, in the language the page shows.
            events->setCurrentIndex(events->findText(QStringLiteral("Storage Space Lack Alarm")));
            book.addWidget(
                "remoteconfig-exception",
                "Abnormality of the whole Lobby NVR: low storage space below 10% sounds the buzzer", window);
            // Changing the event needs no second wait: the page is already loaded, and both
            // pictures come from that one load.
            events->setCurrentIndex(events->findText(QStringLiteral("Network Abort")));
            book.addWidget("remoteconfig-exception-network-abort",
                           "Abnormality of the whole Lobby NVR: a network abort records on every channel",
                           window);
        }
        window->onReturnMainPanel();
    }
}
