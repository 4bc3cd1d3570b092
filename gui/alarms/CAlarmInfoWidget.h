#pragma once
// CAlarmInfoWidget: the alarm list page (page 12). A view of the shared alarm list that the item
// models fill from incoming device alarms: how many are untreated of how many listed, marking one
// alarm (double-click on its processing status) or all (the count button) processed, and emptying
// the list, by hand or when the total passes this instance's maximum of kept alarms. Every
// instance shows the same model; the rows, their flags and the counter live in CModelManager.
#include "gui/widgets/CDropWidget.h"

#include <QModelIndex>
#include <QVariant>

class QComboBox;
class QLabel;
class QTableView;
class QToolButton;

class CAlarmInfoWidget : public CDropWidget
{
    Q_OBJECT

public:
    explicit CAlarmInfoWidget(QWidget* parent = nullptr);

    static constexpr int kDefaultMaxAlarmInfoNum = 30000;
    // The maximum a stored "System/MaxAlarmInfoNum" stands for: a positive number as it is; a
    // missing value, a text that is no number, 0 or a negative number the default.
    static int maximumFromSetting(const QVariant& stored);

    // This instance's maximum from now on (the client settings page passes its new value); 0 or
    // less means the default.
    void setMaxAlarmInfoNum(int maximum);
    int maxAlarmInfoNum() const { return m_maxAlarmInfoNum; }

    QTableView* table() const { return m_table; }
    QToolButton* countButton() const { return m_countButton; }
    QToolButton* clearButton() const { return m_clearButton; }
    QLabel* countLabel() const { return m_countLabel; }
    QLabel* logsNumberLabel() const { return m_logsNumberLabel; }
    QComboBox* logsNumberCombo() const { return m_logsNumberCombo; }

public slots:
    void onUpdateAlarmNum(int total, int untreated);
    void onProcessAllInfo();
    void onItemDoubleClicked(const QModelIndex& index);

private:
    QTableView* m_table = nullptr;
    QToolButton* m_countButton = nullptr;
    QToolButton* m_clearButton = nullptr;
    QLabel* m_countLabel = nullptr;
    QLabel* m_logsNumberLabel = nullptr;
    QComboBox* m_logsNumberCombo = nullptr;
    int m_maxAlarmInfoNum = kDefaultMaxAlarmInfoNum;
};
