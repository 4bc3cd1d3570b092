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
    void buildForm();
    void buildDiskBoxes();
    void clearDiskBoxes();
    void loadRecordSettings();
    void fillWindowList();
    RecordPlanEntry* entryFor(int window);
    void showEntry(const RecordPlanEntry& entry);
    QList<QCheckBox*> dayBoxes() const;

    std::map<int, std::unique_ptr<RecordPlanEntry>> m_plans;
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
