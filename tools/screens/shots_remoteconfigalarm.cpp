// Pictures of the device alarm pages in the device configuration window on the demo world's
// recorder "Lobby NVR": its first alarm input, its alarm outputs, its exception handling with the
// network abort's record channels, and the camera masking tab of its first channel.
#include "gui/app/FuncWidgetManager.h"
#include "gui/app/GlobalLogic.h"
#include "gui/app/ModelManager.h"
#include "gui/remoteconfig/CDeviceConfigWidget.h"
#include "gui/remoteconfig/ConfigPages.h"
#include "gui/remoteconfig/alarm/CAlarmInputConfig.h"
#include "gui/remoteconfig/alarm/CAlarmOutputConfig.h"
#include "gui/remoteconfig/alarm/CExceptionHandling.h"
#include "gui/remoteconfig/alarm/CVDBlindDetect.h"
#include "tests/support/ConfigPageHarness.h"
#include "tools/screens/ScreenBook.h"

#include <QComboBox>
#include <QTabWidget>
#include <cstdlib>

namespace {

// The window's page of a panel function in front, its record read.
void showPage(CDeviceConfigWidget* window, int code, CConfigPageBase* page)
{
    window->onReturnMainPanel();
    window->onFunctionSelected(code);
    if (page)
        confighost::ConfigPageHarness::waitLoaded(page, 5000);
}

} // namespace

PELKO_SCREENS(remoteconfigalarm)
{
    const QString sheet = ScreenBook::useProgramSkin();
    setenv("PELKO_WORLD", PELKO_DEMO_WORLD, 1);
    CGlobalLogic* logic = CGlobalLogic::instance();
    if (logic->userLogin(QStringLiteral("admin"), QStringLiteral("plume"), 0, nullptr) != 1) {
        book.addImage("remoteconfig-alarm-login-failed", "The administrator's login failed", QImage());
        CGlobalLogic::releaseInstance();
        return;
    }
    const long lobby = ScreenBook::demoRecorder(QStringLiteral("Site"));
    CModelManager::instance();
    logic->loadDevices();
    ScreenBook::settleUntil(
        [&] {
            Pelko_DeviceInfo info;
            initDeviceInfo(&info);
            return logic->getDeviceInfo(lobby, &info) == 1 && info.LoginHandle > 0;
        },
        5000);

    CDeviceConfigWidget::registerPage();
    auto* window = qobject_cast<CDeviceConfigWidget*>(
        CFuncWidgetManager::instance()->getWidget(FuncWidget_DeviceConfig));
    if (window) {
        window->setStyleSheet(sheet);
        window->resize(1200, 760);
        window->show();
        confighost::ConfigPageHarness().bind(lobby, 0, 5000);
        showPage(window, 24, qobject_cast<CConfigPageBase*>(window->page(24)));
        book.addWidget("remoteconfig-alarm-input",
                       "Alarm Input of Lobby NVR's first channel: its local alarm terminal with the linked "
                       "actions as the device sent them",
                       window);

        auto* video = qobject_cast<CVideoDetectConfig*>(window->page(23));
        if (video) {
            window->onReturnMainPanel();
            window->onFunctionSelected(23);
            video->tabs()->setCurrentWidget(video->blindPage());
            confighost::ConfigPageHarness::waitLoaded(video->blindPage(), 5000);
            book.addWidget("remoteconfig-camera-masking",
                           "Video Detect, Camera Masking tab of Lobby NVR's first channel: on, sensitivity "
                           "Middle, recording the channel",
                           window);
        }

        confighost::ConfigPageHarness().bind(lobby, -1, 5000);
        showPage(window, 25, qobject_cast<CConfigPageBase*>(window->page(25)));
        book.addWidget("remoteconfig-alarm-output",
                       "Alarm Output of the whole Lobby NVR: its two outputs in automatic mode", window);

        auto* exception = qobject_cast<CExceptionHandling*>(window->page(22));
        showPage(window, 22, exception);
        if (exception) {
            auto* events = exception->findChild<QComboBox*>("comboBoxExceptionHandlingEvent");
            events->setCurrentIndex(events->findText(QStringLiteral("Storage Space Lack Alarm")));
            book.addWidget(
                "remoteconfig-exception",
                "Abnormality of the whole Lobby NVR: low storage space below 10% sounds the buzzer", window);
            events->setCurrentIndex(events->findText(QStringLiteral("Network Abort")));
            book.addWidget("remoteconfig-exception-network-abort",
                           "Abnormality of the whole Lobby NVR: a network abort records on every channel",
                           window);
        }
        window->onReturnMainPanel();
    }
    CFuncWidgetManager::releaseInstance();
    CModelManager::releaseInstance();
    CGlobalLogic::releaseInstance();
}
