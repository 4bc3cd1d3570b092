/*
 * Declares two dialogs that work as a pair: the wizard owns the countdown, runs it modally and
 * adds the devices when it reports its timeout. The wizard itself opens no page; it only sends an
 * id for its receiver to act on.
 */
#pragma once
// The start-up wizard after a local login: add the devices the LAN search found at start-up
// (after a countdown that lets the search finish), or open the device manager to add them by
// hand. CWaitingWidget is the countdown.
#include <QDialog>

class QCheckBox;
class QLabel;
class QRadioButton;
class QToolButton;

class CWaitingWidget : public QDialog
{
    Q_OBJECT

public:
    CWaitingWidget(int seconds, const QString& message, QWidget* parent = nullptr);

    // Restarts from the initial count if already running. The result is true in either case.
    bool startCountdown();
    bool stopCountdown();
    void setMessage(const QString& message);

    int remainingSeconds() const { return m_remaining; }
    QLabel* timerLabel() const { return m_labelTimer; }
    QLabel* contentLabel() const { return m_labelContent; }
    QToolButton* cancelButton() const { return m_cancel; }

signals:
    // Sent when the count runs out, after the dialog has hidden; neither onCancel nor
    // stopCountdown sends it.
    void sig_timeout();

public slots:
    void onCancel();

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    void showRemaining();
    QString remainingText(int seconds) const;
    void fitTexts();

    QLabel* m_labelContent = nullptr;
    QLabel* m_labelTimer = nullptr;
    QToolButton* m_cancel = nullptr;
    int m_initial = 0;
    int m_remaining = 0;
    // 0 while no timer runs.
    int m_timerId = 0;
};

class CWizardDlg : public QDialog
{
    Q_OBJECT

public:
    explicit CWizardDlg(QWidget* parent = nullptr);
    ~CWizardDlg() override;

    void setDontShowVisible(bool visible);

    QRadioButton* autoAddButton() const { return m_auto; }
    QRadioButton* manualAddButton() const { return m_manual; }
    QCheckBox* dontShowBox() const { return m_dontShow; }
    QToolButton* cancelButton() const { return m_cancel; }
    QToolButton* okButton() const { return m_ok; }
    CWaitingWidget* waitingWidget() const { return m_waiting; }

signals:
    // Sent after Ok, with the function id of the page to open; Cancel does not send it.
    void sig_action(int id);

public slots:
    void onNext();
    void onAddAllNearbyDevice();
    void onNextDontShowStateChanged(int state);

private:
    QLabel* m_tip = nullptr;
    QRadioButton* m_auto = nullptr;
    QRadioButton* m_manual = nullptr;
    QCheckBox* m_dontShow = nullptr;
    QToolButton* m_cancel = nullptr;
    QToolButton* m_ok = nullptr;
    // Has no parent; the destructor deletes it.
    CWaitingWidget* m_waiting = nullptr;
};
