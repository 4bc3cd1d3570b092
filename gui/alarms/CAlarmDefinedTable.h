#pragma once
// Earlier forms of the arm settings that nothing creates: a channel row with day and night
// choices (CAlarmDefinedChannelUnit), and a table of channels by alarm kind whose cells are edited
// with a "defined" box (CAlarmDefinedTable with CAlarmDefinedTableDelegate).
#include <QFrame>
#include <QStyledItemDelegate>
#include <QTableWidget>

class QCheckBox;
class QLabel;

class CAlarmDefinedChannelUnit : public QFrame
{
    Q_OBJECT

public:
    explicit CAlarmDefinedChannelUnit(QWidget* parent = nullptr);

    void setDayMode(bool day);

    QLabel* nameLabel() const { return m_lbName; }
    QCheckBox* enableBox() const { return m_ckbEnable; }
    QCheckBox* dayBox() const { return m_ckbDay; }
    QCheckBox* nightBox() const { return m_ckbNight; }

private:
    QLabel* m_lbName = nullptr;
    QCheckBox* m_ckbEnable = nullptr;
    QCheckBox* m_ckbDay = nullptr;
    QCheckBox* m_ckbNight = nullptr;
};

class CAlarmDefinedTableDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    static constexpr int StateRole = 1111;

    explicit CAlarmDefinedTableDelegate(QObject* parent = nullptr);

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
};

class CAlarmDefinedTable : public QTableWidget
{
    Q_OBJECT

public:
    explicit CAlarmDefinedTable(QWidget* parent = nullptr);
};
