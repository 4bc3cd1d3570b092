#pragma once
// The alarm definition widgets: for one device, whether each alarm kind of each channel is armed,
// and the kind's linkage policies. CAlarmDefinedPanel is a scroll area holding a header row and a
// drawer (CAlarmDefineDrawer) with one CAlarmChnlDefinedUint per video channel and per alarm
// channel; each item holds its channel's Pelko_AlarmArmConfig, read from the library, and one arm
// unit (CAlarmDefinedUnit: a label and a "Disarm"/"Arm" box) per alarm kind. Pressing an item binds
// the link panel to its record and shows the panel just below it; save() stores the link table and
// sends every item's record.
#include "gui/alarms/AlarmArmConfig.h"
#include "gui/widgets/CDrawerBox.h"

#include <QComboBox>
#include <QFrame>
#include <QList>
#include <QMap>
#include <QScrollArea>
#include <QString>

class CAlarmLinkPanel;
class QLabel;

// A combo box the mouse wheel never changes.
class CMyComboBox : public QComboBox
{
public:
    using QComboBox::QComboBox;

protected:
    void wheelEvent(QWheelEvent*) override {}
};

class CAlarmDefinedUnit : public QFrame
{
    Q_OBJECT

public:
    CAlarmDefinedUnit(int kind, QWidget* parent = nullptr);

    // 0 "Motion Detect", 1 "Camera Masking", 2 "Video Loss", 3 "IO Alarm", else "Alarm:<kind>".
    static QString kindText(int kind);
    // Binds the unit to an armed byte and shows it; null changes nothing.
    void bindFlag(unsigned char* flag);

    int kind() const { return m_kind; }
    QLabel* label() const { return m_label; }
    CMyComboBox* combo() const { return m_combo; }

public slots:
    void onCmbCurrentChanged(int nIndex);

private:
    int m_kind;
    unsigned char* m_flag = nullptr;
    QLabel* m_label = nullptr;
    CMyComboBox* m_combo = nullptr;
};

class CAlarmChnlDefinedUint : public CDrawerBoxItem
{
    Q_OBJECT

public:
    // type 0 a video channel, 1 an alarm channel; channel 0-based.
    CAlarmChnlDefinedUint(long deviceID, int type, int channel);

    // Sends this item's record alone; true when the library accepts it.
    bool save();

    long deviceID() const { return m_deviceID; }
    int type() const { return m_type; }
    int channel() const { return m_channel; }
    Pelko_AlarmArmConfig& record() { return m_record; }
    QList<CAlarmDefinedUnit*> units() const { return m_units; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    long m_deviceID;
    int m_type;
    int m_channel;
    Pelko_AlarmArmConfig m_record;
    QList<CAlarmDefinedUnit*> m_units;
};

class CAlarmDefineDrawer : public CDrawerBox
{
    Q_OBJECT

public:
    CAlarmDefineDrawer(CAlarmLinkPanel* linkPanel, QWidget* parent = nullptr);

public slots:
    void setCurrentItem(CDrawerBoxItem* pItem) override;

private:
    CAlarmLinkPanel* m_linkPanel;
};

class CAlarmDefinedPanel : public QScrollArea
{
    Q_OBJECT

public:
    explicit CAlarmDefinedPanel(QWidget* parent = nullptr);

    void setDevice(long deviceID);
    // Stores the link table into its record and sends every item's record; always true.
    bool save();
    void addChannelItem(int type, int channel);
    void clearChannelItems();

    CAlarmLinkPanel* linkPanel() const { return m_linkPanel; }
    CAlarmDefineDrawer* drawer() const { return m_drawer; }
    const QMap<QString, CAlarmChnlDefinedUint*>& items() const { return m_items; }
    long currentDevice() const { return m_device; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QFrame* m_frame = nullptr;
    CAlarmLinkPanel* m_linkPanel = nullptr;
    CAlarmDefineDrawer* m_drawer = nullptr;
    QMap<QString, CAlarmChnlDefinedUint*> m_items;
    bool m_hasDevice = false;
    long m_device = 0;
};
