#pragma once
// CAlarmPeriod: the weekly period dialog of the alarm pages. It edits one ALARM_PERIOD_INFO (seven
// days of six time sections) one day at a time, or all days at once, and draws the whole week as
// a time line under the form.
//
// A page creates one dialog in its constructor, with itself as parent, and connects
// getAlarmPeriod() to a slot that copies alarmPeriod into its record. It loads the dialog with
// setAlarmPeriod(block, true) whenever a record arrives (without showing it), and again when the
// operator opens it; then it runs it with exec() or show(), as the page prefers. OK checks the
// sections, closes and emits getAlarmPeriod(); Cancel puts the block back as loaded and emits
// nothing.
//
// Sections 5 and 6 exist, are filled, stored and checked like the others, but stay hidden: the
// operator edits sections 1 to 4. The unused fields of every section are never written.
#include "gui/widgets/CFramelessDialog.h"
#include "platform/configrecords/AlarmLinkage.h"

#include <QList>
#include <QRect>

class QCheckBox;
class QComboBox;
class QLineEdit;

class CAlarmPeriod : public CFramelessDialog
{
    Q_OBJECT

public:
    explicit CAlarmPeriod(QWidget* parent = nullptr);

    // Loads a block (a null block: all zero) as the block edited and the block Cancel restores,
    // and shows today's day. The flag is kept for the caller; nothing depends on it.
    void setAlarmPeriod(const ALARM_PERIOD_INFO* period, bool flag);
    bool periodFlag() const { return m_flag; }

    // The block as edited; after OK, the result.
    ALARM_PERIOD_INFO alarmPeriod{};

    // The selector's entry whose sections the form shows (0-6 a day, 7 all days).
    int shownDay() const { return m_shownIndex; }
    // The time line's area in the dialog.
    QRect timeLine() const { return QRect(m_left, m_top, m_right - m_left, m_bottom - m_top); }

signals:
    void getAlarmPeriod();

public slots:
    void onbtnOK();
    void onbtnCancel();
    void onWeekChanged(int index);
    void onTimeChanged(const QString& text);
    void onTimeStateChanged(int state);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    enum TimeField
    {
        StartHour = 0,
        StartMinute = 1,
        EndHour = 2,
        EndMinute = 3
    };
    static constexpr int kAllDays = 7;

    void buildForm();
    void layOutTimeLine();
    void showDay(int index, bool trace);
    // Applies the typing rules to the 24 fields.
    void normaliseTimes();
    void storeForm(bool timesToo);
    bool sectionsInOrder() const;
    int fieldValue(int section, TimeField field) const;
    QList<int> targetDays() const;

    ALARM_PERIOD_INFO m_backup{};
    bool m_flag = false;
    bool m_connected = false;
    bool m_filling = false;
    int m_shownIndex = 0;
    QComboBox* m_week = nullptr;
    QWidget* m_timeLineArea = nullptr;
    QList<QCheckBox*> m_checks;
    QList<QLineEdit*> m_times;            // index = section * 4 + TimeField
    QList<QList<QWidget*>> m_sectionRows; // each section's check box, fields and separators
    // The time line's grid, from the placeholder's geometry.
    int m_left = 0;
    int m_right = 0;
    int m_top = 0;
    int m_bottom = 0;
    int m_rows[8] = {};
    int m_columns[11] = {};
};
