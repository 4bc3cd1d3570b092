/*
 * Drives the one device configuration window that the widget manager keeps. The harness stores no
 * pointer: its methods ask the manager for the window, so several harnesses share it and a dropped
 * one is made anew. A test binds a device and channel, brings a hosted page or one of the window's
 * own to the front, then waits for its read. Signals reach hosted pages through connections found
 * by name in Qt's meta-objects.
 */
#include "tests/support/ConfigPageHarness.h"

#include "gui/app/FuncWidgetManager.h"
#include "gui/remoteconfig/CConfigPageBase.h"
#include "gui/remoteconfig/CDeviceConfigPanel.h"
#include "gui/remoteconfig/CDeviceConfigWidget.h"
#include "tests/support/GuiTestTools.h"

#include <QMetaMethod>
#include <QStackedLayout>

namespace confighost {

namespace {

// Tests close what they left open between cases; the window comes back on next use.
CDeviceConfigWidget* shown(CDeviceConfigWidget* w)
{
    // A window already visible keeps its size, and null passes through for the caller to check.
    if (w && !w->isVisible()) {
        w->resize(1100, 680);
        w->show();
    }
    return w;
}

} // namespace

ConfigPageHarness::ConfigPageHarness()
{
    CDeviceConfigWidget::registerPage();
    shown(window());
}

CDeviceConfigWidget* ConfigPageHarness::window() const
{
    return qobject_cast<CDeviceConfigWidget*>(
        CFuncWidgetManager::instance()->getWidget(FuncWidget_DeviceConfig));
}

void ConfigPageHarness::dropWindow()
{
    // Deleting null does nothing, so this may be called when no window exists.
    delete CFuncWidgetManager::instance()->existingWidget(FuncWidget_DeviceConfig);
}

bool ConfigPageHarness::bind(long device, int channel, int deadlineMs)
{
    CDeviceConfigWidget* w = shown(window());
    if (!w)
        return false;
    bool answered = false;
    // The connection ends with this object when the method returns, so a later signal cannot reach
    // the lambda's references to locals that are gone.
    QObject context;
    QObject::connect(w, &CDeviceConfigWidget::updateConfig, &context, [&](int type, long d, int c, char*) {
        answered = answered || (type == 0 && d == device && c == channel);
    });
    // Emitted only after the connection is made, so an answer that arrives during the call is not
    // missed.
    emit w->bindDeviceChannel(device, channel);
    return pelko::test::waitRunningEvents([&] { return answered; }, deadlineMs);
}

void ConfigPageHarness::hostWidget(QWidget* page)
{
    CDeviceConfigWidget* w = window();
    // The relays are connected before the page comes to the front, because showing it starts its
    // read.
    connectRelays(w, page);
    w->pageStack()->addWidget(page);
    reshow(page);
}

void ConfigPageHarness::reshow(QWidget* page)
{
    CDeviceConfigWidget* w = shown(window());
    w->onReturnMainPanel();
    w->pageStack()->setCurrentWidget(page);
}

QWidget* ConfigPageHarness::showFunction(int code)
{
    CDeviceConfigWidget* w = shown(window());
    w->onReturnMainPanel();
    w->onFunctionSelected(code);
    return w->currentPage();
}

bool ConfigPageHarness::waitLoaded(CConfigPageBase* page, int deadlineMs)
{
    // Enabled alone is not enough: another page of the same kind (a tab's own page beside a hosted
    // one) may have had its answer first, which every page of the kind hears.
    return pelko::test::waitRunningEvents([page] { return page->isEnabled() && !page->readPending(); },
                                          deadlineMs);
}

bool ConfigPageHarness::waitSettled(CConfigPageBase* page, int deadlineMs) const
{
    return waitLoaded(page, deadlineMs) && waitLoaded(window()->panel(), deadlineMs);
}

int ConfigPageHarness::connectRelays(CDeviceConfigWidget* window, QObject* page)
{
    const QMetaObject* from = window->metaObject();
    const QMetaObject* to = page->metaObject();
    int made = 0;
    // Starting at the offset leaves out signals inherited from the window's base classes.
    for (int i = from->methodOffset(); i < from->methodCount(); ++i) {
        const QMetaMethod signal = from->method(i);
        if (signal.methodType() != QMetaMethod::Signal)
            continue;
        QByteArray name = signal.name();
        const QByteArray arguments = signal.methodSignature().mid(name.size());
        QByteArray slotName = "on" + name;
        // Index 2 is the first letter after "on", so updateConfig gives onUpdateConfig.
        slotName[2] = char(QChar::toUpper(uint(slotName[2])));
        for (const QByteArray& target : {slotName + arguments, name + arguments}) {
            // The argument types are part of the lookup, so a slot of the right name with other
            // arguments is not connected.
            const int at = to->indexOfMethod(QMetaObject::normalizedSignature(target.constData()));
            if (at < 0 || to->method(at).methodType() == QMetaMethod::Constructor)
                continue;
            // The page base's own connections (records, results) are made by the page itself.
            if (at < CConfigPageBase::staticMetaObject.methodCount() &&
                to->inherits(&CConfigPageBase::staticMetaObject))
                continue;
            // A connection that already exists is refused and not counted, so a second call for
            // the same page adds nothing.
            if (QObject::connect(window, signal, page, to->method(at), Qt::UniqueConnection))
                ++made;
        }
    }
    return made;
}

} // namespace confighost
