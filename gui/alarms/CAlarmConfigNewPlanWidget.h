#pragma once
// CAlarmConfigNewPlanWidget: a three-page dialog for composing an alarm plan: a name, a
// description and "Enable" at the top, the pages "Source" (an alarm type and the checked channels
// it applies to), "Linkage" (tabs "Channel" and "Alarm Output") and "Time", stepped through with
// "Previous", "Next" ("Save" on the last page) and "Cancel". It keeps its inputs only in its
// controls; only the "Source" page reacts to input. No page makes it.
#include "gui/widgets/CFramelessDialog.h"

#include <QString>
#include <QWidget>

class CDeviceTreeWidget;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QStandardItemModel;
class QTabWidget;
class QTableView;
class QToolButton;

class CNewPlanSource : public QWidget
{
    Q_OBJECT

public:
    explicit CNewPlanSource(QWidget* parent = nullptr);

    CDeviceTreeWidget* deviceTree() const { return m_tree; }
    QComboBox* alarmTypeBox() const { return m_alarmType; }
    QTableView* sourceTable() const { return m_table; }
    QStandardItemModel* sourceModel() const { return m_model; }
    QString alarmTypeText() const { return m_alarmTypeText; }

public slots:
    void onchangedChannelCheck(long deviceID, int channel);
    void onchangedAlarmType(int index);
    void onclearSourcetable();

private:
    CDeviceTreeWidget* m_tree = nullptr;
    QComboBox* m_alarmType = nullptr;
    QTableView* m_table = nullptr;
    QStandardItemModel* m_model = nullptr;
    QString m_alarmTypeText;
};

// The two linkage tabs share one form: a device tree and a table nothing fills.
class CNewPlanLinkageTable : public QWidget
{
    Q_OBJECT

public:
    CNewPlanLinkageTable(const char* context, QWidget* parent);

    CDeviceTreeWidget* deviceTree() const { return m_tree; }
    QTableView* table() const { return m_table; }
    QStandardItemModel* model() const { return m_model; }

private:
    CDeviceTreeWidget* m_tree = nullptr;
    QTableView* m_table = nullptr;
    QStandardItemModel* m_model = nullptr;
};

class CNewPlanLinkageChannel : public CNewPlanLinkageTable
{
    Q_OBJECT

public:
    explicit CNewPlanLinkageChannel(QWidget* parent = nullptr);
};

class CNewPlanLinkageAlarmOutput : public CNewPlanLinkageTable
{
    Q_OBJECT

public:
    explicit CNewPlanLinkageAlarmOutput(QWidget* parent = nullptr);
};

class CNewPlanLinkage : public QWidget
{
    Q_OBJECT

public:
    explicit CNewPlanLinkage(QWidget* parent = nullptr);

    QTabWidget* tabs() const { return m_tabs; }
    CNewPlanLinkageChannel* channelTab() const { return m_channel; }
    CNewPlanLinkageAlarmOutput* alarmOutputTab() const { return m_alarmOutput; }

private:
    QTabWidget* m_tabs = nullptr;
    CNewPlanLinkageChannel* m_channel = nullptr;
    CNewPlanLinkageAlarmOutput* m_alarmOutput = nullptr;
};

class CNewPlanSetTime : public QWidget
{
    Q_OBJECT

public:
    explicit CNewPlanSetTime(QWidget* parent = nullptr);
};

class CAlarmConfigNewPlanWidget : public CFramelessDialog
{
    Q_OBJECT

public:
    explicit CAlarmConfigNewPlanWidget(QWidget* parent = nullptr);

    int pageNumber() const { return m_page; }
    QTabWidget* tabs() const { return m_tabs; }
    CNewPlanSource* sourcePage() const { return m_source; }
    CNewPlanLinkage* linkagePage() const { return m_linkage; }
    CNewPlanSetTime* timePage() const { return m_time; }
    QLineEdit* nameEdit() const { return m_name; }
    QLineEdit* describeEdit() const { return m_describe; }
    QCheckBox* enableBox() const { return m_enable; }
    QToolButton* previousButton() const { return m_previous; }
    QToolButton* nextButton() const { return m_next; }
    QToolButton* cancelButton() const { return m_cancel; }

signals:
    void changeTabShow(int);

public slots:
    void onCancel();
    void onchangeBtnShow(int index);
    void onPreChangeTabShow();
    void onNextChangeTabShow();

private:
    int m_page = 0;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_describe = nullptr;
    QCheckBox* m_enable = nullptr;
    QTabWidget* m_tabs = nullptr;
    CNewPlanSource* m_source = nullptr;
    CNewPlanLinkage* m_linkage = nullptr;
    CNewPlanSetTime* m_time = nullptr;
    QToolButton* m_previous = nullptr;
    QToolButton* m_next = nullptr;
    QToolButton* m_cancel = nullptr;
};
