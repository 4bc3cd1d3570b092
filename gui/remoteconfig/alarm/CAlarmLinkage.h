#pragma once
// CAlarmLinkage: the linkage section of the alarm pages, the part of a page's form that edits an
// EVENT_LINKAGE_INFO block (record, alarm output, snapshot and tour channels, PTZ actions, the two
// delays, the action switches and the weekly period).
//
// How a page uses it:
//   - construct it with the page as parent (its texts and toasts are translated in the page's
//     context) and put it into the page's layout; the camera masking page passes
//     "toolButtonPeriodSetting" as the period button's name, the alarm input page allows the
//     Interval row (its own field: fill and writeBack leave Interval alone);
//   - a page hides a row it does not offer with setRowAllowed(row, false);
//   - when a record has arrived: fill(block, video channels, alarm outputs);
//   - in onSaveConfig: if (!writeBack(block)) return; then the base sends the record.
//
// The lists hold the working copy of the linkage, one item per channel or output with its state
// in Qt::UserRole: a mask row's item is true when linked, a PTZ item is Opr * 65536 + Param. The
// block itself is not touched between fill and writeBack except for its period, which the period
// dialog's OK copies into the block shown. A mask lists at most 128 channels or outputs and the
// PTZ table at most 64 channels, the room the block has.
//
// A row that is hidden (a page's choice, no alarm outputs, a single channel's tour) goes back as
// loaded: its mask, switch and delay are neither changed nor checked on save. The video detection
// pages save the lists of hidden rows as they stand instead (setHiddenListsSaved): the masks,
// PTZ actions and switches are written from their lists whether shown or not, while a hidden
// delay still goes back as loaded and unchecked.
#include "gui/remoteconfig/alarm/CAlarmPeriod.h"
#include "platform/configrecords/AlarmLinkage.h"

#include <QList>
#include <QString>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QToolButton;

class CAlarmLinkage : public QWidget
{
    Q_OBJECT

public:
    enum Row
    {
        PeriodRow,
        IntervalRow, // the alarm input page's own field
        AlarmOutRow,
        RecordRow,
        SnapshotRow,
        TourRow,
        PtzRow,
        WriteLogPair,
        ShowMessagePair,
        SendEmailPair,
        BuzzerPair,
        FtpPair,
        MobileMsgPair, // loaded, never written
        PhoneReportPair,
        MultiMediaPair, // loaded, never written
        RowCount
    };

    explicit CAlarmLinkage(QWidget* page,
                           const QString& periodButtonName = QStringLiteral("toolButtoPeriodSetting"));

    // Shows a block in the controls; the period dialog is loaded with its period. The block must
    // stay where it is until the next fill: the period dialog's OK writes into it.
    void fill(EVENT_LINKAGE_INFO* block, int videoChannels, int alarmOutputs);
    // Writes the controls into a block; false, with a toast, when a delay is out of range (the
    // fields written before the failed check stay written).
    bool writeBack(EVENT_LINKAGE_INFO* block);

    // Whether the page offers a row at all. Interval, MobileMsg and MultiMedia are off at first.
    void setRowAllowed(Row row, bool allowed);
    bool isRowShown(Row row) const;
    // Whether hidden mask rows, PTZ actions and switches are written from their lists on save.
    void setHiddenListsSaved(bool saved) { m_saveHiddenLists = saved; }
    // Whether "Setting" runs the period dialog modally (exec) or beside the page (show).
    void setPeriodModal(bool modal) { m_periodModal = modal; }
    CAlarmPeriod* periodDialog() const { return m_period; }
    // The alarm input page's Interval field (integers 0-600), which the page fills and reads.
    QLineEdit* intervalField() const { return m_interval; }
    // The block shown since the last fill; null before.
    EVENT_LINKAGE_INFO* shownBlock() const { return m_block; }

    // The item text of a mask row and of the PTZ list.
    QString maskItemText(int index, bool linked) const;
    QString ptzItemText(int index, int opr, const QString& number) const;

public slots:
    void onAlarmOutChannelSelected(int index);
    void onRecordChannelSelected(int index);
    void onSnapshotChannelSelected(int index);
    void onTourChannelSelected(int index);
    void onAlarmOutEnableStatusChanged(int state);
    void onRecordEnableStatusChanged(int state);
    void onSnapshotEnableStatusChanged(int state);
    void onTourEnableStatusChanged(int state);
    void onPTZActivitionChannelSelected(int index);
    void onPTZActiveOprSelected(int index);
    void onPTZActivitionParamEdit(QString text);
    void onBtnPeriodSetting();
    void onGetAlarmPeriod();

private:
    struct MaskRow
    {
        QComboBox* list = nullptr;
        QCheckBox* toggle = nullptr;
    };
    QString text(const char* source) const;
    QLabel* addLabel(const char* name, const char* source);
    MaskRow addMaskRow(Row row, const char* prefix, const char* title);
    QLineEdit* addDelay(Row row, const char* prefix, int top);
    void addActionPair(Row row, int gridRow, int gridColumn, const char* labelName, const char* comboName,
                       const char* title);
    void fillMaskRow(const MaskRow& row, const uint8_t* mask, int count);
    void showChosen(const MaskRow& row, int index);
    void rewriteChosen(const MaskRow& row, int state);
    QString ptzActionName(int opr) const;
    void applyRowVisibility();

    QString m_context;
    QGridLayout* m_grid = nullptr;
    CAlarmPeriod* m_period = nullptr;
    bool m_periodModal = true;
    bool m_saveHiddenLists = false;
    EVENT_LINKAGE_INFO* m_block = nullptr;
    QToolButton* m_periodButton = nullptr;
    QLineEdit* m_interval = nullptr;
    MaskRow m_alarmOut;
    MaskRow m_record;
    MaskRow m_snapshot;
    MaskRow m_tour;
    QLineEdit* m_alarmOutDelay = nullptr;
    QLineEdit* m_recordDelay = nullptr;
    QComboBox* m_ptzChannel = nullptr;
    QComboBox* m_ptzOpr = nullptr;
    QLineEdit* m_ptzParam = nullptr;
    QComboBox* m_actions[RowCount] = {}; // by Row, the action pairs only
    QList<QWidget*> m_rowWidgets[RowCount];
    bool m_allowed[RowCount] = {};
    bool m_fillShows[RowCount] = {};
};
