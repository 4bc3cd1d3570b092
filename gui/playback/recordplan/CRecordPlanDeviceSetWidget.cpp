/*
 * Lets the user bind plan channels to device channels in a table and stores the bindings. The
 * first show reads the stored records into the model; from then on the model is the working copy,
 * and edits reach the facade only through onBtnSave. Column 0 carries a key, "deviceId_channel",
 * by which the save and the duplicate check identify a binding, while the other columns hold text.
 * The table view reports the row under the mouse, and m_currentRow keeps it as the target of the
 * next add or clear, so a row must be selected before the tree's add signal can change anything.
 */
#include "gui/playback/recordplan/CRecordPlanDeviceSetWidget.h"

#include "gui/app/GlobalLogic.h"
#include "gui/app/Skin.h"
#include "gui/liveview/CDeviceTreeWidget.h"
#include "gui/widgets/CMessageBox.h"
#include "gui/widgets/FancyMessageBox.h"

#include <QApplication>
#include <QCursor>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QShowEvent>
#include <QStandardItemModel>
#include <QToolButton>
#include <cstring>
#include <memory>

namespace {

// The key of a row without a device, "-1_-1". isConfiguredKey tests for the -1 parts, so the two
// must change together.
const QString kUnconfiguredKey = QStringLiteral("%1_%2").arg(-1).arg(-1);

QStandardItem* cell(const QString& text)
{
    auto* item = new QStandardItem(text);
    item->setTextAlignment(Qt::AlignCenter);
    item->setEditable(false);
    return item;
}

// N is taken from the array itself, so a field filled to its last byte without a NUL is not read
// past its end.
template <size_t N> QString fieldText(const char (&field)[N])
{
    return QString::fromLocal8Bit(field, int(qstrnlen(field, N)));
}

// Copies text into a fixed field, cut at a whole character and always terminated.
template <size_t N> void setField(char (&field)[N], const QString& text)
{
    QString cut = text;
    QByteArray bytes = cut.toLocal8Bit();
    // Whole characters are dropped until the bytes fit, since cutting the bytes could split a
    // multi-byte character. In UTF-8, four "é" take 8 bytes; an 8-byte field has room for 7, so
    // one is dropped and 6 bytes are copied.
    while (bytes.size() > int(N) - 1 && !cut.isEmpty()) {
        cut.chop(1);
        bytes = cut.toLocal8Bit();
    }
    std::memset(field, 0, N);
    std::memcpy(field, bytes.constData(), size_t(bytes.size()));
}

// Channels count from 0 inside and from 1 on screen: channel 2 named "Gate" reads "Channel3:Gate"
// when untranslated. onBtnSave takes the name back out of this text at the colon, so the separator
// must stay the same in both places.
QString channelText(int channel, bool withName, const QString& name)
{
    QString text = QObject::tr("Channel") + QString::number(channel + 1);
    if (withName)
        text += QLatin1Char(':') + name;
    return text;
}

// Fills info with its initial values before asking for the device. Callers treat a result below 1
// as "not found".
int lookUp(long device, Pelko_DeviceInfo* info)
{
    initDeviceInfo(info);
    return CGlobalLogic::instance()->getDeviceInfo(device, info);
}

} // namespace

// ---- table view ----------------------------------------------------------------------------------

int CRecordPlanDeviceSetTableView::reportRowAt(const QPoint& pos)
{
    // A position outside the rows clears the selection and reports -1, so no earlier row remains
    // the target of an add.
    const QModelIndex index = indexAt(pos);
    if (!index.isValid()) {
        clearSelection();
        emit setCurrentTableRow(-1);
        return -1;
    }
    selectRow(index.row());
    emit setCurrentTableRow(index.row());
    return index.row();
}

void CRecordPlanDeviceSetTableView::mousePressEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    if (event->button() == Qt::LeftButton) {
        const QModelIndex index = indexAt(pos);
        // The check box of column 0 toggles on the release, through the item delegate.
        reportRowAt(pos);
        if (index.isValid())
            emit clicked(index);
    } else if (event->button() == Qt::RightButton) {
        // The row is reported before rightClickedTable goes out, because the menu's command works
        // on m_currentRow and not on the row in the signal.
        const int row = reportRowAt(pos);
        if (row >= 0)
            emit rightClickedTable(row);
    }
    // The base class handler is not called, so selecting the row and emitting clicked on a press
    // are done here by hand.
    event->accept();
}

void CRecordPlanDeviceSetTableView::mouseMoveEvent(QMouseEvent* event)
{
    // The selection and the current row follow the pointer while it moves; a move off the rows
    // sets the current row to -1.
    reportRowAt(event->position().toPoint());
    event->accept();
}

// ---- the tab -------------------------------------------------------------------------------------

CRecordPlanDeviceSetWidget::CRecordPlanDeviceSetWidget(QWidget* parent) : QWidget(parent)
{
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(10, 10, 10, 10);
    grid->setSpacing(10);
    m_deviceTree = new CDeviceTreeWidget(this, 8);
    m_deviceTree->setFixedWidth(220);
    // The tree spans both grid rows, so the buttons stand under the table only.
    grid->addWidget(m_deviceTree, 0, 0, 2, 1);

    // Starts without rows; loadTable creates them on the first show.
    m_model = new QStandardItemModel(0, 6, this);
    m_model->setHorizontalHeaderLabels(
        {QString(), tr("Plan Channel No."), tr("Device Name"), tr("Channel"), tr("Mac"), tr("CloudID")});
    m_tableView = new CRecordPlanDeviceSetTableView(this);
    m_tableView->setModel(m_model);
    m_tableView->setColumnWidth(0, 30);
    for (int c = 1; c < 6; ++c)
        m_tableView->setColumnWidth(c, 120);
    m_tableView->horizontalHeader()->setStretchLastSection(true);
    m_tableView->verticalHeader()->hide();
    m_tableView->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_tableView->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->addWidget(m_tableView, 0, 1);

    // The expanding spacers on both sides keep the two buttons centred.
    auto* buttons = new QHBoxLayout;
    auto* leftSpace = new QWidget(this);
    leftSpace->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* remove = new QToolButton(this);
    remove->setText(tr("Remove"));
    remove->setFixedSize(90, 30);
    auto* save = new QToolButton(this);
    save->setText(tr("Save"));
    save->setFixedSize(90, 30);
    auto* rightSpace = new QWidget(this);
    rightSpace->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    buttons->addWidget(leftSpace);
    buttons->addWidget(remove);
    buttons->addWidget(save);
    buttons->addWidget(rightSpace);
    grid->addLayout(buttons, 1, 1);

    connect(m_deviceTree, &CDeviceTreeWidget::addDeviceToRecordPlan, this,
            &CRecordPlanDeviceSetWidget::onAddDeviceToRecordPlan);
    connect(remove, &QToolButton::clicked, this, &CRecordPlanDeviceSetWidget::onBtnRemove);
    connect(save, &QToolButton::clicked, this, &CRecordPlanDeviceSetWidget::onBtnSave);
    connect(m_tableView, &QTableView::clicked, this, &CRecordPlanDeviceSetWidget::onClickedDeviceSetTable);
    connect(m_tableView, &CRecordPlanDeviceSetTableView::rightClickedTable, this,
            &CRecordPlanDeviceSetWidget::onRightClickedDeviceSetTable);
    // This signal also carries -1 for a position outside the rows, which clicked cannot report
    // because it needs a valid index.
    connect(m_tableView, &CRecordPlanDeviceSetTableView::setCurrentTableRow, this,
            &CRecordPlanDeviceSetWidget::onSetCurrentTableRow);
}

void CRecordPlanDeviceSetWidget::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The stored plan is read once. Hiding and showing the tab again keeps edits that are not
    // saved yet.
    if (!m_needLoad)
        return;
    auto records = std::make_unique<RecordPlanDeviceInfo[]>(kPlanChannels);
    std::memset(records.get(), 0, sizeof(RecordPlanDeviceInfo) * kPlanChannels);
    const int count = CGlobalLogic::instance()->getAllRecordPlanDevices(records.get(), 0);
    // The count is held within 0 to 36, the size of the array. A negative result therefore loads
    // as an empty plan, with each row unconfigured.
    loadTable(records.get(), qBound(0, count, kPlanChannels));
    m_needLoad = false;
}

bool CRecordPlanDeviceSetWidget::isConfiguredKey(const QString& key)
{
    const QStringList parts = key.split(QLatin1Char('_'));
    // "5_0" is configured. "-1_-1" is not, and neither is the empty key of a row without a check
    // item, which splits into a single part.
    return parts.size() == 2 && parts[0] != QLatin1String("-1") && parts[1] != QLatin1String("-1");
}

QString CRecordPlanDeviceSetWidget::keyOf(int row) const
{
    const QStandardItem* item = m_model->item(row, 0);
    return item ? item->data(kKeyRole).toString() : QString();
}

void CRecordPlanDeviceSetWidget::setRow(int row, const QString& key, const QString& name,
                                        const QString& channel, const QString& mac, const QString& cloudId)
{
    // An existing check item is kept, so a tick set by the user survives a new binding. The other
    // cells are replaced, and the model deletes the items they held.
    QStandardItem* check = m_model->item(row, 0);
    if (!check) {
        check = cell(QString());
        check->setCheckable(true);
        check->setCheckState(Qt::Unchecked);
        m_model->setItem(row, 0, check);
    }
    check->setData(key, kKeyRole);
    m_model->setItem(row, 1, cell(tr("Plan Channel ") + QString::number(row + 1)));
    m_model->setItem(row, 2, cell(name));
    m_model->setItem(row, 3, cell(channel));
    m_model->setItem(row, 4, cell(mac));
    m_model->setItem(row, 5, cell(cloudId));
}

void CRecordPlanDeviceSetWidget::setUnconfigured(int row)
{
    setRow(row, kUnconfiguredKey, tr("UnConfig"), QString(), QString(), QString());
}

void CRecordPlanDeviceSetWidget::loadTable(const RecordPlanDeviceInfo* records, int count)
{
    // Old rows go first, so each check item is made anew and starts unchecked.
    m_model->removeRows(0, m_model->rowCount());
    int k = 0;
    for (int p = 1; p <= kPlanChannels; ++p) {
        const int row = p - 1;
        m_model->insertRow(row);
        // Walks the channels and the records side by side and takes a record only when its ID
        // equals the channel. Records with IDs 2 and 5 fill rows 1 and 4, and the rest become
        // unconfigured. A record out of order, or one repeating an ID, never matches and holds
        // back those after it, hence the need for ascending IDs.
        if (k < count && records[k].ID == p) {
            const RecordPlanDeviceInfo& r = records[k++];
            Pelko_DeviceInfo device;
            const int found = lookUp(r.DeviceID, &device);
            QString name = fieldText(r.Name);
            // The binding of a vanished device stays visible: the name stored in the plan is shown
            // with a remark, and the key still holds the old device ID.
            if (found < 1)
                name += tr(" does not exist");
            setRow(row, QStringLiteral("%1_%2").arg(r.DeviceID).arg(r.RecordChannel), name,
                   channelText(r.RecordChannel, device.DeviceType != 2, fieldText(r.ChannelName)),
                   fieldText(r.MAC), fieldText(r.CloudID));
        } else {
            setUnconfigured(row);
        }
    }
}

int CRecordPlanDeviceSetWidget::checkDeviceChannel(long deviceId, int channel, const QString&) const
{
    // Must be built exactly as setRow's callers build the key, since the rows are compared as
    // text. The name plays no part in the comparison.
    const QString key = QStringLiteral("%1_%2").arg(deviceId).arg(channel);
    for (int r = 0; r < m_model->rowCount(); ++r) {
        if (keyOf(r) == key)
            return -1;
    }
    return 1;
}

void CRecordPlanDeviceSetWidget::onAddDeviceToRecordPlan(long lDeviceID, int nChannel, QString strName)
{
    Pelko_DeviceInfo device;
    if (lookUp(lDeviceID, &device) < 1)
        return;
    // A handle of 0 or less means that the device is not logged in.
    if (device.LoginHandle <= 0) {
        showMessage(tr("Device is  not login,.And can not add."));
        return;
    }
    // The row count is tested as well as kPlanChannels, because onBtnRemove can leave fewer than
    // 36 rows.
    if (m_currentRow < 0 || m_currentRow >= kPlanChannels || m_currentRow >= m_model->rowCount()) {
        showMessage(tr("Please Select a Record Plan Channel."));
        return;
    }
    // The search includes the current row, so adding the channel it already holds ends here and
    // does not reach the question about overriding.
    if (checkDeviceChannel(lDeviceID, nChannel, strName) == -1) {
        showMessage(tr("This device's id has added."));
        return;
    }
    const QString key = keyOf(m_currentRow);
    if (isConfiguredKey(key)) {
        Pelko_DeviceInfo held;
        // The question comes only when the device held by the row still exists. A row whose device
        // is gone is overwritten without asking.
        if (lookUp(key.section(QLatin1Char('_'), 0, 0).toLong(), &held) > 0) {
            const QString text =
                m_model->item(m_currentRow, 1) ? m_model->item(m_currentRow, 1)->text() : QString();
            // Any answer other than 0 leaves the row as it was.
            if (CMessageBox::question(window(), tr("Prompt"),
                                      tr("Are you sure you override ") + text + tr(" Config"), tr("Yes"),
                                      tr("No")) != 0)
                return;
        }
    }
    // Only the table changes here. The device's address and login data are not kept in the row;
    // onBtnSave looks them up again.
    setRow(m_currentRow, QStringLiteral("%1_%2").arg(lDeviceID).arg(nChannel), fieldText(device.Name),
           channelText(nChannel, device.DeviceType != 2, strName), fieldText(device.MAC),
           fieldText(device.CloudID));
}

void CRecordPlanDeviceSetWidget::onBtnRemove()
{
    // Finds the first checked row afresh each time, because a removal moves the later rows up.
    // With rows 1 and 2 checked, removing row 1 puts the second one at 1, where a list of row
    // numbers made beforehand would miss it.
    auto checkedRow = [this] {
        for (int r = 0; r < m_model->rowCount(); ++r) {
            if (m_model->item(r, 0) && m_model->item(r, 0)->checkState() == Qt::Checked)
                return r;
        }
        return -1;
    };
    // Counted before anything is removed, as the row count shrinks during the removal loop.
    int count = 0;
    for (int r = 0; r < m_model->rowCount(); ++r)
        count += m_model->item(r, 0) && m_model->item(r, 0)->checkState() == Qt::Checked ? 1 : 0;
    if (count == 0) {
        showMessage(tr("Please select device."));
        return;
    }
    for (int n = 0; n < count; ++n) {
        const int row = checkedRow();
        if (row >= 0)
            m_model->removeRow(row);
    }
    // The remaining rows may have moved up, so their numbers are written again from their new
    // positions. onBtnSave derives the ID from the same position.
    for (int r = 0; r < m_model->rowCount(); ++r)
        m_model->setItem(r, 1, cell(QString::number(r + 1)));
}

void CRecordPlanDeviceSetWidget::onBtnSave()
{
    bool allStored = true;
    for (int r = 0; r < m_model->rowCount(); ++r) {
        if (!m_model->item(r, 0))
            continue;
        // value() gives an empty string for a missing part, which converts to 0, so a short key
        // causes no access out of range.
        const QStringList key = keyOf(r).split(QLatin1Char('_'));
        const long deviceId = key.value(0).toLong();
        const int channel = key.value(1).toInt();
        Pelko_DeviceInfo device;
        // The device is read again at save time, so its current address and login data are stored
        // and not those from when the row was filled.
        const int found = lookUp(deviceId, &device);
        RecordPlanDeviceInfo record;
        std::memset(&record, 0, sizeof record);
        // IDs count from 1, as loadTable expects: row 0 is stored as ID 1.
        record.ID = r + 1;
        // Whatever its key says, a row whose device is not found is stored with device and channel
        // -1, and apart from the ID its other fields stay zero.
        if (found < 1) {
            record.DeviceID = -1;
            record.RecordChannel = -1;
        } else {
            record.DeviceID = device.ID;
            // Each length is that of the record's field, so the device's field must be at least as
            // long.
            std::memcpy(record.Name, device.Name, sizeof record.Name);
            std::memcpy(record.Address, device.Address, sizeof record.Address);
            record.Port = device.Port;
            std::memcpy(record.CloudID, device.CloudID, sizeof record.CloudID);
            std::memcpy(record.MAC, device.MAC, sizeof record.MAC);
            std::memcpy(record.UserName, device.UserName, sizeof record.UserName);
            std::memcpy(record.Password, device.Password, sizeof record.Password);
            // A source text that fills the whole field brings no NUL with it, so the last byte of
            // each text field is set to 0.
            record.Name[sizeof record.Name - 1] = 0;
            record.Address[sizeof record.Address - 1] = 0;
            record.CloudID[sizeof record.CloudID - 1] = 0;
            record.MAC[sizeof record.MAC - 1] = 0;
            record.UserName[sizeof record.UserName - 1] = 0;
            record.Password[sizeof record.Password - 1] = 0;
            record.DeviceType = device.DeviceType;
            record.LoginType = device.LoginType;
            record.VendorType = device.Vendor;
            record.RecordChannel = channel;
            record.RecordLen = 10;
            record.AlarmRecordLen = 60;
            const QString channelCell = m_model->item(r, 3) ? m_model->item(r, 3)->text() : QString();
            // "Channel3:Gate" yields "Gate". A cell without a colon, as channelText makes for
            // device type 2, is stored whole.
            const QStringList parts = channelCell.split(QLatin1Char(':'));
            setField(record.ChannelName, parts.size() >= 2 ? parts[1] : channelCell);
        }
        // The call stands to the left of &&, so the remaining rows are still stored after one has
        // failed. With the operands swapped, the first failure would skip the rest.
        allStored = CGlobalLogic::instance()->addRecordPlanDevice(record) > 0 && allStored;
        // The record held the device password: it does not stay in memory longer than needed.
        std::memset(record.Password, 0, sizeof record.Password);
        std::memset(device.Password, 0, sizeof device.Password);
    }
    if (allStored)
        showMessage(tr("Save Success!"));
    else
        showMessage(tr("Save failed!"));
}

void CRecordPlanDeviceSetWidget::onClickedDeviceSetTable(const QModelIndex& index)
{
    m_currentRow = index.row();
}

void CRecordPlanDeviceSetWidget::onSetCurrentTableRow(int row)
{
    m_currentRow = row;
}

void CRecordPlanDeviceSetWidget::onRightClickedDeviceSetTable(int row)
{
    // A row without a binding has nothing to clear, so it gets no menu.
    if (!isConfiguredKey(keyOf(row)))
        return;
    QMenu menu(this);
    menu.addAction(tr("Remove this Config"));
    connect(&menu, &QMenu::triggered, this, &CRecordPlanDeviceSetWidget::onRightClickedCommand);
    // exec() returns only after the menu has closed, so the menu can live on the stack and the
    // command runs before this method ends.
    menu.exec(QCursor::pos());
}

void CRecordPlanDeviceSetWidget::onRightClickedCommand(QAction*)
{
    // The row is emptied in place, so the rows below keep their channel numbers, unlike with
    // onBtnRemove. The stored plan changes only at the next save.
    if (m_currentRow >= 0 && m_currentRow < kPlanChannels && m_currentRow < m_model->rowCount())
        setUnconfigured(m_currentRow);
}

// ---- card ----------------------------------------------------------------------------------------

CDeviceSetListWidget::CDeviceSetListWidget(long first, int second, QWidget* parent) : QWidget(parent)
{
    resize(140, 85);
    // A plain child widget does not paint its palette's Window colour unless this is set, and the
    // white background would not appear.
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    setPalette(palette);
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 15, 0, 0);
    grid->setSpacing(5);
    auto* spacer = new QWidget(this);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    grid->addWidget(spacer, 0, 0);
    // Grid row 0 is the stretching spacer; the two numbers take rows 1 and 2, and the button line
    // below uses row 3.
    int row = 1;
    for (const QString& text : {QString::number(first), QString::number(second)}) {
        auto* label = new QLabel(text, this);
        label->setFixedSize(120, 20);
        label->setAlignment(Qt::AlignCenter);
        grid->addWidget(label, row++, 0, Qt::AlignHCenter);
    }
    auto* bottom = new QHBoxLayout;
    auto* space = new QWidget(this);
    space->setFixedHeight(20);
    auto* close = new QToolButton(this);
    close->setFixedSize(20, 20);
    close->setIcon(QIcon(skinPath() + QStringLiteral("/buttons/sys_cls.png")));
    bottom->addWidget(space);
    bottom->addWidget(close);
    grid->addLayout(bottom, 3, 0);
}
