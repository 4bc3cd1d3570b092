/*
 * Searches the log of one chosen device through CGlobalLogic and shows a page of it in a table. A
 * search stores its conditions and sends the query; records and paging states come back as
 * separate signals. The page buttons are usable only while the filters equal those of the last
 * search, which checkConditions() tests on each filter change. While the owner refills the device
 * list, onUpdateDevicesInfo() suspends tracking of the selection and afterwards restores it by
 * device ID.
 */
#include "gui/logs/CLogInfoDevice.h"

#include "gui/app/GlobalLogic.h"
#include "gui/logs/DeviceLogTexts.h"
#include "gui/logs/LogTable.h"
#include "gui/widgets/FancyMessageBox.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QStandardItemModel>
#include <QTableView>
#include <QToolButton>
#include <cstring>

CLogInfoDevice::CLogInfoDevice(QWidget* parent) : QWidget(parent)
{
    auto* grid = new QGridLayout(this);
    auto* beginLabel = new QLabel(tr("Begin Time:"), this);
    beginLabel->setFixedWidth(120);
    const QDate today = QDate::currentDate();
    m_begin = logtable::dateTimeEdit(this, QDateTime(today, QTime(0, 0, 0)));
    m_end = logtable::dateTimeEdit(this, QDateTime(today, QTime(23, 59, 59)));
    m_type = new QComboBox(this);
    m_type->setFixedWidth(200);
    m_type->addItem(tr("All"));
    // Categories start at 1 behind "All" at index 0, so the selector index can be passed to the
    // query as the category.
    for (int category = 1; category <= kDeviceLogCategories; ++category)
        m_type->addItem(tr(deviceLogCategoryName(category)));
    m_device = new QComboBox(this);
    m_device->setFixedWidth(200);
    m_search = logtable::toolButton(this, tr("Search"), "CommonToolButton", QSize(100, 40));

    grid->addWidget(beginLabel, 0, 0);
    grid->addWidget(m_begin, 0, 1);
    grid->addWidget(new QLabel(tr("End Time:"), this), 0, 2);
    grid->addWidget(m_end, 0, 3);
    grid->addWidget(new QLabel(tr("Type:"), this), 1, 0);
    grid->addWidget(m_type, 1, 1);
    grid->addWidget(new QLabel(tr("Device Name:"), this), 1, 2);
    grid->addWidget(m_device, 1, 3);
    grid->addWidget(m_search, 0, 4, 2, 1);
    grid->addWidget(logtable::spacer(this), 0, 5, 2, 1);

    m_model = new QStandardItemModel(0, 5, this);
    m_model->setHorizontalHeaderLabels({tr("No."), tr("Time"), tr("User Name"), tr("Type"), tr("Remark")});
    m_table = logtable::tableView(this, m_model, {40, 150, 100, 150, 300});
    grid->addWidget(m_table, 2, 0, 1, 7);
    m_previous = logtable::toolButton(this, tr("Previous Page"), "EnableToolButton", QSize(100, 35));
    m_next = logtable::toolButton(this, tr("Next Page"), "EnableToolButton", QSize(100, 35));
    grid->addLayout(logtable::pagingRow(this, m_previous, m_next), 3, 0, 1, 7);

    // The filter signals are connected only after all widgets exist and the type list is filled,
    // because their handlers use both page buttons and all four filters.
    connect(m_search, &QToolButton::clicked, this, &CLogInfoDevice::onSearchDeviceLogInfo);
    CGlobalLogic* logic = CGlobalLogic::instance();
    connect(logic, &CGlobalLogic::deviceLogInfoSearch, this, &CLogInfoDevice::onDeviceLogInfoSearch);
    connect(logic, &CGlobalLogic::emitLoginfoDeviceBtnState, this, &CLogInfoDevice::onSetBtnState);
    connect(m_device, &QComboBox::currentIndexChanged, this, &CLogInfoDevice::onCurrenIndexDeviceName);
    connect(m_type, &QComboBox::currentIndexChanged, this, &CLogInfoDevice::onCurrenIndexType);
    connect(m_end, &QDateTimeEdit::dateTimeChanged, this, &CLogInfoDevice::onDateTimeChangedEnd);
    connect(m_begin, &QDateTimeEdit::dateTimeChanged, this, &CLogInfoDevice::onDateTimeChangedBegin);
    connect(m_previous, &QToolButton::clicked, this, &CLogInfoDevice::onSearchPreviousLogInfo);
    connect(m_next, &QToolButton::clicked, this, &CLogInfoDevice::onSearchNextLogInfo);
}

CLogInfoDevice::~CLogInfoDevice() = default;

// Leaves its result in three members, which the next call overwrites, so the texts have to be read
// before another record is translated.
void CLogInfoDevice::translateLogInfo(int category, int kind, const QString& info)
{
    const DeviceLogTexts texts = deviceLogTexts(category, kind, info);
    m_typeText = texts.type;
    m_kindText = texts.kind;
    m_remarkText = texts.remark;
}

void CLogInfoDevice::clearTable()
{
    m_model->removeRows(0, m_model->rowCount());
}

void CLogInfoDevice::onSearchDeviceLogInfo()
{
    const QDateTime begin = m_begin->dateTime();
    const QDateTime end = m_end->dateTime();
    // A refused range returns before anything is changed, so the old rows and the stored
    // conditions remain valid together.
    if (!(begin < end)) {
        showMessage(tr("Begin time more than end time"));
        return;
    }
    clearTable();
    // These four values are what checkConditions() compares with. The device is stored by list
    // index here and by ID in m_rememberedDevice, since an index loses its meaning once the list
    // is refilled.
    m_lastBegin = begin;
    m_lastEnd = end;
    m_lastType = m_type->currentIndex();
    const QString name = m_device->currentText();
    m_lastDevice = m_device->currentIndex();
    if (m_device->count() == 0) {
        showMessage(tr("There is no device!"));
        return;
    }
    m_rememberedDevice = m_device->itemData(m_lastDevice, Qt::UserRole).toInt();
    CGlobalLogic::instance()->queryDeviceLogInfo(name, 0, m_lastType, begin, end, 0);
}

// Asks for a neighbouring page: 1 is the previous one and 2 the next, while a new search sends 0.
void CLogInfoDevice::page(int queryKind)
{
    clearTable();
    // Both buttons stay off until onSetBtnState() reports the new states, which prevents a second
    // page request meanwhile. The stored flags are cleared too; otherwise changing a filter and
    // setting it back would let checkConditions() enable the buttons again.
    m_previous->setEnabled(false);
    m_next->setEnabled(false);
    m_previousEnabled = false;
    m_nextEnabled = false;
    if (m_device->count() == 0) {
        showMessage(tr("There is no device!"));
        return;
    }
    CGlobalLogic::instance()->queryDeviceLogInfo(m_device->currentText(), 0, m_type->currentIndex(),
                                                 m_begin->dateTime(), m_end->dateTime(), queryKind);
}

void CLogInfoDevice::onSearchPreviousLogInfo()
{
    page(1);
}

void CLogInfoDevice::onSearchNextLogInfo()
{
    page(2);
}

// The states are stored as well as shown, so that checkConditions() can bring them back after a
// filter has been changed and restored.
void CLogInfoDevice::onSetBtnState(long, int previous, int next)
{
    m_previousEnabled = previous != 0;
    m_nextEnabled = next != 0;
    m_previous->setEnabled(m_previousEnabled);
    m_next->setEnabled(m_nextEnabled);
}

// Each handler passes its new value and reads the other three from the widgets. After a search
// with type 0, choosing type 3 turns both buttons off, and going back to type 0 restores the
// states last reported.
void CLogInfoDevice::checkConditions(const QDateTime& begin, const QDateTime& end, int type, int device)
{
    const bool same =
        begin == m_lastBegin && end == m_lastEnd && type == m_lastType && device == m_lastDevice;
    m_previous->setEnabled(same && m_previousEnabled);
    m_next->setEnabled(same && m_nextEnabled);
}

void CLogInfoDevice::onCurrenIndexDeviceName(int index)
{
    checkConditions(m_begin->dateTime(), m_end->dateTime(), m_type->currentIndex(), index);
    // Clearing and refilling the list changes the index as well. Without this test, those changes
    // would overwrite the remembered device ID before the refill is over.
    if (m_tracking)
        m_rememberedDevice = m_device->itemData(index, Qt::UserRole).toInt();
}

void CLogInfoDevice::onCurrenIndexType(int index)
{
    checkConditions(m_begin->dateTime(), m_end->dateTime(), index, m_device->currentIndex());
}

void CLogInfoDevice::onDateTimeChangedEnd(const QDateTime& end)
{
    checkConditions(m_begin->dateTime(), end, m_type->currentIndex(), m_device->currentIndex());
}

void CLogInfoDevice::onDateTimeChangedBegin(const QDateTime& begin)
{
    checkConditions(begin, m_end->dateTime(), m_type->currentIndex(), m_device->currentIndex());
}

// Has to be called in pairs around a refill of the device list: 0 before the list is cleared,
// nonzero once it is complete.
void CLogInfoDevice::onUpdateDevicesInfo(int finished)
{
    if (finished == 0) {
        m_tracking = false;
        return;
    }
    m_tracking = true;
    // Looks for the device by ID, since its position may have changed. If it moves from index 2 to
    // index 1, it is selected again, but index 1 differs from the stored search index 2, so paging
    // stays off until a new search.
    for (int i = 0; i < m_device->count(); ++i) {
        if (m_device->itemData(i, Qt::UserRole).toInt() == m_rememberedDevice) {
            m_device->setCurrentIndex(i);
            return;
        }
    }
    // The device of the last search is gone: its pages are no longer offered, since the first
    // device may now sit at that search's index and would be paged with the other's position.
    m_lastBegin = QDateTime();
    // The refill has normally selected index 0 already, in which case this call emits no signal
    // and no handler runs. The buttons are therefore turned off explicitly.
    m_device->setCurrentIndex(m_device->count() > 0 ? 0 : -1);
    m_previous->setEnabled(false);
    m_next->setEnabled(false);
    clearTable();
}

// A count of 0 means that the record holds nothing to show. Otherwise the record is appended, so a
// page builds up over several calls, and the table must be cleared before the query rather than
// here.
void CLogInfoDevice::onDeviceLogInfoSearch(Pelko_LogInfo record, int count)
{
    if (count == 0) {
        showMessage(tr("No logs"));
        return;
    }
    const int row = m_model->rowCount();
    m_model->insertRow(row);
    logtable::setCell(m_model, row, 0, QString::number(row + 1));
    logtable::setCell(m_model, row, 1, logtable::timeText(record));
    logtable::setCell(m_model, row, 2, logtable::localText(record.DeviceName, sizeof record.DeviceName));
    // The record's sub type serves as category and its status as kind. The type and remark texts
    // go into the table; the kind text is available only through its getter.
    translateLogInfo(record.SubLogType, record.Status, logtable::localText(record.Info, sizeof record.Info));
    logtable::setCell(m_model, row, 3, m_typeText);
    logtable::setCell(m_model, row, 4, m_remarkText);
}
