#pragma once
// CAlarmLinkPanel: the linkage policies of one device channel for one alarm kind, edited in a
// table: up to nine linked channels, each shown in a video window with an optional PTZ preset and
// a stay time. It works on the record of the channel item it is bound to (it only points into it):
// the table is the working copy, written back into the block of the kind it was loaded from when
// the kind or the channel changes and when the family saves. Double-clicking a channel of the
// device tree links it. CAlarmLinkDelegate gives the editable columns their spin boxes.
#include "gui/alarms/AlarmArmConfig.h"

#include <QFrame>
#include <QModelIndex>
#include <QStyledItemDelegate>

class QComboBox;
class QLabel;
class QTableWidget;
class QTreeView;

class CAlarmLinkDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit CAlarmLinkDelegate(QObject* parent = nullptr);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
};

class CAlarmLinkPanel : public QFrame
{
    Q_OBJECT

public:
    // The table's columns, and the values column 0 carries besides the device name.
    enum Column
    {
        DeviceColumn,
        ChannelColumn,
        WindowColumn,
        PresetColumn,
        StayTimeColumn,
        DeleteColumn,
        ColumnCount
    };
    static constexpr int KeyRole = Qt::UserRole + 2;
    static constexpr int DeviceRole = Qt::UserRole + 23;
    static constexpr int ChannelRole = Qt::UserRole + 24;

    explicit CAlarmLinkPanel(QWidget* parent = nullptr);

    // Binds the panel to the five blocks of a channel item's record (null unbinds); the table of
    // the previous binding goes back into its record first.
    void setChannel(long deviceID, int type, int channel, AlarmArmBlock* record);
    void storePolicies();
    void loadPolicies();
    void addPolicyRow(long deviceID, int channel, int reserved, int window, int preset, int stayTime);

    AlarmArmBlock* boundRecord() const { return m_record; }
    int loadedKind() const { return m_loadedKind; }
    QComboBox* alarmTypeBox() const { return m_cmbAlarmType; }
    QTableWidget* linkList() const { return m_linkList; }
    QTreeView* deviceTree() const { return m_deviceTree; }

signals:
    void configureChanged(int);

public slots:
    void changeAlarmTypeCmb(int nType);
    void onDeletePolicy();
    void onPolicyAlarmType(int index);
    void onTreeDoubleClicked(QModelIndex index);

private:
    QComboBox* m_cmbAlarmType = nullptr;
    QTableWidget* m_linkList = nullptr;
    QTreeView* m_deviceTree = nullptr;
    int m_loadedKind = -1;
    AlarmArmBlock* m_record = nullptr;
    long m_deviceID = 0;
    int m_type = 0;
    int m_channel = 0;
};
