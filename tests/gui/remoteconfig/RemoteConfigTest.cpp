/*
 * Gives tests a hold on the live device configuration window from two sides. One side binds a
 * channel or opens a page and runs the event loop until the matching updateConfig signal arrives
 * or the deadline passes. The other hands made-up read and save events to CGlobalLogic. All of it
 * works on the window that window() fetches from the page factory, so its state carries over
 * between calls until dropWindow() deletes it.
 */
#include "tests/gui/remoteconfig/RemoteConfigTest.h"

#include "PelkoClient.h"
#include "gui/app/FuncWidgetManager.h"
#include "gui/app/GlobalLogic.h"
#include "gui/remoteconfig/CConfigPageBase.h"
#include "gui/remoteconfig/CDeviceConfigPanel.h"
#include "gui/remoteconfig/CDeviceConfigWidget.h"
#include "gui/widgets/CButtonPanel.h"
#include "gui/widgets/FancyMessageBox.h"
#include "tests/support/GuiTestTools.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QSignalSpy>

namespace rctest {

namespace {

// Reaches QObject::receivers (protected) through a member pointer, so the window is called as
// what it is: casting it to a class it is not would be undefined.
struct ReceiversAccess : QObject
{
    // Naming the protected member through the derived class satisfies the access rules, while the
    // pointer's type stays a member of QObject, so it can be called on the window directly.
    static constexpr int (QObject::*pointer)(const char*) const = &ReceiversAccess::receivers;
};

} // namespace

CDeviceConfigWidget* window()
{
    CDeviceConfigWidget::registerPage();
    auto* w = qobject_cast<CDeviceConfigWidget*>(
        CFuncWidgetManager::instance()->getWidget(FuncWidget_DeviceConfig));
    if (w && !w->isVisible()) {
        w->resize(1000, 700);
        w->show();
    }
    return w;
}

void dropWindow()
{
    delete CFuncWidgetManager::instance()->existingWidget(FuncWidget_DeviceConfig);
}

CountingPage::CountingPage(QWidget* parent, int type, int length) : CConfigPageBase(parent)
{
    char* record = nullptr;
    setConfigType(type, &record, length);
}

void CountingPage::onUpdateConfig(int nType, long lDeviceID, int nChannel, char* pConfig)
{
    // The page's own type alone is counted, but every call goes on to the base class, so counting
    // does not change how the page behaves.
    if (nType == configType())
        ++updates;
    CConfigPageBase::onUpdateConfig(nType, lDeviceID, nChannel, pConfig);
}

void CountingPage::onNotifyUpdateResult(int nType, int nResult)
{
    if (nType == configType())
        updateResults << nResult;
    CConfigPageBase::onNotifyUpdateResult(nType, nResult);
}

void CountingPage::onNotifySavedResult(int nType, int nResult)
{
    if (nType == configType())
        savedResults << nResult;
    CConfigPageBase::onNotifySavedResult(nType, nResult);
}

int windowReceivers(const char* signal)
{
    const QObject* w = window();
    return (w->*ReceiversAccess::pointer)(signal);
}

void feedRead(long device, int channel, int type, const char* buffer, int length, int result)
{
    // The length travels in the second pointer argument, cast to pointer size, and the result in
    // the integer after it.
    CGlobalLogic::onLibraryEvent(PELKO_EVENT_KIND_CONFIG, PELKO_EVENT_CONFIG_READ, device, channel, type,
                                 const_cast<char*>(buffer), reinterpret_cast<void*>(intptr_t(length)), result,
                                 CGlobalLogic::instance());
    QCoreApplication::processEvents();
}

void feedSaved(long device, int channel, int type, int result)
{
    // A save's result takes the place where a read passes its buffer, so the integer that carries
    // a read's result stays 0 here.
    CGlobalLogic::onLibraryEvent(PELKO_EVENT_KIND_CONFIG, PELKO_EVENT_CONFIG_SAVED, device, channel, type,
                                 reinterpret_cast<void*>(intptr_t(result)), nullptr, 0,
                                 CGlobalLogic::instance());
    QCoreApplication::processEvents();
}

QString toast()
{
    FancyMessageBox* box = FancyMessageBox::instanceIfCreated();
    return box ? box->text() : QString();
}

void clearToast()
{
    if (FancyMessageBox* box = FancyMessageBox::instanceIfCreated())
        box->setText(QString());
}

int enabledGroups(CDeviceConfigWidget* window)
{
    int n = 0;
    // isEnabledTo leaves the panel's own state out: with the panel disabled and its groups
    // untouched this counts 3, where isEnabled would count 0.
    for (int group :
         {CDeviceConfigPanel::GroupGeneral, CDeviceConfigPanel::GroupAlarm, CDeviceConfigPanel::GroupStorage})
        n += window->panel()->group(group)->isEnabledTo(window->panel()) ? 1 : 0;
    return n;
}

QStringList shownButtons(CDeviceConfigWidget* window)
{
    QStringList texts;
    const int codes[] = {29, 17, 18, 20, 33, 19, 32, 31, 30, 22, 23, 24, 25, 26, 27, 28};
    for (int code : codes) {
        for (int group : {CDeviceConfigPanel::GroupGeneral, CDeviceConfigPanel::GroupAlarm,
                          CDeviceConfigPanel::GroupStorage}) {
            // isHidden tests the button's own state, so a button still counts while its parent is
            // not on screen. A line break in the text goes without a space: "A\nB" is listed as
            // "AB".
            QAbstractButton* button = window->panel()->group(group)->button(code);
            if (button && !button->isHidden())
                texts << button->text().remove('\n');
        }
    }
    return texts;
}

bool bindAndWait(CDeviceConfigWidget* w, long device, int channel, int deadlineMs)
{
    // The spy stands before the emit, since an answer given during the emit would otherwise be
    // missed.
    QSignalSpy abilities(w, &CDeviceConfigWidget::updateConfig);
    emit w->bindDeviceChannel(device, channel);
    return pelko::test::waitRunningEvents(
        [&] {
            // Updates of other types or of an earlier binding do not end the wait; type 0 with
            // this device and channel does.
            for (const QVariantList& args : abilities) {
                if (args.at(0).toInt() == 0 && args.at(1).toLongLong() == device &&
                    args.at(2).toInt() == channel)
                    return true;
            }
            return false;
        },
        deadlineMs);
}

bool openAndWait(CDeviceConfigWidget* w, int code, int deadlineMs)
{
    w->onReturnMainPanel();
    auto* page = qobject_cast<CConfigPageBase*>(w->page(code));
    QSignalSpy updates(w, &CDeviceConfigWidget::updateConfig);
    w->onFunctionSelected(code);
    const int type = page->configType();
    return pelko::test::waitRunningEvents(
        [&] {
            // An update of the type is not enough: while the page is still disabled the condition
            // stays false and is asked again.
            for (const QVariantList& args : updates)
                if (args.at(0).toInt() == type)
                    return page->isEnabled();
            return false;
        },
        deadlineMs);
}

} // namespace rctest
