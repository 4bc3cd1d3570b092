#pragma once
// CNetworkConfig: the network tab of the device configuration window (panel function 17). One tab
// per network function the bound device offers, rebuilt from its ability block on every show; the
// pages are made the first time their tab is needed and kept. Apply and OK save the page in front.
#include <QWidget>
#include <array>

class QTabWidget;
class QToolButton;
class CConfigPageBase;
class CNetWifiConfig;

class CNetworkConfig : public QWidget
{
    Q_OBJECT

public:
    explicit CNetworkConfig(QWidget* parent = nullptr);

    // The rows of the tab table, in tab order.
    enum Row
    {
        RowTCPIP,
        RowDAS,
        RowCloud,
        RowEmail,
        RowFTP,
        RowDDNS,
        RowPPPOE,
        RowRTSP,
        RowCount
    };
    // The page of a row, null until its tab was first needed.
    CConfigPageBase* page(int row) const;
    QTabWidget* tabs() const { return m_tabs; }
    QToolButton* applyButton() const { return m_apply; }
    QToolButton* okButton() const { return m_ok; }
    QToolButton* cancelButton() const { return m_cancel; }
    // Connects a Wi-Fi page to the tab's search relays both ways, as the tab connects a page it
    // offers: the page's search request out to the window, the window's answer back to the page.
    void connectWifiSearch(CNetWifiConfig* page);

signals:
    void returnToMainPanel();
    void getConfig(int type, char* buffer, int length);
    void saveConfig(int type, char* buffer, int length);
    void updateTCPIPConfig();
    void updateDASConfig();
    void updateCloudConfig();
    void updateEmailConfig();
    void updateFTPConfig();
    void updateDDNSConfig();
    void updatePPOEConfig();
    void updateRTSPConfig();
    void updateIPFiliterConfig();
    void updateNTPConfig();
    void updateNet3GConfig();
    void updateAlarmCenterConfig();
    void updateVELKConfig();
    void updateMobileConfig();
    void updateUPNPConfig();
    void updateWIFIConfig();
    void emitSearchWifiDevices(char* buffer);
    void getSeviceWifiDevices(char* buffer);
    void emitclearPhoneInfoNum(int type, char* buffer, int length);
    void updateNetPMSClearPhoneInfoNum(int result);
    void updateNetEmailTestResult(long device, int channel, int result);
    void notifyTCPIPConfigResult(int result);
    void notifyDASConfigResult(int result);
    void notifyCloudConfigResult(int result);
    void notifyEmailConfigResult(int result);
    void notifyFTPConfigResult(int result);
    void notifyDDNSConfigResult(int result);
    void notifyPPOEConfigResult(int result);
    void notifyRTSPConfigResult(int result);
    void notifyIPFiliterConfigResult(int result);
    void notifyNTPConfigResult(int result);
    void notify3GConfigResult(int result);
    void notifyAlarmCenterConfigResult(int result);
    void notifyVELKConfigResult(int result);
    void notifyMobileConfigResult(int result);
    void notifyUPNPConfigResult(int result);
    void notifyWIFIConfigResult(int result);

public slots:
    void onOk();
    void onApply();
    void onCancel();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildTabs();
    CConfigPageBase* makePage(int row);
    CConfigPageBase* currentPage() const;

    QTabWidget* m_tabs = nullptr;
    QToolButton* m_apply = nullptr;
    QToolButton* m_ok = nullptr;
    QToolButton* m_cancel = nullptr;
    std::array<CConfigPageBase*, RowCount> m_pages{};
};

// Empty forms of the network area that nothing constructs: a 400 by 300 widget named after its
// class.
class COverPlayDisPlayWidget : public QWidget
{
    Q_OBJECT

public:
    explicit COverPlayDisPlayWidget(QWidget* parent = nullptr);
};

class CNetDHCPConfig : public QWidget
{
    Q_OBJECT

public:
    explicit CNetDHCPConfig(QWidget* parent = nullptr);
};

class CNetMultiCast : public QWidget
{
    Q_OBJECT

public:
    explicit CNetMultiCast(QWidget* parent = nullptr);
};
