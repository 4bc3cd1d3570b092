#pragma once
// The configuration pages the device configuration window holds. Each is a configuration page of
// its area's type and record length with the signals and slots the window connects; the pages
// whose forms are not in this build say so on their face, and their Return button goes back to
// the main panel.
#include "gui/remoteconfig/CConfigPageBase.h"
#include "gui/remoteconfig/alarm/CAlarmInputConfig.h"
#include "gui/remoteconfig/alarm/CAlarmOutputConfig.h"
#include "gui/remoteconfig/alarm/CExceptionHandling.h"
#include "gui/remoteconfig/alarm/CVDBlindDetect.h"
#include "gui/remoteconfig/channel/CChannelManagerConfig.h"
#include "gui/remoteconfig/channel/CEncodeConfig.h"
#include "gui/remoteconfig/channel/cuartconfig.h"
#include "gui/remoteconfig/network/CNetworkConfig.h"
#include "gui/remoteconfig/system/CDiskConfig.h"
#include "gui/remoteconfig/system/CPTZConfig.h"
#include "gui/remoteconfig/system/CSystemConfig.h"
#include "gui/remoteconfig/system/CSystemVersion.h"

#include <QString>

class QLabel;
class QPushButton;
class QTabWidget;

// A page whose form is not in this build yet: a line naming it and a Return button.
class CUnbuiltConfigPage : public CConfigPageBase
{
    Q_OBJECT

public:
    CUnbuiltConfigPage(QWidget* parent, const QString& className, int type, int length);

    QString className() const { return m_className; }
    QPushButton* returnButton() const { return m_return; }

signals:
    void returnToMainPanel();

private:
    QString m_className;
    QPushButton* m_return = nullptr;
};

class COutputModeConfig : public CUnbuiltConfigPage
{
    Q_OBJECT

public:
    explicit COutputModeConfig(QWidget* parent);
    QString lastCapturePicture() const { return m_picture; }

signals:
    void capture();
    void saveBuf(int type, char* buffer, int length);

public slots:
    void onUpdateCapturePic(QString path);
    void onDeviceChanged(long device, int channel);

private:
    QString m_picture;
};

class CCameraParamConfig : public CUnbuiltConfigPage
{
    Q_OBJECT

public:
    explicit CCameraParamConfig(QWidget* parent);
};

class CRecordConfig : public CUnbuiltConfigPage
{
    Q_OBJECT

public:
    explicit CRecordConfig(QWidget* parent);
};

class CSnapConfig : public CUnbuiltConfigPage
{
    Q_OBJECT

public:
    explicit CSnapConfig(QWidget* parent);
};

class CToolManagerConfig : public CUnbuiltConfigPage
{
    Q_OBJECT

public:
    explicit CToolManagerConfig(QWidget* parent);

signals:
    void getCurrentDeviceID(long& device);
    void startUpgrade(char* file, int value, int kind);
    void updateUserManagerResult(long device, int channel, int type, int result);
    void updateUserManagerInfo(long device, int channel, int type, char* record, int result);
    void updateDeviceExportConfig(long device, int channel, int type, char* record, int result);
    void updateDeviceImportConfigResult(long device, int channel, int type, int result);
};

// The three detection tabs of the video detection page.
class CVDMotionDetect : public CUnbuiltConfigPage
{
    Q_OBJECT

public:
    explicit CVDMotionDetect(QWidget* parent);
};

class CVDVideoLoss : public CUnbuiltConfigPage
{
    Q_OBJECT

public:
    explicit CVDVideoLoss(QWidget* parent);
};

// The video detection page (function code 23): motion detection, camera masking and video loss
// tabs, each offered when the bound device's ability byte 7, 8 or 9 says so. Apply saves the
// current tab; OK saves it and returns to the main panel, whatever the save's outcome.
class CVideoDetectConfig : public QWidget
{
    Q_OBJECT

public:
    explicit CVideoDetectConfig(QWidget* parent);

    QTabWidget* tabs() const { return m_tabs; }
    CConfigPageBase* motionPage() const { return m_motion; }
    CConfigPageBase* blindPage() const { return m_blind; }
    CConfigPageBase* videoLossPage() const { return m_videoLoss; }
    QPushButton* applyButton() const { return m_apply; }
    QPushButton* okButton() const { return m_ok; }
    QPushButton* cancelButton() const { return m_cancel; }

signals:
    void returnToMainPanel();
    void catchPicture();
    void updateCapturePic(QString path);

public slots:
    void onApply();
    void onOk();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void offerTabs();

    QTabWidget* m_tabs = nullptr;
    CVDMotionDetect* m_motion = nullptr;
    CVDBlindDetect* m_blind = nullptr;
    CVDVideoLoss* m_videoLoss = nullptr;
    QPushButton* m_apply = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
};
