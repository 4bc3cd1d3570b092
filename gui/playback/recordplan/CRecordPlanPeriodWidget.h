#pragma once
// The modal dialog "Record Plan Time": the six periods of one week day of a record plan, with their
// record types, and the week days the edited day is copied to. It edits its own copy of the plan;
// the caller takes it back with getPlan once the dialog was accepted.
#include "PelkoClient.h"

#include "gui/widgets/FramelessLook.h"

#include <QDialog>
#include <QList>

class QCheckBox;
class QTimeEdit;
class QToolButton;

class CRecordPlanPeriodWidget : public QDialog
{
    Q_OBJECT

public:
    CRecordPlanPeriodWidget(const RecordPlanTimeInfo* plan, int dayIndex, QWidget* parent = nullptr);

    int getPlan(RecordPlanTimeInfo* out) const;

    // The form, for tests and the screens tool.
    const QList<QTimeEdit*>& startEditors() const { return m_startEdits; }
    const QList<QTimeEdit*>& endEditors() const { return m_endEdits; }
    const QList<QCheckBox*>& normalBoxes() const { return m_normalBoxes; }
    const QList<QCheckBox*>& motionBoxes() const { return m_motionBoxes; }
    const QList<QCheckBox*>& alarmBoxes() const { return m_alarmBoxes; }
    const QList<QCheckBox*>& weekDayBoxes() const { return m_weekDayBoxes; }
    QCheckBox* allWeekBox() const { return m_allWeek; }

public slots:
    void onBtnOK();
    void onBtnCancel();
    void onSelectAllWeek(int state);

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildForm();
    void loadPeriods();
    void storePeriods();

    QList<QTimeEdit*> m_startEdits;
    QList<QTimeEdit*> m_endEdits;
    QList<QCheckBox*> m_normalBoxes;
    QList<QCheckBox*> m_motionBoxes;
    QList<QCheckBox*> m_alarmBoxes;
    QList<QCheckBox*> m_weekDayBoxes;
    QCheckBox* m_allWeek = nullptr;
    int m_dayIndex = 0;
    RecordPlanTimeInfo m_plan;
};
