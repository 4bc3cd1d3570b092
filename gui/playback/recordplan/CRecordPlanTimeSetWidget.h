#pragma once
// The "Time Set" tab of the record plan page: a record-plan channel's week plan as seven day bars
// under an hour scale, edited one day at a time in the period dialog, saved through the facade or
// reset to the default plan.
#include "PelkoClient.h"

#include <QList>
#include <QWidget>
#include <memory>

class QComboBox;
class QSignalMapper;
class QToolButton;

// One week day's bar: three rows (Normal, Motion, Alarm) of 24 hour cells with the periods of
// that day painted over them.
class CRecordPlanTimWeekDayWidget : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kLeftMargin = 6;
    static constexpr int kRightMargin = 6;
    static constexpr int kTopOffset = 0;
    static constexpr int kRowHeight = 14;

    explicit CRecordPlanTimWeekDayWidget(int dayIndex, QWidget* parent = nullptr);
    // Copies the plan into the bar and repaints it.
    int setPlan(const RecordPlanTimeInfo* plan);
    const RecordPlanTimeInfo& plan() const { return m_plan; }
    int dayIndex() const { return m_dayIndex; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_dayIndex;
    RecordPlanTimeInfo m_plan;
};

// The hour scale over the bars: 0 to 24 with a tick every half hour.
class CRecordPlanPeriodTextWidget : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kLabelWidth = 12;
    static constexpr int kLabelHeight = 12;
    static constexpr int kSideMargin = 6;
    static constexpr int kTickLength = 8;

    explicit CRecordPlanPeriodTextWidget(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

class CRecordPlanTimeSetWidget : public QWidget
{
    Q_OBJECT

public:
    explicit CRecordPlanTimeSetWidget(QWidget* parent = nullptr);
    ~CRecordPlanTimeSetWidget() override;

    // Fills the channel combo from records and loads the first channel's plan.
    void fillChannelList(const RecordPlanDeviceInfo* records, int count);

    // What tests read and press.
    QComboBox* channelCombo() const { return m_channelCombo; }
    const QList<CRecordPlanTimWeekDayWidget*>& dayWidgets() const { return m_dayWidgets; }
    QList<QToolButton*> periodButtons() const { return m_periodButtons; }
    const RecordPlanTimeInfo& editPlan() const { return m_editPlan; }
    const RecordPlanTimeInfo& savedPlan() const { return m_savedPlan; }

public slots:
    void onRecordChannelChanged(int index);
    void onPeriodSetSignalMapper(int day);
    void onBtnDefault();
    void onBtnSave();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildForm();
    bool isPlanChanged() const;
    void showPlan();

    QComboBox* m_channelCombo = nullptr;
    QList<CRecordPlanTimWeekDayWidget*> m_dayWidgets;
    QList<QToolButton*> m_periodButtons;
    QSignalMapper* m_periodSignalMapper = nullptr;
    RecordPlanTimeInfo m_savedPlan;
    RecordPlanTimeInfo m_editPlan;
    std::unique_ptr<RecordPlanDeviceInfo[]> m_devices;
    int m_deviceCount = 0;
    int m_currentIndex = -1;
    bool m_loaded = false;
};
