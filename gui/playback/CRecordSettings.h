#pragma once
// Function page 8: the weekly local recording schedule of each of the first 64 live windows and
// the library's local record settings (space kept free, package time, overwrite, record volumes).
// The page only edits and stores; the library keeps one plan per window and records on schedule.
#include "PelkoClient.h"
#include "gui/widgets/CDropWidget.h"

#include <QMap>
#include <memory>

class QCheckBox;
class QComboBox;
class QFrame;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTimeEdit;
class QToolButton;

class CRecordSettings : public CDropWidget
{
    Q_OBJECT

public:
    explicit CRecordSettings(QWidget* parent = nullptr);
    ~CRecordSettings() override;

    static void registerPage();

    // What tests read back.
    const QMap<QString, QCheckBox*>& diskBoxes() const { return m_diskBoxes; }
    QGridLayout* diskGrid() const { return m_diskGrid; }

public slots:
    void onCurrentWindow(int index);
    void onApply();
    void onCopy();
    void onPaste();
    void onCopyAll();
    void onDefault();
    void onCheckEveryDay(int state);

protected:
    void showEvent(QShowEvent* event) override;

private:
    // What the plan controls show: Apply stores what differs from what they showed when the
    // selected item's plan was read.
    struct FormPlan
    {
        bool enable = false;
        int begin = 0;
        int end = 0;
        bool everyDay = false;
        QList<bool> days;
    };
    // What the storage group shows: Apply stores the record settings only when it differs from what
    // it showed when they were loaded.
    struct FormStorage
    {
        int leaveSpace = 0;
        int packageTime = 0;
        bool cover = false;
        QStringList checkedDisks;
        bool operator==(const FormStorage& other) const;
    };

    void buildForm();
    void buildDiskBoxes();
    void clearDiskBoxes();
    void loadRecordSettings();
    void fillWindowList();
    RecordPlanEntry* entryFor(int window);
    void showEntry(const RecordPlanEntry& entry);
    QList<QCheckBox*> dayBoxes() const;
    FormPlan formPlan() const;
    FormStorage formStorage() const;
    // The PELKO_RECORD_PLAN_* fields the user changed since the plan was read.
    int changedPlanFields() const;
    // The record settings to store: the form's values, and the stored disks with the boxes the user
    // ticked added and those unticked taken out. False, told, when a ticked volume lacks the room.
    bool settingsToStore(Pelko_RecordSettings* settings) const;

    std::map<int, std::unique_ptr<RecordPlanEntry>> m_plans;
    FormPlan m_shownPlan;
    FormStorage m_shownStorage;
    // The record disks as stored when the settings were loaded (some may have no box).
    QStringList m_storedDisks;
    int m_currentWindow = 0;
    QMap<QString, QCheckBox*> m_diskBoxes;
    RecordPlanEntry m_copiedPlan;
    bool m_hasCopiedPlan = false;

    QGroupBox* gridGroupBox = nullptr;
    QGridLayout* m_diskGrid = nullptr;
    QLabel* labelRecordPath = nullptr;
    QLineEdit* lineEditRecordPaths = nullptr;
    QPushButton* pushButtonBrowse = nullptr;
    QPushButton* pushButtonGoto = nullptr;
    QSpinBox* m_sbLeaveSpace = nullptr;
    QLabel* labelReseveSpace = nullptr;
    QSpinBox* m_sbPackageTime = nullptr;
    QLabel* labelPacketTime = nullptr;
    QRadioButton* m_rbStopRec = nullptr;
    QRadioButton* m_rbRecover = nullptr;
    QCheckBox* m_ckbEveryDay = nullptr;
    QFrame* m_weekFrame = nullptr;
    QCheckBox* m_ckbMonday = nullptr;
    QCheckBox* m_ckbTuesday = nullptr;
    QCheckBox* m_ckbWednesday = nullptr;
    QCheckBox* m_ckbThursday = nullptr;
    QCheckBox* m_ckbFriday = nullptr;
    QCheckBox* m_ckbSaturday = nullptr;
    QCheckBox* m_ckbSunday = nullptr;
    QCheckBox* m_ckbEnable = nullptr;
    QTimeEdit* m_teStart = nullptr;
    QTimeEdit* m_teEnd = nullptr;
    QToolButton* m_btnCopy = nullptr;
    QToolButton* m_btnPaste = nullptr;
    QToolButton* m_btnCopyALL = nullptr;
    QComboBox* comboBoxWindow = nullptr;
    QToolButton* m_btnApply = nullptr;
    QToolButton* m_btnDefault = nullptr;
};
