#pragma once
// CChannelModeConfig: the "Channel Mode" tab of the channel manager. A recorder offers a fixed set
// of channel modes (configuration code 69, CHANNEL_MODE_CONFIG): each mode gives the number of
// channels of each resolution, in a virtual and a network group, and how many channels play back.
// The page lists the modes, marks the mode in force and saves the one the operator checks.
#include "gui/remoteconfig/CConfigPageBase.h"
#include "platform/configrecords/Channels.h"

#include <QStringList>

class QGridLayout;
class QLabel;
class QModelIndex;
class QStandardItemModel;
class QTableView;

class CChannelModeConfig : public CConfigPageBase
{
    Q_OBJECT

public:
    struct Form
    {
        QGridLayout* grid = nullptr;
        QLabel* labelVirtualChannel = nullptr;
        QWidget* widgetSpace = nullptr;
        QLabel* labelNetChannel = nullptr;
        QTableView* tableViewChannelMode = nullptr;
        QLabel* labelPlayback = nullptr;
        QLabel* labelPlsybackNum = nullptr;
        QLabel* labelPlaybackDefault = nullptr;
        QLabel* labelPlaybackDefaultNum = nullptr;
    };

    explicit CChannelModeConfig(QWidget* parent);

    const Form& form() const { return m_ui; }
    configrecords::CHANNEL_MODE_CONFIG* record() const { return m_record; }
    QStandardItemModel* model() const { return m_model; }
    QStringList columnTitles() const { return m_titles; }

public slots:
    void onUpdateConfig(int nType, long lDeviceID, int nChannel, char* pConfig) override;
    void onSaveConfig() override;
    void onClickedDevicesTable(const QModelIndex& index);

private:
    int modeCount() const;
    void showPlayback(int mode);

    Form m_ui;
    configrecords::CHANNEL_MODE_CONFIG* m_record = nullptr;
    QStandardItemModel* m_model = nullptr;
    QStringList m_titles;
};
