/*
 * Brings up a logged-in session with a device and shows the configuration window in it, so that
 * pictures can be taken until the object goes. Each stage builds on the one before: login, device,
 * models, then the window from the page factory. m_loggedIn tells the destructor whether there is
 * a session to end.
 */
#include "tools/screens/ConfigWindowShots.h"

#include "gui/app/FuncWidgetManager.h"
#include "gui/app/GlobalLogic.h"
#include "gui/app/ModelManager.h"
#include "gui/remoteconfig/CDeviceConfigWidget.h"
#include "tools/screens/ScreenBook.h"

#include <cstdlib>

ConfigWindowShots::ConfigWindowShots(ScreenBook& book, const QString& area, QSize size,
                                     const std::function<long()>& device)
{
    m_sheet = ScreenBook::useProgramSkin();
    setenv("PELKO_WORLD", PELKO_DEMO_WORLD, 1);
    CGlobalLogic* logic = CGlobalLogic::instance();
    if (logic->userLogin(QStringLiteral("admin"), QStringLiteral("plume"), 0, nullptr) != 1) {
        // The null image makes the book count a failure. The facade is released here because the
        // destructor skips a session that never logged in.
        book.addImage(area + QStringLiteral("-login-failed"), "The administrator's login failed", QImage());
        CGlobalLogic::releaseInstance();
        return;
    }
    m_loggedIn = true;
    m_device = device ? device() : ScreenBook::demoRecorder(QStringLiteral("Site"));
    // The window's tree shows the shared models, filled from the library as at a login.
    CModelManager::instance();
    logic->loadDevices();
    // A device still offline after five seconds does not stop the window from being made.
    ScreenBook::settleUntil(
        [&] {
            Pelko_DeviceInfo info;
            initDeviceInfo(&info);
            return logic->getDeviceInfo(m_device, &info) == 1 && info.LoginHandle > 0;
        },
        5000);

    CDeviceConfigWidget::registerPage();
    m_window = qobject_cast<CDeviceConfigWidget*>(
        CFuncWidgetManager::instance()->getWidget(FuncWidget_DeviceConfig));
    if (m_window) {
        m_window->setStyleSheet(m_sheet);
        m_window->resize(size);
        m_window->show();
    }
}

ConfigWindowShots::~ConfigWindowShots()
{
    if (!m_loggedIn)
        return;
    CFuncWidgetManager::releaseInstance();
    CModelManager::releaseInstance();
    CGlobalLogic::releaseInstance();
}
