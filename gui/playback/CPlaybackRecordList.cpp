/*
 * Lists search hits as table rows, plays them, and downloads them either whole or for a chosen
 * span of time. Hits wait in m_pending and are turned into rows in batches. The first item of a
 * row holds the record and its download states in data roles, from which recordFromItem rebuilds
 * the record when it is needed. Both kinds of download share m_downloading, so one runs at a time.
 * Reports from CGlobalLogic are matched to rows by device, channel and file name, and m_running
 * identifies the download even after its row has been cleared.
 */
#include "gui/playback/CPlaybackRecordList.h"
#include "gui/app/AppLog.h"

#include "gui/app/GlobalLogic.h"
#include "gui/app/ModelManager.h"
#include "gui/app/SkinIcon.h"
#include "gui/playback/PlaybackRecords.h"
#include "gui/widgets/CItemOperationWidget.h"
#include "gui/widgets/CItemProcessbarDelegate.h"
#include "gui/widgets/CMessageBox.h"
#include "gui/widgets/Choosers.h"
#include "gui/widgets/ColumnFit.h"
#include "gui/widgets/FancyMessageBox.h"

#include <QApplication>
#include <QButtonGroup>
#include <QDateTimeEdit>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QStandardItemModel>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cstring>

namespace {

// Progress counts in thousandths, so 1000 is a whole download; the checks use >= against it.
constexpr int kFinished = 1000;
// Param3 of a device record that cannot be downloaded by file.
constexpr int kNoFileDownload = 7;
// Room for a file name in a played record and in a time-download request.
constexpr int kPlayedNameBytes = 108;
// Used both as the header's minimum section size and as the height of each added row; the two must
// agree, or the header would hold the rows at its larger minimum.
constexpr int kRowHeight = 20;
// Rows a turn of the event loop lists; a search's further hits wait for the next turns.
constexpr int kRowsPerTurn = 25;

// A download that failed: the progress delegate paints a full red bar.
constexpr int kFailedProgress = -1000;

const QString kDownloadIcon = QStringLiteral("/icons/download.png");
const QString kTimeDownloadIcon = QStringLiteral("/icons/TimeDownload.png");
const QString kFlagIcon = QStringLiteral("/icons/flag.png");
const QString kDeleteIcon = QStringLiteral("/icons/delete.png");

QString timeText(int64_t seconds)
{
    return playback::recordTime(seconds).toString(QStringLiteral("yyyy-MM-dd,hh:mm:ss"));
}

// The type names, translated once on the first hit and kept.
QString typeName(int type)
{
    // The position in this list is the record type, so the order must stay: 2 is the motion alarm,
    // the type that play and addRow treat apart.
    static const QStringList names = {CPlaybackRecordList::tr("All"), CPlaybackRecordList::tr("IOAlarm"),
                                      CPlaybackRecordList::tr("MotionAlarm"),
                                      CPlaybackRecordList::tr("Regular"), CPlaybackRecordList::tr("Manual")};
    // A type outside the list is shown as its number, for example 9 as "9".
    return type >= 0 && type < names.size() ? names.at(type) : QString::number(type);
}

// Copies the name's local 8-bit bytes without writing a terminator, so the caller must have zeroed
// the field before. At most room - 1 bytes are taken, which leaves the last byte zero, and at most
// limit: of a 130-byte name with limit 108, no more than the first 108 bytes arrive. The limit
// counts bytes, not characters.
void copyName(char* out, size_t room, const QString& name, int limit)
{
    const QByteArray bytes = name.toLocal8Bit();
    std::memcpy(out, bytes.constData(),
                std::min<size_t>(size_t(bytes.size()), std::min<size_t>(room - 1, size_t(limit))));
}

// A reported file inside the download folder, relative to it; any other path as it is, since it
// cannot be found again from the folder.
QString pathInDownloads(const QString& reported)
{
    const QString folder = CGlobalLogic::instance()->getDownloadPath();
    // With the folder /data/rec, the file /data/rec/a/b.avi becomes a/b.avi, while /data/x.avi
    // would become ../x.avi and is therefore returned as reported. The absolute check covers a
    // file on another Windows drive, for which Qt finds no relative path.
    const QString relative = QDir(folder).relativeFilePath(reported);
    if (folder.isEmpty() || relative.startsWith(QLatin1String("..")) || QFileInfo(relative).isAbsolute())
        return reported;
    return relative;
}

QToolButton* makeRowButton(const QString& icon, const QString& toolTip)
{
    auto* button = new QToolButton;
    button->setFixedSize(18, 18);
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    button->setObjectName(QStringLiteral("EditDeviceButton"));
    button->setIconSize(QSize(18, 18));
    button->setIcon(skinIcon(icon));
    button->setToolTip(toolTip);
    return button;
}

QToolButton* commonButton(const QString& text, QSize size, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setText(text);
    button->setFixedSize(size);
    button->setObjectName(QStringLiteral("CommonToolButton"));
    return button;
}

} // namespace

// ---- the span dialog ----

CDownloadByTimeDialog::CDownloadByTimeDialog(Pelko_RecordInfo* record, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowCloseButtonHint), m_record(record)
{
    // The record is used here to fill in the edits and must stay valid for as long as the dialog
    // holds its pointer; startTimeDownload passes its own local copy and runs the dialog within
    // the same call. Without a record the edits keep Qt's default time.
    auto* grid = new QGridLayout(this);
    grid->setSpacing(4);
    grid->setContentsMargins(10, 25, 10, 10);
    m_beginEdit = new QDateTimeEdit(this);
    m_endEdit = new QDateTimeEdit(this);
    if (m_record) {
        m_beginEdit->setDateTime(playback::recordTime(m_record->BeginTime));
        m_endEdit->setDateTime(playback::recordTime(m_record->EndTime));
    }
    grid->addWidget(new QLabel(tr("begin time:"), this), 0, 0);
    grid->addWidget(m_beginEdit, 0, 1);
    grid->addWidget(new QLabel(tr("end time:"), this), 1, 0);
    grid->addWidget(m_endEdit, 1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(4);
    m_downloadButton = commonButton(tr("Download"), QSize(85, 25), this);
    m_cancelButton = commonButton(tr("Cancel"), QSize(85, 25), this);
    buttons->addWidget(m_downloadButton);
    buttons->addWidget(m_cancelButton);
    grid->addLayout(buttons, 2, 1);
    connect(m_downloadButton, &QToolButton::clicked, this, &CDownloadByTimeDialog::onOK);
    connect(m_cancelButton, &QToolButton::clicked, this, &CDownloadByTimeDialog::onCancel);
}

QDateTime CDownloadByTimeDialog::beginTime() const
{
    return m_beginEdit->dateTime();
}

QDateTime CDownloadByTimeDialog::endTime() const
{
    return m_endEdit->dateTime();
}

void CDownloadByTimeDialog::onOK()
{
    // Moving the focus ends an edit's pending input; the text is taken as well where the window
    // has no focus to move.
    if (m_beginEdit->hasFocus())
        m_endEdit->setFocus();
    else
        m_beginEdit->setFocus();
    // Takes over text that was typed but not yet committed; without it the comparison below and
    // the caller could read the value from before the typing.
    m_beginEdit->interpretText();
    m_endEdit->interpretText();
    // A span that ends before it begins holds nothing to download: the dialog stays for another.
    if (endTime() <= beginTime()) {
        // Equal times are refused as well: 10:00:00 to 10:00:00 is an empty span. A record without
        // length therefore opens with a span that must be changed first.
        showMessage(tr("The begin time should be earlier than the end time!"));
        return;
    }
    // Ends exec with Accepted, the one result on which startTimeDownload goes on to read beginTime
    // and endTime.
    accept();
}

void CDownloadByTimeDialog::onCancel()
{
    // Closing a visible QDialog rejects it, so exec returns Rejected and the caller starts
    // nothing.
    close();
}

// ---- the finished dialog ----

CDownloadByTimeFinishedDialog::CDownloadByTimeFinishedDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowCloseButtonHint)
{
    auto* box = new QVBoxLayout(this);
    box->setSpacing(5);
    box->setContentsMargins(15, 15, 15, 15);
    // The order is tied to the connections below, which pick the buttons by position; moving a
    // text here without its connection would give a button another one's action.
    const QStringList texts = {tr("Open file path"), tr("Continue download"), tr("Cancel")};
    for (const QString& text : texts) {
        QToolButton* button = commonButton(text, QSize(155, 30), this);
        box->addWidget(button);
        m_buttons.append(button);
    }
    connect(m_buttons.at(0), &QToolButton::clicked, this, &CDownloadByTimeFinishedDialog::onOpenFileBtnClick);
    connect(m_buttons.at(1), &QToolButton::clicked, this,
            &CDownloadByTimeFinishedDialog::onContinueDownloadBtnClick);
    connect(m_buttons.at(2), &QToolButton::clicked, this, &CDownloadByTimeFinishedDialog::onCancel);
}

// Stores the answer before closing. The caller has to read choice() after exec, because close()
// ends exec with the same rejected result for each of the three buttons.
void CDownloadByTimeFinishedDialog::choose(int choice)
{
    m_choice = choice;
    close();
}

void CDownloadByTimeFinishedDialog::onOpenFileBtnClick()
{
    choose(OpenFilePath);
}

void CDownloadByTimeFinishedDialog::onContinueDownloadBtnClick()
{
    choose(ContinueDownload);
}

void CDownloadByTimeFinishedDialog::onCancel()
{
    choose(Cancel);
}

// ---- the list ----

CPlaybackRecordList::CPlaybackRecordList(int firstWindow, QWidget* parent)
    : CPlaybackRecordBase(firstWindow, parent)
{
    // A button's id in either group is its row number, so idClicked hands the slots the row
    // directly. This holds because rows are appended at the end and removed all together; sorting
    // the rows or removing single ones would leave the ids pointing at other records.
    m_fileButtons = new QButtonGroup(this);
    m_timeButtons = new QButtonGroup(this);
    // A single shot with no delay fires once the event loop comes round again. It opens a new
    // batch by resetting the count and then lists what is still waiting, so a long search leaves
    // the window able to repaint and take input between batches.
    m_nextTurn = new QTimer(this);
    m_nextTurn->setSingleShot(true);
    m_nextTurn->setInterval(0);
    connect(m_nextTurn, &QTimer::timeout, this, [this] {
        m_listedThisTurn = 0;
        listPending();
    });
    m_tableView = new QTableView(this);
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_tableView);
    m_model = new QStandardItemModel(0, ColumnCount, this);
    m_model->setHorizontalHeaderLabels({tr("Device Name"), tr("Channel Name"), tr("Record Type"),
                                        tr("Begin Time"), tr("End Time"), tr("Record Length"),
                                        tr("Operation")});
    m_tableView->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_tableView->setModel(m_model);
    m_tableView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The delegate draws this column, and setProgress puts the value to draw into the column's
    // item.
    m_tableView->setItemDelegateForColumn(LengthColumn, new CItemProcessbarDelegate(this));
    m_tableView->verticalHeader()->hide();
    // Rows are 20 pixels high, below what the header would allow for the font.
    m_tableView->verticalHeader()->setMinimumSectionSize(kRowHeight);
    m_tableView->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_tableView->setSelectionMode(QAbstractItemView::SingleSelection);
    // Each column as wide as its title and texts (a download's percentage and the row buttons
    // too), the spare width shared out; where the list is narrow the names give way first.
    new kit::ColumnFit(m_tableView, {DeviceNameColumn, ChannelNameColumn});

    connect(m_tableView, &QTableView::doubleClicked, this, &CPlaybackRecordList::onDoubleClickedRow);
    connect(m_fileButtons, &QButtonGroup::idClicked, this, &CPlaybackRecordList::onOpenFile);
    connect(m_timeButtons, &QButtonGroup::idClicked, this, &CPlaybackRecordList::onTimeDownloadBtnClicked);
    CGlobalLogic* logic = CGlobalLogic::instance();
    connect(logic, &CGlobalLogic::updateDownloadFilesPos, this,
            &CPlaybackRecordList::onUpdateDownloadFilesPos);
    connect(logic, &CGlobalLogic::downloadByTimePosChanged, this,
            &CPlaybackRecordList::onDownloadByTimePosChanged);
    connect(logic, &CGlobalLogic::updateDownloadFileState, this,
            &CPlaybackRecordList::onUpdateDownloadFileState);
    connect(logic, &CGlobalLogic::downloadByTimeState, this, &CPlaybackRecordList::onDownloadByTimeState);
}

// Null when the row has no such button, as with a type 2 record whose Source is 0; setButton
// accepts that.
QToolButton* CPlaybackRecordList::fileButton(int row) const
{
    return qobject_cast<QToolButton*>(m_fileButtons->button(row));
}

QToolButton* CPlaybackRecordList::timeButton(int row) const
{
    return qobject_cast<QToolButton*>(m_timeButtons->button(row));
}

// Null for a row that does not exist. The slots rely on this when a row number may be out of date,
// for example after a dialog was open while the list was cleared.
QStandardItem* CPlaybackRecordList::rowItem(int row) const
{
    return m_model->item(row, DeviceNameColumn);
}

// Shows the largest unit that fits, rounded down: 5400 seconds give 1 hour, 3599 give 59 minutes
// and 59 stay seconds.
QString CPlaybackRecordList::lengthText(int64_t seconds)
{
    if (seconds >= 3600)
        return QStringLiteral("%1%2").arg(seconds / 3600).arg(tr("Hours"));
    if (seconds >= 60)
        return QStringLiteral("%1%2").arg(seconds / 60).arg(tr("Minutes"));
    return QStringLiteral("%1%2").arg(seconds).arg(tr("Seconds"));
}

// The comparisons are strict, so exactly 1024 is still "1024KB" while 1536 becomes "1.5MB". A size
// of 0 gives an empty text, which leaves the row with its length of time alone.
QString CPlaybackRecordList::sizeText(int kilobytes)
{
    const double size = kilobytes;
    if (size > 1048576)
        return QString::asprintf("%0.1fGB", size / 1048576);
    if (size > 1024)
        return QString::asprintf("%0.1fMB", size / 1024);
    if (kilobytes != 0)
        return QStringLiteral("%1KB").arg(kilobytes);
    return QString();
}

QString CPlaybackRecordList::timeDownloadIconName(long progress, int64_t downloadSpan, int64_t recordSpan)
{
    if (progress >= kFinished)
        return kFlagIcon;
    // A record without length steps as one whose whole span was chosen.
    const int64_t step = recordSpan != 0 ? downloadSpan * 1000 / recordSpan : 1000;
    // Sixteen icons share the range from 0 to step. With 1800 of a record's 3600 seconds chosen,
    // step is 500 and each icon covers about 31 thousandths: progress 100 lies in the fourth
    // range, 93 to 125, and gives TimeDownload4. Where two ranges touch, the earlier icon wins.
    // Dividing acc only in the comparison keeps the rounding from adding up over the turns.
    int64_t acc = 0;
    for (int i = 1; i <= 16; ++i) {
        if (progress >= acc / 16 && progress <= (acc + step) / 16)
            return QStringLiteral("/icons/TimeDownload%1.png").arg(i);
        acc += step;
    }
    // Reached when progress is past step but below 1000, as with 700 in a span of half the record,
    // so the last icon stays until the flag replaces it.
    return QStringLiteral("/icons/TimeDownload16.png");
}

// Takes one hit, or a negative result that ends in a message or in nothing: -25 and -1 are told to
// the user, any other negative value is dropped silently. The channel counts from 0 in the record
// and is shown counting from 1.
void CPlaybackRecordList::onRecordSearched(long device, long channel, Pelko_RecordInfo record, int result)
{
    if (result < 0) {
        if (result == -25)
            showMessage(tr("Function does not support"));
        else if (result == -1)
            showMessage(playback::deviceName(device) + tr("channel:") + QString::number(channel + 1) +
                        tr("no record file"));
        return;
    }
    // The source tab is stored with the hit at this moment, so changing the tab while hits still
    // wait does not alter where they came from.
    m_pending.append(Hit{device, record, m_recordSource});
    listPending();
}

// Lists waiting hits until the turn's quota is used. If 60 hits arrive within one turn, 25 are
// listed at once, 25 when the timer fires and the last 10 at the next firing. Taking them from the
// front keeps the order of arrival.
void CPlaybackRecordList::listPending()
{
    while (!m_pending.isEmpty() && m_listedThisTurn < kRowsPerTurn) {
        addRow(m_pending.takeFirst());
        ++m_listedThisTurn;
    }
    // Started even when nothing waits any more, because the timer is also what sets the count back
    // to 0. It stops by itself: a firing that lists no row leaves the count at 0 and does not
    // start it again.
    if (m_listedThisTurn > 0 && !m_nextTurn->isActive())
        m_nextTurn->start();
}

void CPlaybackRecordList::addRow(const Hit& hit)
{
    const long device = hit.device;
    const Pelko_RecordInfo& record = hit.record;
    const QString name = playback::deviceName(device);
    // Taken before the row is appended, so it is the index the new row will get and the id its
    // buttons carry.
    const int row = m_model->rowCount();
    QList<QStandardItem*> items;
    // The texts stand in column order, device name to end time; the length and operation items
    // follow below. A new column has to be put in at the same place in the header labels and in
    // the column numbers.
    const QString texts[] = {name, CModelManager::instance()->channelName(device, record.Channel),
                             typeName(record.RecordType), timeText(record.BeginTime),
                             timeText(record.EndTime)};
    for (const QString& text : texts) {
        auto* item = new QStandardItem(text);
        item->setTextAlignment(Qt::AlignCenter);
        items.append(item);
    }
    // The names may be cut where the list is narrow; their tips hold them whole.
    items.at(DeviceNameColumn)->setToolTip(texts[DeviceNameColumn]);
    items.at(ChannelNameColumn)->setToolTip(texts[ChannelNameColumn]);
    const QString length =
        lengthText(record.EndTime - record.BeginTime) + QLatin1Char(' ') + sizeText(record.FileSize);
    auto* lengthItem = new QStandardItem(length);
    lengthItem->setTextAlignment(Qt::AlignHCenter);
    lengthItem->setEditable(false);
    items.append(lengthItem);
    items.append(new QStandardItem);
    // From here on the row itself is the store of the record: each role written here is read back
    // by recordFromItem, so a field added to one must be added to the other.
    QStandardItem* first = items.first();
    first->setData(record.Param1, RecordParam1Role);
    first->setData(record.DeviceID, RecordDeviceRole);
    first->setData(record.Channel, RecordChannelRole);
    first->setData(record.RecordType, RecordTypeRole);
    first->setData(qint64(record.BeginTime), RecordBeginRole);
    first->setData(qint64(record.EndTime), RecordEndRole);
    first->setData(record.FileSize, RecordSizeRole);
    // Holds the tab noted when the hit arrived, not record.Source; recordFromItem returns it as
    // Source, and onOpenFile goes by it.
    first->setData(hit.source, RecordSourceRole);
    // The search is bounded by the field's size because a name that fills the field has no
    // terminator. The text is stored at full length, and reports are later compared with it in
    // findRow.
    first->setData(
        QString::fromLocal8Bit(record.FileName, int(strnlen(record.FileName, sizeof record.FileName))),
        RecordFileNameRole);
    first->setData(record.Param3, RecordParam3Role);
    // The model takes ownership of the items. The row must exist before its height is set and
    // before setIndexWidget is given an index in it.
    m_model->appendRow(items);
    m_tableView->setRowHeight(row, kRowHeight);

    auto* operations = new CItemOperationWidget;
    // A record with a source other than 0 gets a download button, and one for a span of time only
    // if its size is known to be other than 0. A record with source 0 needs no download and gets a
    // button to show its file, except for type 2.
    if (record.Source != 0) {
        QToolButton* download = makeRowButton(kDownloadIcon, tr("Download"));
        m_fileButtons->addButton(download, row);
        operations->addWidget(download, -1);
        if (record.FileSize != 0) {
            QToolButton* byTime = makeRowButton(kTimeDownloadIcon, tr("Time Download"));
            m_timeButtons->addButton(byTime, row);
            operations->addWidget(byTime, -1);
        }
    } else if (record.RecordType != 2) {
        QToolButton* goTo = makeRowButton(kFlagIcon, tr("Go to File"));
        m_fileButtons->addButton(goTo, row);
        operations->addWidget(goTo, -1);
    }
    // The view owns the widget from here on and deletes it, with the buttons placed in it, once
    // the row goes.
    m_tableView->setIndexWidget(m_model->index(row, OperationColumn), operations);
}

// A running download is not stopped by this: m_downloading and m_running stay set, so no second
// one can start. Its end is then reported for a row that no longer exists, and downloadEnded
// releases the list.
void CPlaybackRecordList::onClearRecordList()
{
    // The hits of the search before that are not listed yet go with it.
    m_pending.clear();
    // The rows' buttons are deleted later; their ids must not answer for the next search's rows.
    for (QButtonGroup* group : {m_fileButtons, m_timeButtons}) {
        // buttons() returns a list of its own, so taking buttons out of the group does not disturb
        // the loop.
        for (QAbstractButton* button : group->buttons())
            group->removeButton(button);
    }
    m_model->removeRows(0, m_model->rowCount());
}

// Answers through busy, which is written on both ways out. A row counts when either of its states
// is 1, the value for a running download; the other values stand for none, finished, stopped or
// failed.
void CPlaybackRecordList::onIsDownloading(bool& busy)
{
    for (int row = m_model->rowCount() - 1; row >= 0; --row) {
        const QStandardItem* item = rowItem(row);
        if (item->data(FileDownloadStateRole).toInt() == 1 ||
            item->data(TimeDownloadStateRole).toInt() == 1) {
            busy = true;
            return;
        }
    }
    busy = false;
}

// Rebuilds the record from the roles addRow wrote. A missing row gives a record of zeros.
Pelko_RecordInfo CPlaybackRecordList::recordFromItem(int row) const
{
    Pelko_RecordInfo record;
    // The zeros also end the file name, since copyName writes no terminator.
    std::memset(&record, 0, sizeof record);
    const QStandardItem* item = rowItem(row);
    if (!item)
        return record;
    record.DeviceID = item->data(RecordDeviceRole).toInt();
    record.Channel = item->data(RecordChannelRole).toInt();
    record.RecordType = item->data(RecordTypeRole).toInt();
    record.BeginTime = item->data(RecordBeginRole).toLongLong();
    record.EndTime = item->data(RecordEndRole).toLongLong();
    record.FileSize = item->data(RecordSizeRole).toInt();
    record.Param1 = item->data(RecordParam1Role).toInt();
    record.Param3 = item->data(RecordParam3Role).toInt();
    record.Source = item->data(RecordSourceRole).toInt();
    copyName(record.FileName, sizeof record.FileName, item->data(RecordFileNameRole).toString(),
             kPlayedNameBytes);
    return record;
}

// Type 2 records go out by a signal of their own; the others are sent as a list of one.
void CPlaybackRecordList::play(const Pelko_RecordInfo& record)
{
    qCDebug(lcTarvo) << "begin:" << record.BeginTime << "end:" << record.EndTime;
    if (record.RecordType == 2)
        emit playAlarmRecord(record);
    else
        emit playRecords({record});
}

void CPlaybackRecordList::onDoubleClickedRow(const QModelIndex& index)
{
    if (index.isValid())
        play(recordFromItem(index.row()));
}

void CPlaybackRecordList::onRecordTypeSearch(int type)
{
    m_recordType = type;
}

// Applies to hits that arrive from now on; rows already listed and hits already waiting keep the
// source they were given.
void CPlaybackRecordList::onGetRecordSource(int tab)
{
    m_recordSource = tab;
}

void CPlaybackRecordList::setButton(QToolButton* button, const QString& icon, const QString& toolTip)
{
    if (!button)
        return;
    button->setIcon(skinIcon(icon));
    button->setToolTip(toolTip);
}

void CPlaybackRecordList::refuseWhileDownloading()
{
    showMessage(tr("the record is downloading, please wait a moment"));
}

// What a click does follows from the row. A local record (source 0) is shown in the file manager.
// For others the stored progress decides: 1000 or more shows the downloaded file, 1 to 999 offers
// to cancel, and 0 or the failure value -1000 starts a download unless one is running. A download
// just begun has no progress yet, so a click on it is answered with the request to wait.
void CPlaybackRecordList::onOpenFile(int row)
{
    const QStandardItem* item = rowItem(row);
    if (!item)
        return;
    const Pelko_RecordInfo record = recordFromItem(row);
    if (record.Source == 0) {
        kit::showInFileManager(item->data(RecordFileNameRole).toString());
        return;
    }
    if (record.Param3 == kNoFileDownload)
        return;
    const int progress = item->data(ProgressRole).toInt();
    if (progress >= kFinished) {
        kit::showInFileManager(item->data(DownloadPathRole).toString());
    } else if (progress > 0) {
        const int answer = CMessageBox::question(window(), tr("Prompt"), tr("Sure to cancel download?"),
                                                 tr("Yes"), tr("No"));
        // The row changes when the stop is reported.
        if (answer == 0) {
            // The id is noted before the stop is requested, so a last report of 1000 that arrives
            // afterwards does not turn the cancelled row into a finished one.
            m_cancelled.insert(item->data(DownloadIdRole).toInt());
            CGlobalLogic::instance()->stopDownloadRecordFile(item->data(DownloadIdRole).toInt());
        }
    } else if (m_downloading) {
        refuseWhileDownloading();
    } else {
        startFileDownload(row, record);
    }
}

void CPlaybackRecordList::startFileDownload(int row, const Pelko_RecordInfo& record)
{
    // A result of 0 or less means nothing was started; the row, its button and m_downloading are
    // left as they were, so the user can try again.
    if (CGlobalLogic::instance()->startDownloadRecordFile(record) <= 0)
        return;
    // onUpdateDownloadFilesPos ignores progress for a row that is not in state 1, apart from a
    // late end, so without this the bar would not move.
    rowItem(row)->setData(1, FileDownloadStateRole);
    setButton(fileButton(row), kDeleteIcon, tr("Cancel Download"));
    m_downloading = true;
    // Kept apart from the row so that the download can still be recognised when a new search has
    // cleared the list.
    m_running = {false, long(record.DeviceID), record.Channel,
                 rowItem(row)->data(RecordFileNameRole).toString()};
}

void CPlaybackRecordList::onTimeDownloadBtnClicked(int row)
{
    const QStandardItem* item = rowItem(row);
    if (!item)
        return;
    const Pelko_RecordInfo record = recordFromItem(row);
    // State 0 is no download or one that ended without a file, 1 a running one, and 2 a finished
    // one whose path is stored in the row.
    switch (item->data(TimeDownloadStateRole).toInt()) {
    case 1:
        refuseWhileDownloading();
        return;
    case 2: {
        CDownloadByTimeFinishedDialog finished(window());
        finished.exec();
        if (finished.choice() == CDownloadByTimeFinishedDialog::OpenFilePath) {
            const QString file = item->data(TimeDownloadPathRole).toString();
            // A file inside the download folder was stored relative to it and is joined to the
            // folder as it is set now: a/b.avi is looked for as folder/a/b.avi. A file outside was
            // stored with its whole path and is used unchanged.
            kit::showInFileManager(QFileInfo(file).isAbsolute()
                                       ? file
                                       : CGlobalLogic::instance()->getDownloadPath() + QLatin1Char('/') +
                                             file);
        } else if (finished.choice() == CDownloadByTimeFinishedDialog::ContinueDownload) {
            startTimeDownload(row, record);
        }
        return;
    }
    case 0:
        startTimeDownload(row, record);
        return;
    default:
        return;
    }
}

void CPlaybackRecordList::startTimeDownload(int row, Pelko_RecordInfo record)
{
    if (m_downloading) {
        refuseWhileDownloading();
        return;
    }
    // m_recordSpan and m_downloadSpan belong to the one running download and scale its icon, which
    // is why they are set only after the check that none is running.
    m_recordSpan = record.EndTime - record.BeginTime;
    CDownloadByTimeDialog dialog(&record, window());
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The row may have gone while the dialog was open.
    QStandardItem* item = rowItem(row);
    if (!item)
        return;
    Pelko_DownloadByTimeInfo request;
    // Clears the fields not set below and provides the zero byte that ends the copied file name.
    std::memset(&request, 0, sizeof request);
    request.DeviceID = record.DeviceID;
    request.Channel = record.Channel;
    request.RecordType = record.RecordType;
    request.BeginTime = dialog.beginTime().toSecsSinceEpoch();
    request.EndTime = dialog.endTime().toSecsSinceEpoch();
    const QString fileName = item->data(RecordFileNameRole).toString();
    copyName(request.FileName, sizeof request.FileName, fileName, kPlayedNameBytes);
    // The state and the chosen span are set before the call, so a report that comes in while it
    // runs already finds them. If the call is refused the state goes to 0, also for a row that had
    // finished an earlier download; its next click then opens the span dialog.
    item->setData(1, TimeDownloadStateRole);
    m_downloadSpan = request.EndTime - request.BeginTime;
    if (CGlobalLogic::instance()->downloadByTime(request) > 0) {
        m_downloading = true;
        m_running = {true, long(record.DeviceID), record.Channel, fileName};
    } else {
        item->setData(0, TimeDownloadStateRole);
        showMessage(tr("The download could not be started."));
    }
}

// Gives the first row where all three match, or -1 when none does, usually because the list was
// cleared while the download went on.
int CPlaybackRecordList::findRow(long device, int channel, const QString& fileName) const
{
    for (int row = 0; row < m_model->rowCount(); ++row) {
        const QStandardItem* item = rowItem(row);
        if (item->data(RecordDeviceRole).toLongLong() == device &&
            item->data(RecordChannelRole).toInt() == channel &&
            item->data(RecordFileNameRole).toString() == fileName)
            return row;
    }
    return -1;
}

// Releases the list when an end is reported for a download that has no row any more. The report
// must be for the download in m_running, of the same kind and file name; otherwise a late report
// of an earlier download would allow a second one beside the running one. compareDevice is false
// for stop reports of file downloads, which are matched by file name alone.
void CPlaybackRecordList::downloadEnded(bool byTime, long device, int channel, const QString& fileName,
                                        bool compareDevice)
{
    if (!m_downloading || m_running.byTime != byTime || m_running.fileName != fileName)
        return;
    if (compareDevice && (m_running.device != device || m_running.channel != channel))
        return;
    m_downloading = false;
}

// The value is stored twice: in the length item for the delegate to draw, and in the first item,
// where onOpenFile reads it to decide what a click does.
void CPlaybackRecordList::setProgress(int row, int progress)
{
    m_model->item(row, LengthColumn)->setData(progress, ProgressRole);
    rowItem(row)->setData(progress, ProgressRole);
    m_tableView->viewport()->update();
}

void CPlaybackRecordList::onUpdateDownloadFilesPos(long device, int channel, int downloadId, QString fileName,
                                                   QString localPath, long progress)
{
    const int row = findRow(device, channel, fileName);
    if (row < 0) {
        if (progress >= kFinished)
            downloadEnded(false, device, channel, fileName, true);
        return;
    }
    QStandardItem* item = rowItem(row);
    // The library reports the end of a finished download as a stop too, and that report may
    // overtake the last progress: the download's own 1000 still finishes the row unless the user
    // stopped it.
    const int state = item->data(FileDownloadStateRole).toInt();
    // The stored id is compared here, before it is overwritten below. In the other order each
    // report would match its own id, and the end of an earlier download could finish the row.
    const bool lateEnd = state == -1 && progress >= kFinished &&
                         item->data(DownloadIdRole).toInt() == downloadId &&
                         !m_cancelled.contains(downloadId);
    // Path and id are stored even when the progress itself is then ignored; the id is what a
    // cancel needs, and the path is what a click on a finished row opens.
    item->setData(localPath, DownloadPathRole);
    item->setData(downloadId, DownloadIdRole);
    if (state != 1 && !lateEnd)
        return;
    setProgress(row, int(progress));
    if (progress >= kFinished) {
        item->setData(0, FileDownloadStateRole);
        m_downloading = false;
        setButton(fileButton(row), kFlagIcon, tr("Go to File"));
    }
}

// Covers the three failure codes only. The states -1 (refused because the channel is already being
// downloaded) and -2 (stopped) are handled separately by both callers.
bool CPlaybackRecordList::isFailure(int state)
{
    return state == PELKO_DOWNLOAD_WRITE_FAILED || state == PELKO_DOWNLOAD_DISK_FULL ||
           state == PELKO_DOWNLOAD_DEVICE_LOST;
}

// Picks the text in a fixed order: a lost device first, then the reason for a full disk or for
// why, and a general sentence when that reason is empty. An empty kept means that no file remains
// to be mentioned.
void CPlaybackRecordList::showFailure(int state, int why, const QString& kept)
{
    // A full disk may be all the device's download says (PELKO_DOWNLOAD_DISK_FULL), or the reason
    // of a kept file's move (why).
    const QString reason = state == PELKO_DOWNLOAD_DISK_FULL
                               ? CGlobalLogic::fileFaultText(PELKO_CLIENT_ERROR_STORE_FULL)
                               : CGlobalLogic::fileFaultText(why);
    QString text = state == PELKO_DOWNLOAD_DEVICE_LOST ? tr("The download failed: the device is offline!")
                   : reason.isEmpty() ? tr("The download failed: the file could not be written!")
                                      : tr("The download failed: %1!").arg(reason);
    // Its data came whole and stays where it was written: the user may move it.
    if (!kept.isEmpty())
        text +=
            QLatin1Char(' ') + tr("What was downloaded is kept in %1.").arg(QDir::toNativeSeparators(kept));
    showMessage(text);
}

void CPlaybackRecordList::onUpdateDownloadFileState(long device, int channel, QString fileName, int state,
                                                    int why, QString kept)
{
    qCDebug(lcTarvo) << "onUpdateDownloadFileState" << device << fileName << state;
    if (isFailure(state)) {
        // The library has ended the download and left no file: the row shows the failure and
        // may be downloaded again.
        const int row = findRow(device, channel, fileName);
        if (row < 0) {
            downloadEnded(false, device, channel, fileName, true);
            return;
        }
        m_downloading = false;
        // State -1 stops further progress from being taken, and the negative progress both paints
        // the red bar and makes the next click on the button start a new download.
        rowItem(row)->setData(-1, FileDownloadStateRole);
        setProgress(row, kFailedProgress);
        setButton(fileButton(row), kDownloadIcon, tr("Download"));
        showFailure(state, why, kept);
        return;
    }
    if (state != -1 && state != -2)
        return;
    bool matched = false;
    // Rows are matched by file name alone here. For -1 the first match is enough and the loop
    // ends; for -2 it visits each row with that name.
    for (int row = 0; row < m_model->rowCount(); ++row) {
        QStandardItem* item = rowItem(row);
        if (item->data(RecordFileNameRole).toString() != fileName)
            continue;
        matched = true;
        if (state == -1) {
            item->setData(-1, FileDownloadStateRole);
            if (QToolButton* button = fileButton(row)) {
                setButton(button, kDownloadIcon, tr("Download"));
                m_downloading = false;
            }
            showMessage(tr("The current channel is being downloaded, please waiting!"));
            break;
        }
        m_downloading = false;
        // State 0 is left alone because a finished download has it: when the stop is reported
        // after the last progress, the row keeps its 1000 and its flag. When the stop comes first,
        // the row is reset here and lateEnd in onUpdateDownloadFilesPos finishes it.
        if (item->data(FileDownloadStateRole).toInt() != 0) {
            item->setData(-1, FileDownloadStateRole);
            setProgress(row, 0);
            setButton(fileButton(row), kDownloadIcon, tr("Download"));
        }
    }
    if (!matched)
        downloadEnded(false, device, channel, fileName, false);
}

// fileName identifies the record and so the row, while reportedFile is the file that was written.
// Reports of 0 or less are dropped, so they change neither the state nor the icon.
void CPlaybackRecordList::onDownloadByTimePosChanged(long device, int channel, int, QString reportedFile,
                                                     QString fileName, long progress)
{
    if (progress <= 0)
        return;
    const int row = findRow(device, channel, fileName);
    if (row < 0) {
        if (progress >= kFinished)
            downloadEnded(true, device, channel, fileName, true);
        return;
    }
    QStandardItem* item = rowItem(row);
    if (progress < kFinished) {
        item->setData(1, TimeDownloadStateRole);
    } else {
        // The path is stored together with state 2, since onTimeDownloadBtnClicked offers to open
        // it as soon as the row has that state.
        item->setData(pathInDownloads(reportedFile), TimeDownloadPathRole);
        item->setData(2, TimeDownloadStateRole);
        m_downloading = false;
    }
    if (QToolButton* button = timeButton(row))
        button->setIcon(skinIcon(timeDownloadIconName(progress, m_downloadSpan, m_recordSpan)));
}

void CPlaybackRecordList::onDownloadByTimeState(long device, int channel, QString fileName, int state,
                                                int why, QString kept)
{
    const int row = findRow(device, channel, fileName);
    if (row < 0) {
        if (state == -1 || state == -2 || isFailure(state))
            downloadEnded(true, device, channel, fileName, true);
        return;
    }
    QStandardItem* item = rowItem(row);
    // A finished row stays finished: a stop reported after the last progress would otherwise set
    // it to 0 and the file could no longer be opened from the row. Downloading again sets the
    // state to 1 first, so reports of the new download get past this.
    if (item->data(TimeDownloadStateRole).toInt() == 2)
        return;
    item->setData(0, TimeDownloadStateRole);
    if (state == -1) {
        m_downloading = false;
        setButton(timeButton(row), kTimeDownloadIcon, tr("Download"));
        showMessage(tr("The current channel is being downloaded, please waiting!"));
    } else if (state == -2) {
        m_downloading = false;
    } else if (isFailure(state)) {
        m_downloading = false;
        setButton(timeButton(row), kTimeDownloadIcon, tr("Time Download"));
        showFailure(state, why, kept);
    }
}

void CPlaybackRecordList::onPlayOrPause(int nIndex)
{
    // nIndex counts from the view's first window: with m_firstWnd 4 and nIndex 2, window 6 is
    // paused or resumed.
    CGlobalLogic::instance()->pausePlayback(m_firstWnd + nIndex);
}

void CPlaybackRecordList::StopPlayback(int nIndex)
{
    // Here nIndex is already the absolute window number; adding m_firstWnd as the other operations
    // do would stop a different window.
    CGlobalLogic::instance()->stopPlayback(nIndex);
}

// Plays the selected row and ignores the window index. Unlike a double click, it sends a type 2
// record through playRecords too. With no row selected nothing is played, and the message is
// followed by the stopped and paused signals.
void CPlaybackRecordList::onPlayRecord(int)
{
    const QModelIndexList selected = m_tableView->selectionModel()->selectedRows();
    if (!selected.isEmpty()) {
        const Pelko_RecordInfo record = recordFromItem(selected.first().row());
        emit playRecords({record});
        return;
    }
    showMessage(tr("Please select a record file!"));
    emit playbackStoped(true);
    emit playbackPaused(true);
}

void CPlaybackRecordList::onPlaybackFasted(int nIndex)
{
    CGlobalLogic::instance()->fastPlayback(m_firstWnd + nIndex);
}

void CPlaybackRecordList::onPlaybackSlowed(int nIndex)
{
    CGlobalLogic::instance()->slowPlayback(m_firstWnd + nIndex);
}
