/*
 * Builds the new plan dialog, three tabbed pages with a row of buttons, and keeps the buttons in
 * step with the page shown. The source page turns channels checked in its device tree into table
 * rows, using the alarm type chosen at that moment. The linkage page holds two tabs that share one
 * tree and table layout and differ in their translation context. Page changes run in a circle: a
 * button moves m_page and emits changeTabShow, the tab widget switches, and its currentChanged
 * signal reaches onchangeBtnShow, which sets the buttons and m_page.
 */
#include "gui/alarms/CAlarmConfigNewPlanWidget.h"
#include "gui/app/AppLog.h"

#include "gui/app/GlobalLogic.h"
#include "gui/liveview/CDeviceTreeWidget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDebug>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QSplitter>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <algorithm>

namespace {

const char* const kTransparentTabs = "QTabWidget{background:transparent;}";

// The model must already have its header labels, because the widths are measured against them.
// With no edit triggers the user cannot open a cell for editing, even where the item itself is
// marked editable.
QTableView* makeTable(QWidget* parent, QStandardItemModel* model, const QList<int>& widths)
{
    auto* view = new QTableView(parent);
    view->setModel(model);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setSelectionMode(QAbstractItemView::NoSelection);
    // The given widths, or the header's own where its title needs more.
    for (int c = 0; c < widths.size(); ++c)
        view->setColumnWidth(c, std::max(widths[c], view->horizontalHeader()->sectionSizeHint(c)));
    return view;
}

// Empty widget that holds a grid cell at a fixed size, so the fields beside it keep their place.
QWidget* fixedGap(QWidget* parent, int width, int height)
{
    auto* gap = new QWidget(parent);
    gap->setFixedSize(width, height);
    return gap;
}

} // namespace

// ---- CNewPlanSource ----

CNewPlanSource::CNewPlanSource(QWidget* parent) : QWidget(parent)
{
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(5, 5, 5, 5);
    grid->setSpacing(5);
    auto* typeLabel = new QLabel(tr("Alarm Type"), this);
    typeLabel->setFixedSize(85, 25);
    grid->addWidget(typeLabel, 0, 0);
    m_alarmType = new QComboBox(this);
    // The order must match the case numbers in onchangedAlarmType, which works by index; entry 0
    // means no type is chosen.
    m_alarmType->addItems({tr("Null"), tr("Cameca Masking"), tr("Motion Detect"), tr("Vdieo Loss"),
                           tr("Disk Full"), tr("Disk Error"), tr("External")});
    // 100 pixels wide unless the longest type needs more.
    m_alarmType->setFixedSize(std::max(100, m_alarmType->sizeHint().width()), 25);
    grid->addWidget(m_alarmType, 0, 1);
    auto* stretch = new QWidget(this);
    stretch->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    grid->addWidget(stretch, 0, 2);
    auto* splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setStyleSheet(QStringLiteral("QSplitter::handle { background-color: black }"));
    grid->addWidget(splitter, 1, 0, 1, 3);
    m_tree = new CDeviceTreeWidget(this, 3);
    m_tree->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    grid->addWidget(m_tree, 2, 0, 1, 2);
    // Columns follow the order of the texts built in onchangedChannelCheck: number, channel, type,
    // operation.
    m_model = new QStandardItemModel(0, 4, this);
    m_model->setHorizontalHeaderLabels({tr("No."), tr("Channel Name"), tr("Alarm Type"), tr("Operation")});
    m_table = makeTable(this, m_model, {40, 200, 150, 150});
    grid->addWidget(m_table, 2, 2);

    connect(m_tree, &CDeviceTreeWidget::changedChannelCheck, this, &CNewPlanSource::onchangedChannelCheck);
    connect(m_tree, &CDeviceTreeWidget::clearSourcetable, this, &CNewPlanSource::onclearSourcetable);
    // Connected after the combo box is filled, so the automatic selection of entry 0 does not call
    // the slot.
    connect(m_alarmType, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &CNewPlanSource::onchangedAlarmType);
    // Selecting a channel in the tree is meant for no one here.
}

void CNewPlanSource::onchangedAlarmType(int index)
{
    // Only the text for later rows is set here; rows already in the table keep the type they were
    // added with. Index 0, and -1 for no selection, clear it.
    switch (index) {
    case 1:
        m_alarmTypeText = tr("Camera Masking");
        break;
    case 2:
        m_alarmTypeText = tr("Motion Detect");
        break;
    case 3:
        m_alarmTypeText = tr("Video Loss");
        break;
    case 4:
        m_alarmTypeText = tr("Disk Full");
        break;
    case 5:
        m_alarmTypeText = tr("Disk Error");
        break;
    case 6:
        m_alarmTypeText = tr("External");
        break;
    default:
        m_alarmTypeText.clear();
        break;
    }
}

void CNewPlanSource::onclearSourcetable()
{
    qCDebug(lcTarvo) << "new plan source: the checked channels changed";
    // Removing the rows, unlike clearing the model, keeps the header labels and column count. The
    // next row added is number 1 again.
    m_model->removeRows(0, m_model->rowCount());
}

void CNewPlanSource::onchangedChannelCheck(long deviceID, int channel)
{
    // Without a chosen alarm type a checked channel adds no row.
    if (m_alarmType->currentIndex() < 1)
        return;
    Pelko_DeviceInfo device;
    // The record is initialised before the lookup fills it.
    initDeviceInfo(&device);
    CGlobalLogic::instance()->getDeviceInfo(deviceID, &device);
    // qstrnlen stops at the end of the array, so a name that fills it without a terminating zero
    // is not read beyond it.
    const QString name = QString::fromLocal8Bit(device.Name, int(qstrnlen(device.Name, sizeof device.Name)));
    const int row = m_model->rowCount();
    m_model->insertRow(row);
    // The channel counts from 0 and is shown from 1: channel 2 of a device named Gate, added to an
    // empty table, gives number 1 and Gate/3 when the slash is not translated.
    const QStringList texts = {QStringLiteral("%1").arg(row + 1),
                               QStringLiteral("%1%2%3").arg(name, tr("/")).arg(channel + 1), m_alarmTypeText,
                               tr("")};
    for (int c = 0; c < texts.size(); ++c) {
        auto* item = new QStandardItem;
        // QStandardItem treats the edit and display roles as one, so this is also the text shown.
        item->setData(texts[c], Qt::EditRole);
        item->setTextAlignment(Qt::AlignCenter);
        item->setEditable(true);
        m_model->setItem(row, c, item);
    }
}

// ---- the linkage tabs ----

CNewPlanLinkageTable::CNewPlanLinkageTable(const char* context, QWidget* parent) : QWidget(parent)
{
    // This local tr takes the place of the class's own, so texts are looked up under the context
    // the derived class passes and each tab can have its own translations.
    auto tr = [context](const char* text) { return QCoreApplication::translate(context, text); };
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(5, 5, 5, 5);
    row->setSpacing(5);
    m_tree = new CDeviceTreeWidget(this, 3);
    m_tree->setFixedWidth(190);
    // The tree reaches as far down as the page goes (63533 is its ceiling, not its height).
    m_tree->setMaximumHeight(63533);
    // Only the vertical policy changes; the horizontal one is read back and kept, and the width
    // stays at 190.
    m_tree->setSizePolicy(m_tree->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    row->addWidget(m_tree);
    m_model = new QStandardItemModel(0, 6, this);
    m_model->setHorizontalHeaderLabels({tr("Linkage Channel"), tr("Video"), tr("Record"), tr("Preset"),
                                        tr("Remaining time(s)"), tr("Operation")});
    // One width per header label, in the same order; makeTable widens a column whose title needs
    // more.
    m_table = makeTable(this, m_model, {150, 70, 50, 50, 70, 50});
    row->addWidget(m_table);
}

// The class name is passed as the translation context, so renaming the class without this string,
// or the reverse, would part the texts from their translations.
CNewPlanLinkageChannel::CNewPlanLinkageChannel(QWidget* parent)
    : CNewPlanLinkageTable("CNewPlanLinkageChannel", parent)
{
}

CNewPlanLinkageAlarmOutput::CNewPlanLinkageAlarmOutput(QWidget* parent)
    : CNewPlanLinkageTable("CNewPlanLinkageAlarmOutput", parent)
{
}

CNewPlanLinkage::CNewPlanLinkage(QWidget* parent) : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    m_tabs = new QTabWidget(this);
    m_tabs->setStyleSheet(QLatin1String(kTransparentTabs));
    m_tabs->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // The pages are made as children of the tab widget, which also owns them once they are added.
    m_channel = new CNewPlanLinkageChannel(m_tabs);
    m_channel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_alarmOutput = new CNewPlanLinkageAlarmOutput(m_tabs);
    m_alarmOutput->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_tabs->addTab(m_channel, tr("Channel"));
    m_tabs->addTab(m_alarmOutput, tr("Alarm Output"));
    row->addWidget(m_tabs);
}

CNewPlanSetTime::CNewPlanSetTime(QWidget* parent) : QWidget(parent) {}

// ---- CAlarmConfigNewPlanWidget ----

CAlarmConfigNewPlanWidget::CAlarmConfigNewPlanWidget(QWidget* parent) : CFramelessDialog(parent, Family::Pale)
{
    setObjectName(QStringLiteral("NewPlanDlg"));
    setContentsMargins(6, 38, 6, 6);
    // The starting size is also the minimum, so the dialog can grow but not shrink below it.
    setMinimumSize(900, 700);
    resize(900, 700);

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(15, 15, 15, 15);
    grid->setSpacing(10);
    // This gap and the one in column 6 complete the seven columns that the tab widget below spans;
    // the buttons use columns 4 to 6 of the same grid.
    grid->addWidget(fixedGap(this, 150, 25), 0, 0);
    auto* nameLabel = new QLabel(tr("Name"), this);
    nameLabel->setFixedSize(55, 25);
    grid->addWidget(nameLabel, 0, 1);
    m_name = new QLineEdit(this);
    m_name->setFixedSize(150, 25);
    grid->addWidget(m_name, 0, 2);
    grid->addWidget(new QLabel(tr("Describe"), this), 0, 3);
    m_describe = new QLineEdit(this);
    m_describe->setFixedSize(200, 25);
    grid->addWidget(m_describe, 0, 4);
    m_enable = new QCheckBox(tr("Enable"), this);
    m_enable->setFixedSize(85, 25);
    grid->addWidget(m_enable, 0, 5);
    grid->addWidget(fixedGap(this, 85, 25), 0, 6);

    m_tabs = new QTabWidget(this);
    m_tabs->setStyleSheet(QLatin1String(kTransparentTabs));
    m_tabs->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_source = new CNewPlanSource(m_tabs);
    m_linkage = new CNewPlanLinkage(m_tabs);
    m_time = new CNewPlanSetTime(m_tabs);
    // The casts give the braced list one element type, which the loop needs because the three
    // pages are of different classes.
    for (QWidget* page :
         {static_cast<QWidget*>(m_source), static_cast<QWidget*>(m_linkage), static_cast<QWidget*>(m_time)})
        page->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // The order fixes the page numbers 0, 1 and 2 that onchangeBtnShow tests.
    m_tabs->addTab(m_source, tr("Source"));
    m_tabs->addTab(m_linkage, tr("Linkage"));
    m_tabs->addTab(m_time, tr("Time"));
    grid->addWidget(m_tabs, 1, 0, 1, 7);

    auto button = [this](const QString& text) {
        auto* b = new QToolButton(this);
        b->setText(text);
        b->setFixedSize(85, 30);
        return b;
    };
    // Hidden by hand because the first page was selected while the tabs were being added, before
    // currentChanged was connected.
    m_previous = button(QStringLiteral("Previous"));
    m_previous->hide();
    grid->addWidget(m_previous, 2, 4);
    m_next = button(tr("Next"));
    grid->addWidget(m_next, 2, 5);
    m_cancel = button(tr("Cancel"));
    grid->addWidget(m_cancel, 2, 6);

    // A click on a tab arrives here too, so m_page follows it and the buttons carry on from the
    // page shown.
    connect(m_tabs, &QTabWidget::currentChanged, this, &CAlarmConfigNewPlanWidget::onchangeBtnShow);
    connect(m_previous, &QToolButton::clicked, this, &CAlarmConfigNewPlanWidget::onPreChangeTabShow);
    connect(m_next, &QToolButton::clicked, this, &CAlarmConfigNewPlanWidget::onNextChangeTabShow);
    connect(m_cancel, &QToolButton::clicked, this, &CAlarmConfigNewPlanWidget::onCancel);
    // Setting the index that is already current emits no currentChanged, so the circle of signals
    // ends after one turn.
    connect(this, &CAlarmConfigNewPlanWidget::changeTabShow, m_tabs, &QTabWidget::setCurrentIndex);
    centreOnScreen();
}

void CAlarmConfigNewPlanWidget::onCancel()
{
    close();
}

void CAlarmConfigNewPlanWidget::onchangeBtnShow(int index)
{
    // The tab widget reports -1 when it has no current page; that and other numbers without a page
    // leave the buttons and m_page alone.
    if (index < 0 || index > 2)
        return;
    // Page 0 has no Previous, page 1 shows Previous and Next, and on page 2 the second button
    // reads Save.
    m_previous->setVisible(index != 0);
    m_next->setText(index == 2 ? tr("Save") : tr("Next"));
    m_cancel->show();
    m_page = index;
}

void CAlarmConfigNewPlanWidget::onPreChangeTabShow()
{
    // The button is hidden on page 0, so a click comes from a later page: from page 2 this asks
    // for page 1.
    --m_page;
    emit changeTabShow(m_page);
}

void CAlarmConfigNewPlanWidget::onNextChangeTabShow()
{
    // From page 0 this asks for page 1; onchangeBtnShow then stores the same number and shows
    // Previous.
    ++m_page;
    emit changeTabShow(m_page);
}
