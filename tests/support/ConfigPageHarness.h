#pragma once
// Any configuration page in the device configuration window (function page 13), bound to a device
// and channel of a world: the window as the page factory makes it, the binding as a tree click
// makes it, and the page hosted in the window's stack, in front and shown, so it reads its record
// through the window like every page. Used by the page tests and by make screens.
//
//     confighost::ConfigPageHarness host;
//     host.bind(pagetest::device("Lobby"), -1);        // waits for the ability answer
//     auto* page = host.host<CNetDASConfig>();         // a page no panel function shows
//     host.waitLoaded(page);                           // its record arrived (or its read failed)
//     host.showFunction(17);                           // or a page the window holds itself
//
// Relays: a window signal reaches a hosted page's slot of the same name with "on" in front
// (updateNetEmailTestResult -> onUpdateNetEmailTestResult) and its signal of the same name, as the
// window connects its own pages.
#include <QWidget>

class CConfigPageBase;
class CDeviceConfigWidget;

namespace confighost {

class ConfigPageHarness
{
public:
    ConfigPageHarness();

    // The window of function page 13, shown; made by the page factory on first use.
    CDeviceConfigWidget* window() const;
    // Deletes the window, so the next harness makes a fresh one.
    static void dropWindow();

    // Binds the window to the device and channel and waits for the device's ability answer;
    // false on the deadline.
    bool bind(long device, int channel, int deadlineMs = 10000);

    // A page of the class, made with the window as parent, its relays connected, put in the
    // window's stack and brought to the front (which shows it: it reads its record).
    template <typename Page> Page* host()
    {
        auto* page = new Page(window());
        hostWidget(page);
        return page;
    }
    void hostWidget(QWidget* page);
    // Brings a page of the window's stack to the front again (hidden first, so it reads again).
    void reshow(QWidget* page);
    // The window's own page of a panel function code, in front.
    QWidget* showFunction(int code);

    // Waits until the page's own read was answered: its record arrived, or the read failed (the
    // page is enabled again either way).
    static bool waitLoaded(CConfigPageBase* page, int deadlineMs = 10000);
    // Waits until the page's read and the window panel's read of the abilities (made when the
    // panel came to the front on the way to the page) were both answered: nothing of them is on
    // its way to the device any more, so a fault a test gives the device next meets what the test
    // does next.
    bool waitSettled(CConfigPageBase* page, int deadlineMs = 10000) const;

    // Connects the window's relay signals to the page as the window connects its own pages.
    static int connectRelays(CDeviceConfigWidget* window, QObject* page);
};

} // namespace confighost
