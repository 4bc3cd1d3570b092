/*
 * Sorts search hits into rows by device and channel, draws each as a bar on the time panel and
 * turns seeks and tool panel operations into play requests or playback calls. A hit passes from
 * onRecordSearched to showOnRow, which stores the record and draws it. Playing leaves through the
 * playRecords signal, while pause, stop, fast and slow go straight to CGlobalLogic by window
 * number. The last used row bounds the loops of synchronous play, so clearing has to reset it
 * along with the maps.
 */
#include "gui/playback/CPlaybackRecordTime.h"

#include "gui/app/GlobalLogic.h"
#include "gui/app/Skin.h"
#include "gui/playback/CTimePanel.h"
#include "gui/playback/PlaybackRecords.h"
#include "gui/widgets/FancyMessageBox.h"

#include <QGridLayout>

namespace {

// The dash keeps pairs apart that would otherwise run together: device 1 channel 23 gives "1-23",
// device 12 channel 3 gives "12-3".
QString recordKey(const Pelko_RecordInfo& record)
{
    return QStringLiteral("%1-%2").arg(record.DeviceID).arg(record.Channel);
}

// Fixed width with the largest unit first, so the string order of the row's map is also time
// order. Two records of a row that begin in the same second share a key, and the later one
// replaces the earlier in the map.
QString beginKey(const QDateTime& begin)
{
    return begin.toString(QStringLiteral("yyyyMMddhhmmss"));
}

} // namespace

CPlaybackRecordTime::CPlaybackRecordTime(int firstWindow, QWidget* parent)
    : CPlaybackRecordBase(firstWindow, parent)
{
    m_timePanel = new CTimePanel(this);
    m_timePanel->setObjectName(QStringLiteral("TimePanel"));
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_timePanel);
    connect(m_timePanel, &CTimePanel::currentTimeChanged, this, &CPlaybackRecordTime::onSeekTime);
    connect(m_timePanel, &CTimePanel::currentRowChanged, this, &CPlaybackRecordTime::currentItemChanged);
}

QList<Pelko_RecordInfo> CPlaybackRecordTime::rowRecords(int row) const
{
    return row >= 0 && row < kMaxRows ? m_rowRecords[size_t(row)].values() : QList<Pelko_RecordInfo>();
}

QColor CPlaybackRecordTime::typeColour(int recordType)
{
    switch (recordType) {
    case 1:
        return skinColor(17);
    case 2:
        return skinColor(16);
    case 3:
        return skinColor(15);
    default:
        return skinColor(14);
    }
}

void CPlaybackRecordTime::onClearRecordList()
{
    for (auto& records : m_rowRecords)
        records.clear();
    // With the keys gone and the last row at -1, the next hit starts again at row 0; the invalid
    // date lets that hit set the panel's day.
    m_rowKeys.clear();
    m_keyRows.clear();
    m_timePanel->clear();
    m_earliestBegin = QDateTime();
    m_date = QDate();
    m_lastRow = -1;
}

void CPlaybackRecordTime::showOnRow(int row, const Pelko_RecordInfo& record)
{
    const QDateTime begin = playback::recordTime(record.BeginTime);
    // For example, a recording from 23:50 to 00:10 is drawn from 23:50 to 23:59:59.
    QDateTime end = playback::recordTime(record.EndTime);
    // A bar stays on its first day; the record keeps its end for playing.
    if (end.date().day() != begin.date().day())
        end = QDateTime(begin.date(), QTime(23, 59, 59));
    m_rowRecords[size_t(row)].insert(beginKey(begin), record);
    if (!m_date.isValid()) {
        m_timePanel->setDate(begin.date());
        m_date = begin.date();
    }
    // Rows can be asked for out of order: row 2 on an empty panel adds three rows, so that the
    // title and the bar have a row to go to.
    while (m_timePanel->rowCount() <= row)
        m_timePanel->addRow(QString());
    m_timePanel->setRowTitle(
        row, QStringLiteral("%1-%2").arg(playback::deviceName(record.DeviceID)).arg(record.Channel + 1));
    m_timePanel->addTime(row, begin, end, typeColour(record.RecordType));
    if (!m_earliestBegin.isValid() || m_earliestBegin > begin)
        m_earliestBegin = begin;
    m_timePanel->setCurrentTime(row, m_earliestBegin);
}

void CPlaybackRecordTime::onRecordSearched(long, long, Pelko_RecordInfo record, int result)
{
    if (result < 0)
        return;
    const QString key = recordKey(record);
    if (!m_keyRows.contains(key)) {
        // Checked before the increment, so the row index stays within the array. Once nine
        // channels have rows, hits of a further channel are dropped, while those of known channels
        // are still added.
        if (m_lastRow == kMaxRows - 1)
            return;
        ++m_lastRow;
        m_rowKeys.append(key);
        m_keyRows.insert(key, m_lastRow);
    }
    // Hits of a channel go to its own row, also when several channels' hits interleave.
    showOnRow(m_keyRows.value(key), record);
}

// Plays from the clicked time to the row's last record. With records 08:00 to 09:00 and 10:00 to
// 11:00, a click at 09:30 passes on only the second; one at 07:00 plays nothing, as it lies before
// the first begin.
void CPlaybackRecordTime::seekRow(int row, const QDateTime& time)
{
    if (!inUse(row))
        return;
    const QMap<QString, Pelko_RecordInfo>& records = m_rowRecords[size_t(row)];
    if (records.isEmpty() || time < playback::recordTime(records.first().BeginTime))
        return;
    QList<Pelko_RecordInfo> toPlay;
    for (const Pelko_RecordInfo& record : records) {
        if (playback::recordTime(record.EndTime) > time)
            toPlay.append(record);
    }
    if (!toPlay.isEmpty())
        emit playRecords(row, toPlay, time);
}

void CPlaybackRecordTime::onSeekTime(int row, QDateTime time)
{
    if (time.isNull() || !time.isValid())
        return;
    if (!m_syncPlay) {
        seekRow(row, time);
        return;
    }
    for (int r = 0; r <= m_lastRow; ++r)
        seekRow(r, time);
}

void CPlaybackRecordTime::onChangeCurrentItem(int row)
{
    m_timePanel->setCurrentRow(row);
}

void CPlaybackRecordTime::setItemCurrentTime(int row, QDateTime time)
{
    m_timePanel->setCurrentTime(row, time);
}

void CPlaybackRecordTime::onPlayRecordsDirect(int row, QList<Pelko_RecordInfo> records)
{
    if (records.isEmpty() || row < 0 || row >= kMaxRows)
        return;
    m_rowRecords[size_t(row)].clear();
    m_timePanel->clear(row);
    // Reset so that showOnRow takes the panel's day and the earliest begin from this record
    // instead of from the earlier hits.
    m_earliestBegin = QDateTime();
    m_date = QDate();
    const Pelko_RecordInfo& record = records.first();
    const QString key = recordKey(record);
    m_rowKeys.removeAll(key);
    m_rowKeys.append(key);
    m_keyRows.insert(key, row);
    showOnRow(row, record);
}

void CPlaybackRecordTime::onSynPlayStateChanged(int on)
{
    m_syncPlay = on;
}

void CPlaybackRecordTime::onRecordTypeSearch(int) {}

// Indexes the array unchecked, so callers must pass a valid row. The null time marks a play
// without a chosen start, unlike the one seekRow sends.
void CPlaybackRecordTime::playRow(int row)
{
    emit playRecords(row, m_rowRecords[size_t(row)].values(), QDateTime());
}

void CPlaybackRecordTime::onPlayRecord(int nIndex)
{
    if (m_syncPlay) {
        for (int row = 0; row <= m_lastRow; ++row) {
            if (!m_rowRecords[size_t(row)].isEmpty())
                playRow(row);
        }
        return;
    }
    if (!inUse(nIndex))
        return;
    if (m_rowRecords[size_t(nIndex)].isEmpty()) {
        showMessage(tr("This channel has not record!"));
        return;
    }
    playRow(nIndex);
}

// Takes an offset from the view's first window, not a window number. Under synchronous play the
// offset is ignored and the operation runs once for each used row.
template <typename Operation> void CPlaybackRecordTime::eachWindow(int offset, Operation operation)
{
    if (!m_syncPlay) {
        operation(m_firstWnd + offset);
        return;
    }
    for (int row = 0; row <= m_lastRow; ++row)
        operation(m_firstWnd + row);
}

void CPlaybackRecordTime::onPlayOrPause(int nIndex)
{
    eachWindow(nIndex, [](int window) { CGlobalLogic::instance()->pausePlayback(window); });
}

void CPlaybackRecordTime::StopPlayback(int nIndex)
{
    // The page passes the absolute window here.
    eachWindow(nIndex - m_firstWnd, [](int window) { CGlobalLogic::instance()->stopPlayback(window); });
}

void CPlaybackRecordTime::onPlaybackFasted(int nIndex)
{
    if (!m_syncPlay && !inUse(nIndex))
        return;
    eachWindow(nIndex, [](int window) { CGlobalLogic::instance()->fastPlayback(window); });
}

void CPlaybackRecordTime::onPlaybackSlowed(int nIndex)
{
    if (!m_syncPlay && !inUse(nIndex))
        return;
    eachWindow(nIndex, [](int window) { CGlobalLogic::instance()->slowPlayback(window); });
}
