/*
 * Sends one firmware file to the devices checked in a table and shows how each of them gets on.
 * The constructor attaches the table to the model manager's batch upgrade model, whose first
 * column carries the check mark and the device id. onBtnUpgrade() collects the checked ids, starts
 * the batch and disables the Upgrade button. Progress then comes back as queued signals that fill
 * the progress and result cells, until a report with device id -1 enables the button again.
 */
#include "gui/devices/CBatchUpgradeWidget.h"
#include "gui/app/AppLog.h"

#include "gui/app/GlobalLogic.h"
#include "gui/app/ModelManager.h"
#include "gui/devices/DeviceTexts.h"
#include "gui/widgets/CItemProcessbarDelegate.h"
#include "gui/widgets/Choosers.h"
#include "gui/widgets/FancyMessageBox.h"

#include <QCheckBox>
#include <QDebug>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Column indexes in the batch upgrade model. The widths in the constructor follow the same order,
// so the progress column is the one 250 wide.
constexpr int kProgressColumn = 5;
constexpr int kResultColumn = 6;
// The library takes at most this many devices in one batch (the client holds 1000).
constexpr int kMaxBatch = 1024;

// Gives the cell at row and column, creating it when it was never set, for which
// QStandardItemModel::item() returns null. setItem() hands the new item to the model, which owns
// it from then on.
QStandardItem* itemAt(QStandardItemModel* model, int row, int column)
{
    QStandardItem* item = model->item(row, column);
    if (!item) {
        item = new QStandardItem;
        item->setTextAlignment(Qt::AlignCenter);
        item->setEditable(false);
        model->setItem(row, column, item);
    }
    return item;
}

} // namespace

CBatchUpgradeWidget::CBatchUpgradeWidget(QWidget* parent) : QWidget(parent)
{
    // The rows come from the manager's model; this page changes only their check marks and their
    // progress and result cells.
    m_model = CModelManager::instance()->getModel(MODEL_BATCH_UPGRADE);
    setObjectName(QStringLiteral("CBatchUpgradeWidget"));
    resize(893, 577);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(30, 30, 30, 30);
    auto* grid = new QGridLayout;
    grid->setContentsMargins(10, 10, 10, 10);
    grid->setSpacing(10);
    outer->addLayout(grid);

    m_note = new QLabel(
        tr("Note:During the upgrade, do not modify the device, remove the device, or restart the device!"),
        this);
    m_note->setObjectName(QStringLiteral("label"));
    m_note->setMinimumHeight(25);
    grid->addWidget(m_note, 0, 0, 1, 9);

    auto* fileLabel = new QLabel(tr("Upgrade File"), this);
    fileLabel->setObjectName(QStringLiteral("labelUpgradeFile"));
    fileLabel->setFixedSize(120, 30);
    m_path = new QLineEdit(this);
    m_path->setObjectName(QStringLiteral("lineEditUpgradeFilePath"));
    m_path->setMinimumWidth(400);
    m_path->setFixedHeight(30);
    // Only the file dialog fills the path.
    m_path->setEnabled(false);
    m_browse = new QToolButton(this);
    m_browse->setObjectName(QStringLiteral("toolButtonBroswe"));
    m_browse->setText(tr("Broswe"));
    m_browse->setMinimumSize(100, 30);
    grid->addWidget(fileLabel, 1, 0);
    grid->addWidget(m_path, 1, 1, 1, 7);
    grid->addWidget(m_browse, 1, 8);

    m_selectAll = new QCheckBox(tr("Select All"), this);
    m_selectAll->setObjectName(QStringLiteral("checkBoxSelectAll"));
    m_selectIpc = new QCheckBox(tr("Select All IPC"), this);
    m_selectIpc->setObjectName(QStringLiteral("checkBoxSelectAllIPC"));
    m_selectDvr = new QCheckBox(tr("Select All DVR"), this);
    m_selectDvr->setObjectName(QStringLiteral("checkBoxSelectAllDVR"));
    m_selectNvr = new QCheckBox(tr("Select All NVR"), this);
    m_selectNvr->setObjectName(QStringLiteral("checkBoxSelectAllNVR"));
    m_defaultNote = new QLabel(tr("(The default selection, online devices)"), this);
    m_defaultNote->setObjectName(QStringLiteral("label_2"));
    m_upgrade = new QToolButton(this);
    m_upgrade->setObjectName(QStringLiteral("toolButtonUpgrade"));
    m_upgrade->setText(tr("Upgrade"));
    m_upgrade->setMinimumSize(100, 30);
    grid->addWidget(m_selectAll, 2, 0);
    grid->addWidget(m_selectIpc, 2, 1);
    grid->addWidget(m_selectDvr, 2, 2);
    grid->addWidget(m_selectNvr, 2, 3);
    grid->addWidget(m_defaultNote, 2, 4);
    // The empty column 5 takes the spare width, which keeps the select boxes at the left and
    // Upgrade at the right edge.
    grid->setColumnStretch(5, 1);
    grid->addWidget(m_upgrade, 2, 8);
    // Hidden but still connected: checking one from code clears the other select boxes and leaves
    // the rows as they are.
    for (QWidget* hidden : {static_cast<QWidget*>(m_selectIpc), static_cast<QWidget*>(m_selectDvr),
                            static_cast<QWidget*>(m_selectNvr), static_cast<QWidget*>(m_defaultNote)})
        hidden->hide();

    m_table = new QTableView(this);
    m_table->setObjectName(QStringLiteral("tableViewDeviceUpgrade"));
    grid->addWidget(m_table, 3, 0, 1, 9);
    m_table->setModel(m_model);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    const int widths[] = {30, 200, 150, 100, 100, 250, 150};
    // Done after setModel(), because the header has sections to resize only once it knows the
    // model's columns. The last width gives way to the stretched last section.
    for (int c = 0; c < int(std::size(widths)); ++c)
        m_table->setColumnWidth(c, widths[c]);
    m_table->setItemDelegateForColumn(kProgressColumn, new CItemProcessbarDelegate(m_table));
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->verticalHeader()->hide();
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::NoSelection);

    // Replaces the object names given to these two buttons above, so a lookup or a style rule by
    // the earlier names does not match them.
    m_browse->setObjectName(QStringLiteral("CommonToolButton"));
    m_upgrade->setObjectName(QStringLiteral("CommonToolButton"));

    // Sized once for the largest batch, so onBtnUpgrade() can copy up to kMaxBatch ids without
    // resizing.
    m_idBuffer.assign(kMaxBatch, 0);
    connect(m_browse, &QToolButton::clicked, this, &CBatchUpgradeWidget::onBtnUpgradeFileBroswe);
    connect(m_upgrade, &QToolButton::clicked, this, &CBatchUpgradeWidget::onBtnUpgrade);
    connect(m_selectAll, &QCheckBox::stateChanged, this, &CBatchUpgradeWidget::onSelectAllChanged);
    connect(m_selectIpc, &QCheckBox::stateChanged, this, &CBatchUpgradeWidget::onSelectAllIPCChanged);
    connect(m_selectDvr, &QCheckBox::stateChanged, this, &CBatchUpgradeWidget::onSelectAllDVRChanged);
    connect(m_selectNvr, &QCheckBox::stateChanged, this, &CBatchUpgradeWidget::onSelectAllNVRChanged);
    // Queued, so the slot runs from this widget's event loop whichever thread emits. An end report
    // emitted while startDeviceBatchUpgrade() is still running waits there, and does not enable
    // Upgrade before onBtnUpgrade() has disabled it.
    connect(CGlobalLogic::instance(), &CGlobalLogic::updateDeviceBatchUpgradeProgress, this,
            &CBatchUpgradeWidget::onUpdateDeviceBatchUpgradeProgress, Qt::QueuedConnection);
}

void CBatchUpgradeWidget::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
}

void CBatchUpgradeWidget::onBtnUpgradeFileBroswe()
{
    const QString path =
        kit::chooseOpenFile(this, tr("Upgrade File"), QStringLiteral("/"), tr("Bin (*.bin)"));
    // Empty when no file was chosen: the path picked earlier stays.
    if (path.isEmpty())
        return;
    // Counted in UTF-16 units, as QString::size() does: 256 passes, 257 is refused and the earlier
    // path stays.
    if (path.size() > kMaxPathLength) {
        showMessage(tr("The upgrade file path is too long!"));
        return;
    }
    m_path->setText(path);
}

// setChecked() on the other boxes emits stateChanged and comes back here through their slots;
// m_selectGuard is false meanwhile, so those nested calls return at once. Without it, checking
// Select All IPC while Select All is on would run onSelectAllChanged(0) and uncheck every row.
void CBatchUpgradeWidget::selectChanged(QCheckBox* box, int state, bool rows)
{
    if (!m_selectGuard)
        return;
    m_selectGuard = false;
    if (state > 0) {
        for (QCheckBox* other : {m_selectAll, m_selectIpc, m_selectDvr, m_selectNvr}) {
            if (other != box)
                other->setChecked(false);
        }
    }
    if (rows) {
        for (int r = 0; r < m_model->rowCount(); ++r) {
            if (QStandardItem* item = m_model->item(r, 0))
                item->setCheckState(state ? Qt::Checked : Qt::Unchecked);
        }
    }
    // Must be reached on every path that lowered the guard: a return in between would leave all
    // four boxes without effect.
    m_selectGuard = true;
}

void CBatchUpgradeWidget::onSelectAllChanged(int state)
{
    selectChanged(m_selectAll, state, true);
}

void CBatchUpgradeWidget::onSelectAllIPCChanged(int state)
{
    selectChanged(m_selectIpc, state, false);
}

void CBatchUpgradeWidget::onSelectAllDVRChanged(int state)
{
    selectChanged(m_selectDvr, state, false);
}

void CBatchUpgradeWidget::onSelectAllNVRChanged(int state)
{
    selectChanged(m_selectNvr, state, false);
}

void CBatchUpgradeWidget::onBtnUpgrade()
{
    const QString path = m_path->text();
    if (path.isEmpty()) {
        showMessage(tr("Please select one upgrade file"));
        return;
    }
    // Rebuilt at each click that has a file, so deviceIds() tells the last attempt even when the
    // library refuses it.
    m_deviceIds.clear();
    for (int r = 0; r < m_model->rowCount(); ++r) {
        const QStandardItem* item = m_model->item(r, 0);
        if (item && item->checkState() == Qt::Checked)
            m_deviceIds << long(item->data(ModelRole::Id).toLongLong());
    }
    if (m_deviceIds.isEmpty()) {
        showMessage(tr("Please select one device"));
        return;
    }
    std::fill(m_idBuffer.begin(), m_idBuffer.end(), 0);
    // Caps the copy at the buffer's size. With three checked rows the buffer starts with their
    // ids, zeros follow, and count is 3.
    const int count = std::min(int(m_deviceIds.size()), kMaxBatch);
    std::copy(m_deviceIds.begin(), m_deviceIds.begin() + count, m_idBuffer.begin());
    const QByteArray path8 = path.toLocal8Bit();
    const int result = CGlobalLogic::instance()->startDeviceBatchUpgrade(path8.constData(), int(path.size()),
                                                                         m_idBuffer.data(), count);
    // A batch the library refused never sends its end: Upgrade stays usable.
    if (result <= 0) {
        showMessage(CGlobalLogic::errorString(result));
        return;
    }
    // Stays disabled until the report with device id -1 arrives, so a second batch cannot be
    // started from here while one runs.
    m_upgrade->setEnabled(false);
}

void CBatchUpgradeWidget::onUpdateDeviceBatchUpgradeProgress(long deviceID, long handle, int kind,
                                                             int percent, int state, int error)
{
    // Id -1 speaks for the batch as a whole, not for a device: it is the end that frees the
    // Upgrade button.
    if (deviceID == -1) {
        qCDebug(lcTarvo) << "CBatchUpgradeWidget::onUpdateDeviceBatchUpgradeProgress  " << deviceID << handle
                         << kind << percent << state << error;
        m_upgrade->setEnabled(true);
        return;
    }
    // The row is looked up for each report instead of being remembered, so it stays right when
    // rows move. A device that is no longer in the list is skipped.
    QStandardItem* check = CModelManager::instance()->findDeviceItem(MODEL_BATCH_UPGRADE, deviceID);
    if (!check)
        return;
    const int row = check->row();
    Pelko_DeviceInfo device;
    initDeviceInfo(&device);
    CGlobalLogic::instance()->getDeviceInfo(deviceID, &device);
    const int value = percent * 10;
    QString text;
    // An unknown state returns from the switch before any cell is touched.
    switch (state) {
    case 0:
        text = tr("Upgrade Failed");
        break;
    case 1:
        text = tr("Upgrade Success");
        break;
    case 2:
        text = tr("Start Upgrade");
        break;
    case 3:
        text = tr("Downloading");
        break;
    case 4:
        text = tr("SendData");
        break;
    case 5:
        text = tr("Upgrading");
        break;
    default:
        return;
    }
    QStandardItem* progress = itemAt(m_model, row, kProgressColumn);
    progress->setText(text);
    // The value is ten times the percentage: 45 percent is stored as 450. A failure stores -1000
    // instead, whatever percentage came with it.
    progress->setData(state == 0 ? -1000 : value, Qt::UserRole);
    // Only the two end states write the result cell and raise a toast. Success writes an empty
    // text, which clears the reason left by an earlier failed run.
    if (state == 0 || state == 1) {
        itemAt(m_model, row, kResultColumn)
            ->setText(state == 0 ? CGlobalLogic::upgradeErrorString(error) : QString());
        showMessage(tr("Device:") + CDeviceTexts::fieldText(device.Name) + QStringLiteral(" ") + text);
    }
    m_table->viewport()->update();
}
