#pragma once
// CDigitalChannelStatusConfig: the "Channel Status" tab of the channel manager. It shows, read
// only, each digital channel's state as the recorder reports it (configuration code 68,
// SDK_NetDecorderChnStatusAll): the channel's name, the largest and the current resolution of its
// source and the connection state. The recorder keeps no such setting, so a save is refused.
#include "gui/remoteconfig/CConfigPageBase.h"
#include "platform/configrecords/Channels.h"

class QStandardItemModel;
class QTableView;

class CDigitalChannelStatusConfig : public CConfigPageBase
{
    Q_OBJECT

public:
    explicit CDigitalChannelStatusConfig(QWidget* parent);

    QTableView* table() const { return m_table; }
    QStandardItemModel* model() const { return m_model; }
    configrecords::SDK_NetDecorderChnStatusAll* record() const { return m_record; }

    // The connection state as shown: one of the recorder's ten state words translated, any other
    // text as it is.
    static QString stateText(const QString& state);

public slots:
    void onUpdateConfig(int nType, long lDeviceID, int nChannel, char* pConfig) override;
    void onSaveConfig() override;

private:
    QTableView* m_table = nullptr;
    QStandardItemModel* m_model = nullptr;
    configrecords::SDK_NetDecorderChnStatusAll* m_record = nullptr;
};
