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
#include "gui/remoteconfig/alarm/CVideoDetectConfig.h"
#include "gui/remoteconfig/channel/CChannelManagerConfig.h"
#include "gui/remoteconfig/channel/CEncodeConfig.h"
#include "gui/remoteconfig/channel/cuartconfig.h"
#include "gui/remoteconfig/network/CNetworkConfig.h"
#include "gui/remoteconfig/system/CDiskConfig.h"
#include "gui/remoteconfig/system/CPTZConfig.h"
#include "gui/remoteconfig/system/CRecordConfig.h"
#include "gui/remoteconfig/system/CSnapConfig.h"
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
