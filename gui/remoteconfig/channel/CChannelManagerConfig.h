#pragma once
// CChannelManagerConfig: the "Channel Manager" function of the configuration window. Three tabs,
// offered by what the bound device is: "Digital Channel" (a recorder, device type 3, with digital
// channels), "Channel Status" (any device with digital channels) and "Channel Mode" (always).
// Each page asks for and saves its own record; Apply saves the current tab, OK saves it and
// returns to the main panel, Cancel returns. The three remote-channel answers of the window pass
// on to the digital channel page and its dialog.
#include <QWidget>

class CChannelModeConfig;
class CDigitalChannelConfig;
class CDigitalChannelStatusConfig;
class QTabWidget;
class QToolButton;

class CChannelManagerConfig : public QWidget
{
    Q_OBJECT

public:
    explicit CChannelManagerConfig(QWidget* parent);

    QTabWidget* tabs() const { return m_tabs; }
    CDigitalChannelConfig* digitalPage() const { return m_digital; }
    CDigitalChannelStatusConfig* statusPage() const { return m_status; }
    CChannelModeConfig* modePage() const { return m_mode; }
    QToolButton* applyButton() const { return m_apply; }
    QToolButton* okButton() const { return m_ok; }
    QToolButton* cancelButton() const { return m_cancel; }

signals:
    void returnToMainPanel();
    void updateDigRemoteChannelConfig(long device, int channel, int type, char* record, int result);
    void updateDigRemoteChannelSearchDevice(long device, int channel, int type, char* record, int result,
                                            int length);
    void updateDigitalChannelModifyDeviceIP(long device, int channel, int type, int result);

public slots:
    void onOk();
    void onApply();
    void onCancel();
    void onTabChanged(int index);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QTabWidget* m_tabs = nullptr;
    CDigitalChannelConfig* m_digital = nullptr;
    CDigitalChannelStatusConfig* m_status = nullptr;
    CChannelModeConfig* m_mode = nullptr;
    QToolButton* m_apply = nullptr;
    QToolButton* m_ok = nullptr;
    QToolButton* m_cancel = nullptr;
};
