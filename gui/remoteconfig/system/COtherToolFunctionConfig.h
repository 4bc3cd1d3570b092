#pragma once
// COtherToolFunctionConfig: the "Other Function" tab of the tool manager. Automatic maintenance
// (a reboot day and hour, deleting old files, the automatic-upgrade switch) is the page's record
// (code 66); firmware upgrades from a local file or to the device's online version start in the
// window, which shows their progress on its panel; the device's configuration is exported into a
// .cfg file in a chosen folder and imported from one (code 67, outside the page's record).
//
// The export file is the configuration data alone. It is created or replaced, never appended
// to, holds at most 65,536 bytes, and its name "Cfg_<device name>_<yyyyMMddhhmm>_.cfg" keeps it
// inside the chosen folder whatever the device calls itself. Import and export answers act only
// for the device the page sent them to.
#include "gui/remoteconfig/CConfigPageBase.h"
#include "platform/configrecords/Maintenance.h"

#include <QByteArray>
#include <memory>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QToolButton;
class BackgroundTask;

class COtherToolFunctionConfig : public CConfigPageBase
{
    Q_OBJECT

public:
    explicit COtherToolFunctionConfig(QWidget* parent = nullptr);
    ~COtherToolFunctionConfig() override;

    static constexpr int kOnlineVersionSize = 144;

    // The export file's name for a device name at a time (local time, 24-hour clock).
    static QString exportFileName(const QString& deviceName, const QDateTime& when);

    configrecords::AUTOMAINTAIN_UPGRADE_INFO* record() const { return m_record; }
    configrecords::DEVICEIMPORTANDEXPORT_CONFIG* transferRecord() const { return m_transfer.get(); }
    QString exportDirectory() const { return m_exportDirectory; }
    QString lastExportFile() const { return m_lastExportFile; }
    // Reads an import's file or writes an export's off the GUI thread; Import and Export wait.
    BackgroundTask* fileWork() const { return m_fileWork; }
    template <typename T> T* widget(const char* objectName) const
    {
        return findChild<T*>(QString::fromLatin1(objectName));
    }

signals:
    void returnToMainPanel();
    void startUpgrade(char* data, int length, int kind);

public slots:
    void onUpdateConfig(int nType, long lDeviceID, int nChannel, char* pConfig) override;
    void onSaveConfig() override;
    void onAutoRebootDayChanged(int index);
    void onAutoDeleteChanged(int index);
    void onDaysAgoChanged(const QString& text);
    void onBtnImportConfig();
    void onBtnExportConfig();
    void onUpdateExportDeviceConfig(long lDeviceID, int nChannel, int nType, char* pConfig, int nResult);
    void onUpdateDeviceImportConfigResult(long lDeviceID, int nChannel, int nType, int nResult);
    void onBtnLocalUpgradeBrowse();
    void onBtnLocalUpgradeUpgrade();
    void onBtnOnlineUpgradeUpgrade();

private:
    bool firmwareRuleMatches() const;
    void showOnlineVersion();

    configrecords::AUTOMAINTAIN_UPGRADE_INFO* m_record = nullptr;
    // The export's destination, which the library writes on its own thread until the answer, and
    // the import's record (copied by the library when it is posted): apart, so an import started
    // while an export is under way never touches the record being written.
    std::unique_ptr<configrecords::DEVICEIMPORTANDEXPORT_CONFIG> m_transfer;
    std::unique_ptr<configrecords::DEVICEIMPORTANDEXPORT_CONFIG> m_import;
    char m_onlineVersion[kOnlineVersionSize] = {};
    QByteArray m_upgradePath; // the local file handed to the window, NUL-terminated
    QString m_exportDirectory;
    QString m_lastExportFile;
    long m_exportDevice = -1;
    int m_exportChannel = -1;
    long m_importDevice = -1;
    BackgroundTask* m_fileWork = nullptr;

    QGroupBox* m_upgradeBox = nullptr;
    QLabel* m_localLabel = nullptr;
    QLabel* m_fileLabel = nullptr;
    QLineEdit* m_filePath = nullptr;
    QToolButton* m_browse = nullptr;
    QToolButton* m_localUpgrade = nullptr;
    QLabel* m_onlineLabel = nullptr;
    QLabel* m_onlineVersionLabel = nullptr;
    QToolButton* m_onlineUpgrade = nullptr;
    QComboBox* m_rebootDay = nullptr;
    QLabel* m_atLabel = nullptr;
    QComboBox* m_rebootHour = nullptr;
    QComboBox* m_autoDelete = nullptr;
    QLineEdit* m_daysAgo = nullptr;
    QLabel* m_daysAgoLabel = nullptr;
    QLabel* m_autoUpgradeLabel = nullptr;
    QCheckBox* m_autoUpgrade = nullptr;
};
