/*
 * Offers two independent widgets: a row with a name and three check boxes, and a five-column table
 * edited through its delegate. The delegate keeps a cell's state as a number under StateRole,
 * apart from the text the cell shows. Opening an editor reads that number into a combo box, and
 * committing writes back both the number and a matching text. Column 0 is left to the default text
 * editing.
 */
#include "gui/alarms/CAlarmDefinedTable.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>

CAlarmDefinedChannelUnit::CAlarmDefinedChannelUnit(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("CAlarmDefinedChannelUnit"));
    setWindowTitle(QStringLiteral("CAlarmDefinedChannelUnit"));
    resize(247, 28);
    auto* layout = new QHBoxLayout(this);
    layout->setObjectName(QStringLiteral("horizontalLayout"));
    layout->setSpacing(6);
    layout->setContentsMargins(0, 0, 0, 0);
    m_lbName = new QLabel(tr("TextLabel"), this);
    m_lbName->setObjectName(QStringLiteral("m_lbName"));
    m_ckbEnable = new QCheckBox(this);
    m_ckbEnable->setObjectName(QStringLiteral("m_ckbEnable"));
    m_ckbDay = new QCheckBox(tr("RadioButton"), this);
    m_ckbDay->setObjectName(QStringLiteral("m_ckbDay"));
    m_ckbNight = new QCheckBox(tr("RadioButton"), this);
    m_ckbNight->setObjectName(QStringLiteral("m_ckbNight"));
    // The casts give the braced list one common element type, which the loop needs; the list's
    // order is the order from left to right.
    for (QWidget* w : {static_cast<QWidget*>(m_lbName), static_cast<QWidget*>(m_ckbEnable),
                       static_cast<QWidget*>(m_ckbDay), static_cast<QWidget*>(m_ckbNight)})
        layout->addWidget(w);
    // An explicitly hidden widget does not appear along with its parent, so whoever uses the row
    // has to show it.
    hide();
}

// Sets the two boxes to opposite states. They are plain check boxes in no exclusive group, so a
// click on one does not change the other.
void CAlarmDefinedChannelUnit::setDayMode(bool day)
{
    m_ckbDay->setChecked(day);
    m_ckbNight->setChecked(!day);
}

CAlarmDefinedTableDelegate::CAlarmDefinedTableDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

// Only the height is fixed, at 18; the width is still the one the base class works out from the
// cell's contents.
QSize CAlarmDefinedTableDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    size.setHeight(18);
    return size;
}

// The position of an entry is what gets stored as the cell's state, so entries must not be
// reordered without regard to setModelData().
QWidget* CAlarmDefinedTableDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                                  const QModelIndex& index) const
{
    if (index.column() == 0)
        return QStyledItemDelegate::createEditor(parent, option, index);
    auto* box = new QComboBox(parent);
    box->addItem(QStringLiteral("Alarm.NoDefined"));
    box->addItem(QStringLiteral("Alarm.Defined"));
    return box;
}

void CAlarmDefinedTableDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    if (auto* box = qobject_cast<QComboBox*>(editor)) {
        // A cell that was never edited has no StateRole value; the invalid QVariant converts to 0,
        // which selects the first entry.
        box->setCurrentIndex(index.data(StateRole).toInt());
        return;
    }
    QStyledItemDelegate::setEditorData(editor, index);
}

void CAlarmDefinedTableDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                              const QModelIndex& index) const
{
    // The editor's type decides here, not the column, so column 0 with its default editor goes to
    // the base class.
    auto* box = qobject_cast<QComboBox*>(editor);
    if (!box) {
        QStyledItemDelegate::setModelData(editor, model, index);
        return;
    }
    const int state = box->currentIndex();
    // The number is written first and whatever its value, while the text is written only for an
    // index within kTexts. Index 0 stores 0 and "Alarm.NoDefined"; index -1, an empty selection,
    // stores -1 and leaves the old text. QTableWidgetItem treats EditRole and DisplayRole as one,
    // so the text written is also the text shown.
    model->setData(index, state, StateRole);
    static const char* const kTexts[] = {"Alarm.NoDefined", "Alarm.DayTime", "Alarm.Night"};
    if (state >= 0 && state <= 2)
        model->setData(index, QLatin1String(kTexts[state]), Qt::EditRole);
}

CAlarmDefinedTable::CAlarmDefinedTable(QWidget* parent) : QTableWidget(parent)
{
    // Column 0 names the channel and columns 1 to 4 are alarm kinds; the delegate relies on the
    // channel column being first. No rows are created here.
    setColumnCount(5);
    setHorizontalHeaderLabels({QStringLiteral("Alarm.Channel"), QStringLiteral("Alarm.Motion Detect"),
                               QStringLiteral("Alarm.Video Cover"), QStringLiteral("Alarm.Video Lose"),
                               QStringLiteral("Alarm.OuterAlarm")});
    horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // A view does not own its delegate; passing the table as parent is what gets the delegate
    // deleted with it.
    setItemDelegate(new CAlarmDefinedTableDelegate(this));
}
