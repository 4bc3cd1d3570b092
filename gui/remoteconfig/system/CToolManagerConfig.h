#pragma once
// CToolManagerConfig: the "Tool Manager" function of the configuration window. Three tabs,
// "Resume Default", "User Manager" and "Other Function"; every show opens the first. Apply saves
// the current tab's page, OK saves it and returns to the main panel, Cancel returns without a
// save. The container relays the window's user-operation results, user database reads and
// configuration export and import answers to its pages, and the maintenance page's upgrades to
// the window.
#include <QWidget>

class QTabWidget;
class QToolButton;
class CResumeDefaultConfig;
class CUserManagerConfig;
class COtherToolFunctionConfig;

class CToolManagerConfig : public QWidget
{
    Q_OBJECT

public:
    explicit CToolManagerConfig(QWidget* parent = nullptr);
    ~CToolManagerConfig() override;

    QTabWidget* tabs() const { return m_tabs; }
    CResumeDefaultConfig* resumeDefaultPage() const { return m_resumeDefault; }
    CUserManagerConfig* userManagerPage() const { return m_userManager; }
    COtherToolFunctionConfig* otherFunctionPage() const { return m_otherFunction; }
    QToolButton* applyButton() const { return m_apply; }
    QToolButton* okButton() const { return m_ok; }
    QToolButton* cancelButton() const { return m_cancel; }

signals:
    void returnToMainPanel();
    void getConfig(int nType, char* pBuffer, int nLength);
    void saveConfig(int nType, char* pBuffer, int nLength);
    void getCurrentDeviceID(long& device);
    void updateUserManagerResult(long device, int channel, int type, int result);
    void updateUserManagerInfo(long device, int channel, int type, char* record, int result);
    void updateDeviceExportConfig(long device, int channel, int type, char* record, int result);
    void updateDeviceImportConfigResult(long device, int channel, int type, int result);
    void startUpgrade(char* data, int length, int kind);

public slots:
    void onOk();
    void onApply();
    void onCancel();
    void onTabChanged(int index);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QTabWidget* m_tabs = nullptr;
    CResumeDefaultConfig* m_resumeDefault = nullptr;
    CUserManagerConfig* m_userManager = nullptr;
    COtherToolFunctionConfig* m_otherFunction = nullptr;
    QToolButton* m_apply = nullptr;
    QToolButton* m_ok = nullptr;
    QToolButton* m_cancel = nullptr;
};
