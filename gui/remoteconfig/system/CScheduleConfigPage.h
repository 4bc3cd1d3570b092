#pragma once
// CScheduleConfigPage: what the record schedule page (CRecordConfig, code 35) and the snapshot
// schedule page (CSnapConfig, code 36) share. Both edit one channel's record: the page's own
// options on top, then the mode (Auto follows the weekly schedule, Manual, Close), the weekly
// schedule grid (CWeekSchedule) and Apply, OK and Cancel.
//
// - The form is filled only from a record of the page's own code for the bound device and
//   channel; a record of another page leaves the operator's edits alone.
// - The mode goes into the record at the click; a save does not write it again, so a mode the
//   page does not know goes back as it came.
// - Apply and OK are refused until a record of this page has arrived (after a failed read the
//   buffer holds zeros, not the device's settings), then check the page's options and, in Auto
//   mode, the sections of the form.
#include "gui/remoteconfig/CConfigPageBase.h"

#include "gui/widgets/BoundedNumber.h"

class CWeekSchedule;
class QLabel;
class QRadioButton;
class QToolButton;
class QVBoxLayout;

class CScheduleConfigPage : public CConfigPageBase
{
    Q_OBJECT

public:
    CWeekSchedule* schedule() const { return m_schedule; }
    QLabel* modeLabel() const { return m_modeLabel; }
    QRadioButton* autoButton() const { return m_auto; }
    QRadioButton* manualButton() const { return m_manual; }
    QRadioButton* closeButton() const { return m_close; }
    QToolButton* applyButton() const { return m_apply; }
    QToolButton* okButton() const { return m_ok; }
    QToolButton* cancelButton() const { return m_cancel; }

    static QString sectionsInvalidText();

signals:
    void returnToMainPanel();

public slots:
    void onUpdateConfig(int nType, long lDeviceID, int nChannel, char* pConfig) override;
    void onSaveConfig() override;
    void onWeekChanged(int index);
    void onModeChanged();
    void onOK();
    void onApply();

protected:
    // type and length: the page's record; scheduleOffset and modeOffset: where its schedule and
    // mode word lie in it; context: the page class whose translations the texts take.
    CScheduleConfigPage(QWidget* parent, int type, int length, int scheduleOffset, int modeOffset,
                        const char* context);

    // Where a page puts its own rows, above the mode row.
    QVBoxLayout* optionsLayout() const { return m_options; }
    // The page's own fields: filled from the record, checked before a save (false: a toast was
    // shown, nothing is saved) and written into the record.
    virtual void fillOptions() = 0;
    virtual bool optionsValid() { return true; }
    virtual void storeOptions() = 0;
    QString text(const char* source) const;

private:
    bool saveForm();
    int32_t mode() const;
    void setMode(int32_t mode);

    const char* m_context;
    int m_modeOffset = 0;
    CWeekSchedule* m_schedule = nullptr;
    QVBoxLayout* m_options = nullptr;
    QLabel* m_modeLabel = nullptr;
    QRadioButton* m_auto = nullptr;
    QRadioButton* m_manual = nullptr;
    QRadioButton* m_close = nullptr;
    QToolButton* m_apply = nullptr;
    QToolButton* m_ok = nullptr;
    QToolButton* m_cancel = nullptr;
};
