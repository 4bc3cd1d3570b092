#pragma once
// CRebootDevcie: a configuration page named for rebooting the bound device, with its companion
// dialog CRebootDialog. The configuration window offers no way to it (no panel button, nothing
// constructs it); a device is restarted from the tool pages and from the window's restart
// question. As built, the page has no record: every show opens a new empty modal dialog, and
// nothing is read from the device or sent to it.
#include "gui/remoteconfig/CConfigPageBase.h"

#include <QDialog>

class CRebootDialog : public QDialog
{
    Q_OBJECT

public:
    explicit CRebootDialog(QWidget* parent = nullptr);
    ~CRebootDialog() override;
};

class CRebootDevcie : public CConfigPageBase
{
    Q_OBJECT

public:
    explicit CRebootDevcie(QWidget* parent = nullptr);
    ~CRebootDevcie() override;

protected:
    // Runs a CRebootDialog modally; the base's show handling (overlay, record request) does not
    // run, as there is no record.
    void showEvent(QShowEvent* event) override;
};
