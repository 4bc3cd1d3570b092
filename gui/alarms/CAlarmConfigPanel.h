#pragma once
// CAlarmConfigPanel: the top of the alarm arming family: a device tree on the left and, on the
// right, the arm settings of the pressed device with "Apply" below them. No page makes it.
#include <QFrame>
#include <QModelIndex>

class CAlarmDefinedPanel;
class QLabel;
class QToolButton;
class QTreeView;

class CAlarmConfigPanel : public QFrame
{
    Q_OBJECT

public:
    explicit CAlarmConfigPanel(QWidget* parent = nullptr);

    void setDevice(long deviceID);

    QTreeView* deviceTree() const { return m_tree; }
    CAlarmDefinedPanel* definedPanel() const { return m_definedTable; }
    QToolButton* applyButton() const { return m_btnApply; }

public slots:
    void onTreePressed(QModelIndex index);
    void onApply();

private:
    QTreeView* m_tree = nullptr;
    QLabel* m_lbDefinCfg = nullptr;
    CAlarmDefinedPanel* m_definedTable = nullptr;
    QToolButton* m_btnApply = nullptr;
};
