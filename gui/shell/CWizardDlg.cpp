/*
 * Leads the user from the choice of a way to add devices to the device manager page. Ok on the
 * automatic way asks for consent, then runs the countdown dialog modally; when its time is up, the
 * devices in the LAN search model are added one by one. Ok on the manual way skips all that. Each
 * way through Ok ends with sig_action(6), the id of the Device Manager in the main window's button
 * table, while Cancel closes the wizard without it.
 */
#include "gui/shell/CWizardDlg.h"

#include "gui/app/ClientSettings.h"
#include "gui/app/GlobalLogic.h"
#include "gui/app/ModelManager.h"
#include "gui/app/SettingsFile.h"
#include "gui/app/StoreNotice.h"
#include "gui/app/UserFolder.h"
#include "gui/widgets/CMessageBox.h"
#include "gui/widgets/EnterPresses.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QRadioButton>
#include <QScreen>
#include <QSpacerItem>
#include <QStandardItemModel>
#include <QTimerEvent>
#include <QToolButton>
#include <algorithm>

namespace {

// Top left corner that centres a window of this size, taking the screen's origin as 0,0. The 400
// by 179 wizard on a 1920 by 1080 screen goes to 760,450.
QPoint desktopCentre(const QSize& size)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    const QSize desktop = screen ? screen->geometry().size() : QSize(1920, 1080);
    return QPoint((desktop.width() - size.width()) / 2, (desktop.height() - size.height()) / 2);
}

// The automatic way changes devices' addresses and adds devices: it is the device manager's work.
bool mayManageDevices()
{
    return CGlobalLogic::instance()->getUserPower(Pelko_UserRight_DeviceManger) == 1;
}

} // namespace

// ---- the countdown ----------------------------------------------------------------------------

CWaitingWidget::CWaitingWidget(int seconds, const QString& message, QWidget* parent)
    : QDialog(parent, Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("CWaitingWidget"));
    resize(402, 70);
    setAutoFillBackground(false);
    setWindowTitle(QString());
    auto* grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout"));
    grid->setSpacing(6);
    grid->setContentsMargins(11, 11, 11, 11);
    m_labelContent = new QLabel(message, this);
    m_labelContent->setObjectName(QStringLiteral("labelContent"));
    m_labelContent->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_labelContent->setWordWrap(true);
    grid->addWidget(m_labelContent, 0, 0, 1, 2);
    m_labelTimer = new QLabel(QStringLiteral("10(s)"), this);
    m_labelTimer->setObjectName(QStringLiteral("labelTimer"));
    m_labelTimer->setMaximumWidth(60);
    grid->addWidget(m_labelTimer, 0, 2);
    auto* row = new QHBoxLayout;
    row->setObjectName(QStringLiteral("horizontalLayout_2"));
    row->setSpacing(6);
    m_cancel = new QToolButton(this);
    m_cancel->setObjectName(QStringLiteral("toolButtonCancel"));
    m_cancel->setText(tr("Cancel"));
    m_cancel->setMinimumSize(80, 25);
    row->addWidget(m_cancel);
    grid->addLayout(row, 1, 0, 1, 3);

    // Set before fitTexts, which measures the label with the initial count. The move comes after
    // it, because fitting may make the dialog taller and the centre depends on the final size.
    m_initial = m_remaining = seconds;
    showRemaining();
    fitTexts();
    move(desktopCentre(size()));
    connect(m_cancel, &QToolButton::clicked, this, &CWaitingWidget::onCancel);
}

QString CWaitingWidget::remainingText(int seconds) const
{
    return QStringLiteral("%1(%2)").arg(seconds).arg(tr("Seconds"));
}

void CWaitingWidget::showRemaining()
{
    m_labelTimer->setText(remainingText(m_remaining));
}

// At least 10 is measured, so a countdown from 5 still reserves two digits. Called again whenever
// the message changes.
void CWaitingWidget::fitTexts()
{
    // The countdown's widest text is its first one; the label keeps that width so the text does
    // not jump, and the message gets every line it wraps to.
    const int timerWidth =
        m_labelTimer->fontMetrics().horizontalAdvance(remainingText(std::max(m_initial, 10))) +
        m_labelTimer->contentsMargins().left() + m_labelTimer->contentsMargins().right() +
        2 * m_labelTimer->margin();
    m_labelTimer->setMinimumWidth(timerWidth);
    // The constructor limits the label to 60 pixels; the limit is raised when the translated text
    // needs more, so it does not fall below the minimum width.
    m_labelTimer->setMaximumWidth(std::max(60, timerWidth));
    QLayout* grid = layout();
    // Drops the layout's cached sizes, so the height below is worked out from the new texts and
    // label width.
    grid->invalidate();
    grid->activate();
    const int needed =
        grid->hasHeightForWidth() ? grid->totalHeightForWidth(width()) : grid->totalSizeHint().height();
    // The dialog only grows; a shorter message later leaves it at the height it has.
    if (needed > height())
        resize(width(), needed);
}

void CWaitingWidget::setMessage(const QString& message)
{
    m_labelContent->setText(message);
    fitTexts();
}

// Starts from the full count even when a countdown is running. The old timer is killed first,
// since two timers would count down at double speed.
bool CWaitingWidget::startCountdown()
{
    if (m_timerId)
        killTimer(m_timerId);
    m_remaining = m_initial;
    showRemaining();
    // A second per tick; tests shorten it through the timing settings.
    m_timerId = startTimer(waitMs(QStringLiteral("WizardTick"), 1000));
    return true;
}

bool CWaitingWidget::stopCountdown()
{
    if (m_timerId)
        killTimer(m_timerId);
    // Id 0 stands for no running timer, here and in the checks before each killTimer.
    m_timerId = 0;
    m_remaining = 0;
    return true;
}

// Ends the wait without sig_timeout, so no device is added. Hiding the dialog also ends its
// exec(), and the wizard's onNext goes on from there.
void CWaitingWidget::onCancel()
{
    stopCountdown();
    hide();
}

// A count of 3 shows 2, 1 and 0 and ends on the third tick; a count of 0 or less ends on the
// first.
void CWaitingWidget::timerEvent(QTimerEvent*)
{
    --m_remaining;
    showRemaining();
    if (m_remaining <= 0) {
        // The timer goes before the signal is sent: the receiver may take long or run an event
        // loop, and another tick would send the timeout again.
        if (m_timerId)
            killTimer(m_timerId);
        m_timerId = 0;
        hide();
        emit sig_timeout();
    }
}

// ---- the wizard -------------------------------------------------------------------------------

CWizardDlg::CWizardDlg(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("CWizardDlg"));
    setFixedSize(400, 179);
    setWindowTitle(tr("Wizard"));
    auto* grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout_2"));
    grid->setSpacing(6);
    grid->setContentsMargins(11, 11, 11, 11);
    m_tip = new QLabel(tr("Select a way to add some devices."), this);
    m_tip->setObjectName(QStringLiteral("labelTip"));
    m_tip->setAlignment(Qt::AlignCenter);
    grid->addWidget(m_tip, 0, 0, 1, 3);
    m_auto = new QRadioButton(tr("Add devices automatically"), this);
    m_auto->setObjectName(QStringLiteral("radioButtonAutoAdd"));
    m_auto->setChecked(true);
    grid->addWidget(m_auto, 1, 0);
    m_manual = new QRadioButton(tr("Add devices manually"), this);
    m_manual->setObjectName(QStringLiteral("radioButtonManualAdd"));
    grid->addWidget(m_manual, 2, 0);
    grid->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding), 3, 0);
    m_dontShow = new QCheckBox(tr("Do not show next time"), this);
    m_dontShow->setObjectName(QStringLiteral("checkBoxDontShow"));
    grid->addWidget(m_dontShow, 4, 0);
    auto* row = new QHBoxLayout;
    row->setObjectName(QStringLiteral("horizontalLayout"));
    row->setSpacing(6);
    row->addStretch();
    m_cancel = new QToolButton(this);
    m_cancel->setText(tr("Cancel"));
    m_cancel->setMinimumSize(80, 35);
    row->addWidget(m_cancel);
    m_ok = new QToolButton(this);
    m_ok->setText(tr("Ok"));
    m_ok->setMinimumSize(80, 35);
    row->addWidget(m_ok);
    row->addStretch();
    grid->addLayout(row, 6, 0, 1, 3);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    m_cancel->setObjectName(QStringLiteral("CommonToolButton"));
    m_ok->setObjectName(QStringLiteral("CommonToolButton"));

    // Without the device-management right only the manual way is offered.
    if (!mayManageDevices()) {
        m_manual->setChecked(true);
        m_auto->setEnabled(false);
    }

    m_waiting = new CWaitingWidget(getWizardWaitTime(),
                                   tr("Please wait for the program to automatically add nearby devices"));
    connect(m_waiting, &CWaitingWidget::sig_timeout, this, &CWizardDlg::onAddAllNearbyDevice);
    // Cancel accepts the dialog as well, so the result code does not tell it from a finished
    // wizard; the absence of sig_action does.
    connect(m_cancel, &QToolButton::clicked, this, &QDialog::accept);
    connect(m_ok, &QToolButton::clicked, this, &CWizardDlg::onNext);
    // Its buttons are tool buttons: Enter presses Ok, as a dialog's default button.
    kit::enterPresses(this, m_ok);
    connect(m_dontShow, &QCheckBox::stateChanged, this, &CWizardDlg::onNextDontShowStateChanged);
    move(desktopCentre(size()));
}

CWizardDlg::~CWizardDlg()
{
    // Created without a parent, so Qt's object tree does not delete it.
    delete m_waiting;
}

void CWizardDlg::setDontShowVisible(bool visible)
{
    m_dontShow->setVisible(visible);
}

void CWizardDlg::onNextDontShowStateChanged(int state)
{
    // Stored at each click, whichever button closes the wizard afterwards; clearing the box turns
    // the wizard on again.
    setShowWizard(state != Qt::Checked);
}

// Declining the prompt adds no device but still leads to the device manager, as the manual way
// does.
void CWizardDlg::onNext()
{
    if (m_auto->isChecked() && mayManageDevices()) {
        // Only 0, the first button, means Yes; any other result counts as a refusal.
        const int answer = CMessageBox::warning(
            this, tr("Prompt"), tr("This operation may modify the device's IP address,whether to continue?"),
            tr("Yes"), tr("No"), QString(), 0, -1, false);
        if (answer != 0) {
            accept();
        } else {
            // In force at once, as when the device manager's box is ticked.
            CGlobalLogic::instance()->setAutoModifyIp(true);
            hide();
            // exec() blocks until the dialog hides, at the timeout or on Cancel. The timeout
            // signal is delivered directly from the timer event, so the devices have been added by
            // the time exec() returns and sig_action is sent.
            m_waiting->startCountdown();
            m_waiting->exec();
        }
    } else {
        hide();
    }
    emit sig_action(6);
}

// Tries each row of the search list once. With A, B and C where B is refused, A is removed at row
// 0, B is then tried at row 0 and stays, and C is tried at row 1 and removed, leaving B.
void CWizardDlg::onAddAllNearbyDevice()
{
    CModelManager* models = CModelManager::instance();
    QStandardItemModel* lan = models ? models->getModel(MODEL_LAN_SEARCH) : nullptr;
    if (!lan)
        return;
    int groupColumn = -1;
    // Translated in CModelManager's context so that it can match the header in any language.
    // Without such a column the devices go to group 0.
    const QString groupHeader = CModelManager::tr("Group");
    for (int column = 0; column < lan->columnCount(); ++column) {
        if (lan->headerData(column, Qt::Horizontal).toString() == groupHeader)
            groupColumn = column;
    }
    // Counted before anything is added, so rows that arrive during the loop do not lengthen it;
    // the second condition covers a list that shrinks.
    const int rows = lan->rowCount();
    int row = 0;
    // Devices the data folder did not take stay in the list, and the user is told which and why.
    QStringList notStored;
    CStoreNotice::Fault why = CStoreNotice::Fault::None;
    for (int n = 0; n < rows && row < lan->rowCount(); ++n) {
        const QStandardItem* first = lan->item(row, 0);
        if (!first) {
            ++row;
            continue;
        }
        const QString address = first->data(ModelRole::Address).toString();
        const int port = first->data(ModelRole::Port).toInt();
        const QString serial = first->data(ModelRole::CloudId).toString();
        const QString mac = first->data(ModelRole::Mac).toString();
        const int vendor = first->data(ModelRole::Vendor).toInt();
        const QString user = first->data(ModelRole::UserName).toString();
        const QString password = first->data(ModelRole::Password).toString();
        const QStandardItem* groupItem = groupColumn >= 0 ? lan->item(row, groupColumn) : nullptr;
        const long group = groupItem ? groupItem->data(ModelRole::GroupId).toLongLong() : 0;
        // The device is named by serial and MAC address joined with an underscore. A result above
        // 0 is the new device's id; anything else goes to the notice as the reason.
        const int id = CGlobalLogic::instance()->addDevice(
            group, -1, address, port, serial + QLatin1Char('_') + mac, user, password, serial, vendor);
        // An added row leaves the list and the next one moves up into its place.
        if (id > 0) {
            lan->removeRow(row);
        } else {
            CStoreNotice::collectNotAdded(id, serial, &notStored, &why);
            ++row;
        }
    }
    // Reported once after the loop, so several refused devices share one notice.
    CStoreNotice::devicesNotAdded(notStored, why);
}
