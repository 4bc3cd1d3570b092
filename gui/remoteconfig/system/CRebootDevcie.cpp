/*
 * Opens a fresh modal dialog when the page is shown and blocks until it is closed.
 */
#include "gui/remoteconfig/system/CRebootDevcie.h"

#include <QShowEvent>
#include <memory>

CRebootDialog::CRebootDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("CRebootDialog"));
}

CRebootDialog::~CRebootDialog() = default;

CRebootDevcie::CRebootDevcie(QWidget* parent) : CConfigPageBase(parent)
{
    setObjectName(QStringLiteral("CRebootDevcie"));
}

CRebootDevcie::~CRebootDevcie() = default;

void CRebootDevcie::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (event->type() != QEvent::Show)
        return;
    // The pointer frees the dialog on return, so repeated shows leave no children behind on the
    // window.
    const auto dialog = std::make_unique<CRebootDialog>(window());
    dialog->exec();
}
