#pragma once
// What the device configuration window's tests share: the window made by the page factory as
// function page 13 (as every page finds it), test pages that count what reaches them, and crafted
// configuration events fed through the facade's seam.
#include "gui/remoteconfig/CConfigPageBase.h"
#include "gui/remoteconfig/CDeviceConfigWidget.h"

#include <QList>
#include <QString>

namespace rctest {

// The window of function page 13, made on first use by the page factory and shown.
CDeviceConfigWidget* window();
// Binds the device and channel as a tree click does and waits for the ability answer.
bool bindAndWait(CDeviceConfigWidget* w, long device, int channel, int deadlineMs = 10000);
// Shows the page of the function code and waits for its record.
bool openAndWait(CDeviceConfigWidget* w, int code, int deadlineMs = 10000);
// Forgets the window, so the next call makes a fresh one.
void dropWindow();

// A configuration page of a type and length that counts what the window sends it.
class CountingPage : public CConfigPageBase
{
    Q_OBJECT

public:
    CountingPage(QWidget* parent, int type, int length);

    int updates = 0;
    QList<int> updateResults;
    QList<int> savedResults;
    // Receivers of this page's own two signals.
    int getConfigReceivers() const { return receivers(SIGNAL(getConfig(int, char*, int))); }
    int saveConfigReceivers() const { return receivers(SIGNAL(saveConfig(int, char*, int))); }

public slots:
    void onUpdateConfig(int nType, long lDeviceID, int nChannel, char* pConfig) override;
    void onNotifyUpdateResult(int nType, int nResult) override;
    void onNotifySavedResult(int nType, int nResult) override;
};

// Receivers of the window's signals a page connects to.
int windowReceivers(const char* signal);

// A read's answer, and a save's result, as the library's callback hands them to the facade.
void feedRead(long device, int channel, int type, const char* buffer, int length, int result);
void feedSaved(long device, int channel, int type, int result);

QString toast();
void clearToast();

// How many of the panel's three button groups are enabled of their own (the panel itself may be
// waiting for its answer).
int enabledGroups(CDeviceConfigWidget* window);

// Texts of the panel's buttons that are not hidden, in their order.
QStringList shownButtons(CDeviceConfigWidget* window);

} // namespace rctest
