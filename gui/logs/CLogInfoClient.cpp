/*
 * Builds a filter form over a paged log table and fills the table from the log store's signals.
 * Search and page buttons all end in query(), which empties the table and asks the store; the
 * store answers with onQueryLogInfoResult() for a record and ongetQueryLogInfoNumResult() for the
 * page's totals, which decide the page buttons. Changing the kind, the type or either time hides
 * the backup button. A backup sends its own request to the store, with the filters read afresh
 * from the widgets.
 */
#include "gui/logs/CLogInfoClient.h"

#include "gui/app/AlarmPhase.h"
#include "gui/app/GlobalLogic.h"
#include "gui/app/ProgramLog.h"
#include "gui/app/SqlLogManager.h"
#include "gui/logs/LogTable.h"
#include "gui/widgets/Choosers.h"
#include "gui/widgets/FancyMessageBox.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QStandardItemModel>
#include <QTableView>
#include <QToolButton>
#include <cstring>

namespace {

// The type selector offers the operation codes up to "Call View"; tour, "Modify IP" and "Warning"
// rows show under "All".
constexpr int kOperationItems = 18;

// Which page buttons a page of the log offers. Under "All" the store reports the page size as
// the count, so a page goes on when its ids are as many consecutive ones as the count.
void pageButtons(bool oneType, int page, int count, int firstId, int lastId, bool* previous, bool* next)
{
    *previous = false;
    *next = false;
    // Both outputs are already false here, so a negative page number offers no paging at all.
    if (page < 0)
        return;
    // Ids are counted inclusively: 201 to 328 spans 128. With one type chosen, records of other
    // types can leave gaps between the ids, so the row count is compared with the page size there
    // instead of the span.
    const int span = lastId - firstId + 1;
    const int full = oneType ? logtable::kPageRows : count;
    const int shown = oneType ? count : span;
    // The first page has nothing before it, so it can offer only Next. With one type, 128 rows on
    // page 0 give Next alone, 128 rows on page 1 give both buttons, and 40 rows on page 1 give
    // Previous alone. Under "All", a count of 128 with ids 1 to 40 spans 40, which is not full, so
    // Next stays off.
    if (page == 0) {
        *next = shown == full;
        return;
    }
    *previous = shown <= full;
    *next = shown == full;
}

} // namespace

CLogInfoClient::CLogInfoClient(QWidget* parent) : QWidget(parent)
{
    auto* grid = new QGridLayout(this);
    auto* beginLabel = new QLabel(tr("BeginTime:"), this);
    beginLabel->setFixedWidth(120);
    const QDate today = QDate::currentDate();
    // The default range covers the whole current day, from its first to its last second.
    m_begin = logtable::dateTimeEdit(this, QDateTime(today, QTime(0, 0, 0)));
    m_end = logtable::dateTimeEdit(this, QDateTime(today, QTime(23, 59, 59)));
    m_end->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_search = logtable::toolButton(this, tr("Search"), "CommonToolButton", QSize(100, 40));
    m_kind = new QComboBox(this);
    m_kind->setFixedWidth(130);
    m_type = new QComboBox(this);
    m_type->setFixedWidth(165);
    m_backup = logtable::toolButton(this, tr("Backup"), "CommonToolButton", QSize(100, 30));
    m_backupSpacer = logtable::spacer(this);
    // The spacer is hidden together with the button, so that neither takes up room in the backup
    // row.
    m_backup->hide();
    m_backupSpacer->hide();

    grid->addWidget(beginLabel, 0, 0);
    grid->addWidget(m_begin, 0, 1, 1, 2);
    grid->addWidget(new QLabel(tr("EndTime:"), this), 0, 3);
    grid->addWidget(m_end, 0, 4);
    grid->addWidget(m_search, 0, 5, 2, 1);
    grid->addWidget(logtable::spacer(this), 0, 6, 2, 1);
    grid->addWidget(new QLabel(tr("Type:"), this), 1, 0);
    grid->addWidget(m_kind, 1, 1);
    grid->addWidget(m_type, 1, 2);
    auto* backupRow = new QHBoxLayout;
    backupRow->addWidget(m_backup);
    backupRow->addWidget(m_backupSpacer);
    grid->addLayout(backupRow, 2, 0, 1, 7);

    m_model = new QStandardItemModel(0, 7, this);
    m_model->setHorizontalHeaderLabels(
        {tr("No."), tr("Time"), tr("User Name"), tr("Type"), tr("Device"), tr("Channel"), tr("Remark")});
    m_table = logtable::tableView(this, m_model, {40, 150, 100, 150, 150, 150, 100});
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    grid->addWidget(m_table, 3, 0, 1, 7);
    m_previous = logtable::toolButton(this, tr("Previous Page"), "EnableToolButton", QSize(100, 35));
    m_next = logtable::toolButton(this, tr("Next Page"), "EnableToolButton", QSize(100, 35));
    grid->addLayout(logtable::pagingRow(this, m_previous, m_next), 4, 0, 1, 7);

    // Connected before its item goes in: the first item fills the type selector.
    connect(m_kind, &QComboBox::currentIndexChanged, this, &CLogInfoClient::onChangeTypeItem);
    m_kind->addItem(tr("Operation Log"));
    // Connected after the first fill, so that the items added above do not run
    // onChangeSubTypeItem(). Later refills of the selector do run it, which merely hides the
    // backup button again.
    connect(m_type, &QComboBox::currentIndexChanged, this, &CLogInfoClient::onChangeSubTypeItem);
    CSqlLogManager* store = CSqlLogManager::instance();
    connect(store, &CSqlLogManager::queryLogInfoResult, this, &CLogInfoClient::onQueryLogInfoResult);
    connect(store, &CSqlLogManager::getQueryLogInfoNumResult, this,
            &CLogInfoClient::ongetQueryLogInfoNumResult);
    connect(store, &CSqlLogManager::emitCreateExcel, this, &CLogInfoClient::onCreateExcel);
    connect(store, &CSqlLogManager::emitCloseExcel, this, &CLogInfoClient::onCloseExcel);
    connect(store, &CSqlLogManager::emitGetBackupLogInfo, this, &CLogInfoClient::onGetBackupLogInfo);
    connect(m_search, &QToolButton::clicked, this, &CLogInfoClient::onSearchLogInfo);
    connect(m_previous, &QToolButton::clicked, this, &CLogInfoClient::onSearchPreviousLogInfo);
    connect(m_next, &QToolButton::clicked, this, &CLogInfoClient::onSearchNextLogInfo);
    connect(m_backup, &QToolButton::clicked, this, &CLogInfoClient::onBtnBackup);
    connect(m_begin, &QDateTimeEdit::dateTimeChanged, this, &CLogInfoClient::onBeginDateTimeChanged);
    connect(m_end, &QDateTimeEdit::dateTimeChanged, this, &CLogInfoClient::onEndDateTimeChanged);
    m_kind->setCurrentIndex(0);
}

CLogInfoClient::~CLogInfoClient() = default;

// Called from each filter handler, so a backup button on show never stands beside filters that
// have changed since.
void CLogInfoClient::hideBackup()
{
    m_backup->hide();
    m_backupSpacer->hide();
}

// Refills the type selector for the chosen kind. "All" takes index 0 in both lists, which query()
// and the page button rule rely on.
void CLogInfoClient::onChangeTypeItem(int kind)
{
    hideBackup();
    m_type->clear();
    m_type->addItem(tr("All"));
    // Operation codes start at 1, so the selector index equals the code. Alarm codes start at 0,
    // so there the index is the code plus one: code 0 sits at index 1.
    if (kind == 0) {
        for (int code = 1; code <= kOperationItems; ++code)
            m_type->addItem(logKindText(0, code));
    } else {
        for (int code = 0; code < logKindCount(1); ++code)
            m_type->addItem(logKindText(1, code));
    }
}

void CLogInfoClient::onChangeSubTypeItem(int)
{
    hideBackup();
}

void CLogInfoClient::onBeginDateTimeChanged(const QDateTime&)
{
    hideBackup();
}

void CLogInfoClient::onEndDateTimeChanged(const QDateTime&)
{
    hideBackup();
}

void CLogInfoClient::onClearLogInfo()
{
    m_model->removeRows(0, m_model->rowCount());
}

// The direction is 0 for a new search, 1 for the previous page and 2 for the next. The table has
// to be emptied first, because the result handler appends below the rows already there.
void CLogInfoClient::query(int direction)
{
    onClearLogInfo();
    // Runs here and now: the rows and then the count arrive before the call returns.
    CSqlLogManager::instance()->queryLogInfo(logtable::kPageRows, m_begin->dateTime(), m_end->dateTime(),
                                             m_kind->currentIndex(), m_type->currentIndex(), -1, direction);
}

void CLogInfoClient::onSearchLogInfo()
{
    // Equal times are refused as well, and the rows of the earlier search then stay in the table.
    if (!(m_begin->dateTime() < m_end->dateTime())) {
        showMessage(tr("Begin time more than end time"));
        return;
    }
    query(0);
}

void CLogInfoClient::onSearchPreviousLogInfo()
{
    query(1);
}

void CLogInfoClient::onSearchNextLogInfo()
{
    query(2);
}

// Appends one record as a row. The record is a copy, so its text can be rewritten below without
// touching the sender's data. Numbering comes from the row count and therefore starts at 1 again
// on each page.
void CLogInfoClient::onQueryLogInfoResult(Pelko_LogInfo record)
{
    CGlobalLogic* logic = CGlobalLogic::instance();
    const int row = m_model->rowCount();
    m_model->insertRow(row);
    logtable::setCell(m_model, row, 0, QString::number(row + 1));
    logtable::setCell(m_model, row, 1, logtable::timeText(record));
    Pelko_UserInfo user;
    std::memset(&user, 0, sizeof user);
    logic->getLoginedUser(&user);
    logtable::setCell(m_model, row, 2, logtable::localText(user.Name, sizeof user.Name));
    logtable::setCell(m_model, row, 3, logKindText(record.LogType, record.SubLogType));
    if (record.LogType == 1) {
        // An alarm row tells whether the alarm began or ended.
        const QByteArray state = (alarmphase::starts(record) ? tr("Start") : tr("Stop")).toLocal8Bit();
        // Clearing the buffer and copying at most its size less one keeps a terminating zero,
        // whatever the length of the translated word. The local 8-bit encoding is used because the
        // Remark cell below is read back through localText().
        std::memset(record.Info, 0, sizeof record.Info);
        std::memcpy(record.Info, state.constData(), std::min(size_t(state.size()), sizeof record.Info - 1));
    }
    // Records without a positive device ID leave the Device cell empty. When the lookup fails, its
    // error text is shown in place of the name.
    if (record.DeviceID > 0) {
        Pelko_DeviceInfo device;
        std::memset(&device, 0, sizeof device);
        const int result = logic->getDeviceInfo(record.DeviceID, &device);
        logtable::setCell(m_model, row, 4,
                          result > 0 ? logtable::localText(device.Name, sizeof device.Name)
                                     : CGlobalLogic::errorString(result));
    }
    // Channels are stored from 0 and shown from 1, so channel 0 reads "1"; a negative channel
    // leaves the cell empty.
    if (record.ChannelID >= 0)
        logtable::setCell(m_model, row, 5, QString::number(record.ChannelID + 1));
    logtable::setCell(m_model, row, 6, logtable::localText(record.Info, sizeof record.Info));
}

// Closes a query: it reports an empty result and sets both page buttons. An empty result still
// goes through the button rule, so with one type chosen an empty later page keeps Previous
// enabled.
void CLogInfoClient::ongetQueryLogInfoNumResult(int page, int count, int firstId, int lastId)
{
    if (count == 0)
        showMessage(tr("No logs"));
    bool previous = false, next = false;
    pageButtons(m_type->currentIndex() != 0, page, count, firstId, lastId, &previous, &next);
    m_previous->setEnabled(previous);
    m_next->setEnabled(next);
}

// Proposes a file name made of the log kind and the current time, then lets the user choose the
// path. The time is written with dashes because Windows does not allow colons in file names.
void CLogInfoClient::onBtnBackup()
{
    const QString kindText = m_kind->currentIndex() == 0 ? tr("Operation") : tr("Alarm");
    m_backupBaseName = tr("Client Log") + QStringLiteral("(") + kindText + QStringLiteral(")-") +
                       QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd-hh-mm-ss"));
    m_backupFileName = m_backupBaseName + QStringLiteral(".xls");
    // The path is kept as the chooser gives it: this system's separators.
    m_backupPath = kit::chooseSaveFile(this, QStringLiteral("Save File"), m_backupFileName,
                                       QStringLiteral("Excel File (*.xls)"));
    // An empty path means that no file was chosen, so the store is not asked; the proposed names
    // stay readable through their getters.
    if (m_backupPath.isEmpty())
        return;
    CSqlLogManager::instance()->queryBackupLogInfo(m_begin->dateTime(), m_end->dateTime(),
                                                   m_kind->currentIndex(), m_type->currentIndex(), -1);
}

// The export's sheet is not written: the store's answers end here.
void CLogInfoClient::onCreateExcel() {}

void CLogInfoClient::onCloseExcel() {}

void CLogInfoClient::onGetBackupLogInfo(Pelko_LogInfo, int) {}
