// The alarm list (model 8) with its processing states and counter, and the saved views (model 7).
#include "gui/app/GlobalLogic.h"
#include "gui/app/ModelManager.h"
#include "gui/app/SkinIcon.h"

#include <QBrush>
#include <QDateTime>
#include <QStandardItemModel>
#include <cstring>

namespace {

constexpr Qt::Alignment kCentred = Qt::AlignHCenter | Qt::AlignVCenter;
constexpr int kStatusColumn = 1;

// The cell belongs to nobody until insertRow hands it to the model, so each cell made here has to
// end up in a row.
QStandardItem* alarmCell(const QString& text, bool editable)
{
    auto* item = new QStandardItem(text);
    item->setTextAlignment(kCentred);
    item->setEditable(editable);
    return item;
}

// Black on grey marks a processed alarm, white on red one that still waits. Only the look changes
// here; the flag and the counter are the caller's to keep in step.
void paintProcessed(QStandardItem* item, bool processed)
{
    item->setForeground(QBrush(QColor(processed ? "#000000" : "#ffffff")));
    item->setBackground(QBrush(QColor(processed ? "#dbdde1" : "#ff0000")));
}

} // namespace

// Indexed by SubLogType, 0 to 6, so the order of the texts matters: 2 gives the motion text. They
// are translated at the first call and kept.
const QStringList& CModelManager::alarmKindTexts()
{
    if (m_alarmKindTexts.isEmpty())
        m_alarmKindTexts = {tr("Video Loss"),  tr("Exteranl"),   tr("Motion Detect"), tr("VideoAnalyse"),
                            tr("Video Blind"), tr("Disk  Full"), tr("Disk Error")};
    return m_alarmKindTexts;
}

const QStringList& CModelManager::alarmStateWords()
{
    // An external alarm input reports its states the other way round: its words start at 2.
    if (m_alarmStateWords.isEmpty())
        m_alarmStateWords = {tr("Happen "), tr("Stop"), tr("Stop"), tr("Happen")};
    return m_alarmStateWords;
}

// Counts from the rows, independently of the running counter. A status cell without the flag reads
// as false and counts as unprocessed.
int CModelManager::countUnprocessedAlarms() const
{
    int count = 0;
    for (int row = 0; row < m_alarmListModel->rowCount(); ++row) {
        const QStandardItem* item = m_alarmListModel->item(row, kStatusColumn);
        if (item && !item->data(ModelRole::ViewIdOrProcessed).toBool())
            ++count;
    }
    return count;
}

void CModelManager::onAlarmInfo(Pelko_LogInfo alarm)
{
    // The old row count is kept to notice what receivers do during the signal: with 5 rows it
    // announces 6, and if the list is emptied meanwhile, row becomes 0 instead of 5.
    const int n = m_alarmListModel->rowCount();
    ++m_unprocessedAlarmNum;
    // The alarm list page may empty the list from within this signal when it passes its limit.
    emit updateUnprocessedAlarmNum(n + 1, m_unprocessedAlarmNum);
    const int row = m_alarmListModel->rowCount();

    const QStringList& kinds = alarmKindTexts();
    const QStringList& words = alarmStateWords();
    // SubLogType 1 uses the second pair of words: its Status 0 gives index 2, "Stop", while Status
    // 0 of another kind gives index 0, "Happen ".
    const int wordIndex = alarm.Status + (alarm.SubLogType == 1 ? 2 : 0);
    // A kind outside the list is shown by its number, so 9 appears as "9" and no index runs past
    // the end.
    const QString kind = alarm.SubLogType >= 0 && alarm.SubLogType < kinds.size()
                             ? kinds.at(alarm.SubLogType)
                             : QString::number(alarm.SubLogType);
    const QString word = wordIndex >= 0 && wordIndex < words.size() ? words.at(wordIndex) : QString();
    const QDateTime time(QDate(alarm.Year, alarm.Month, alarm.Day),
                         QTime(alarm.Hour, alarm.Minute, alarm.Second));

    QList<QStandardItem*> items{alarmCell(QStringLiteral("%1").arg(row + 1), true),
                                alarmCell(tr("Unprocess"), false),
                                alarmCell(QStringLiteral("%1 %2").arg(kind, word), true),
                                alarmCell(time.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")), true)};
    // A null entry holds the place of a missing device name; without it the channel would slide
    // from column 5 into column 4.
    if (alarm.DeviceID >= 1) {
        Pelko_DeviceInfo device;
        initDeviceInfo(&device);
        CGlobalLogic::instance()->getDeviceInfo(alarm.DeviceID, &device);
        items << alarmCell(QString::fromLocal8Bit(device.Name, int(strnlen(device.Name, sizeof device.Name))),
                           true);
    } else {
        items << nullptr;
    }
    // Channels count from 0 but are shown from 1; a negative one leaves the cell empty.
    items << (alarm.ChannelID >= 0 ? alarmCell(QStringLiteral("%1").arg(alarm.ChannelID + 1), true)
                                   : nullptr);
    QStandardItem* status = items.at(kStatusColumn);
    status->setData(false, ModelRole::ViewIdOrProcessed);
    paintProcessed(status, false);
    m_alarmListModel->insertRow(row, items);

    if (row != n) {
        // The list was emptied meanwhile: the new alarm still has its row, and the counter and
        // the page learn of it.
        m_unprocessedAlarmNum = countUnprocessedAlarms();
        emit updateUnprocessedAlarmNum(m_alarmListModel->rowCount(), m_unprocessedAlarmNum);
    }
}

// Row -1 stands for the whole list. Any other row outside the list changes nothing, though the
// totals are still sent.
void CModelManager::onProcessSatusChanged(int row, bool processed)
{
    const int first = row == -1 ? 0 : row;
    const int last = row == -1 ? m_alarmListModel->rowCount() - 1 : row;
    for (int r = first; r <= last && r >= 0 && r < m_alarmListModel->rowCount(); ++r) {
        QStandardItem* item = m_alarmListModel->item(r, kStatusColumn);
        if (!item)
            continue;
        item->setText(processed ? tr("Processed") : tr("Unprocess"));
        item->setTextAlignment(kCentred);
        // The counter moves only when the flag really changes, so marking a row as processed twice
        // takes off one, not two.
        if (item->data(ModelRole::ViewIdOrProcessed).toBool() == processed)
            continue;
        item->setData(processed, ModelRole::ViewIdOrProcessed);
        paintProcessed(item, processed);
        m_unprocessedAlarmNum += processed ? -1 : 1;
    }
    emit updateUnprocessedAlarmNum(m_alarmListModel->rowCount(), m_unprocessedAlarmNum);
}

// The rows go first, so receivers of the signal find the list already empty. When this runs inside
// the signal of onAlarmInfo, that method recounts afterwards.
void CModelManager::onClearList()
{
    m_alarmListModel->removeRows(0, m_alarmListModel->rowCount());
    m_unprocessedAlarmNum = 0;
    emit updateUnprocessedAlarmNum(0, 0);
}

// Appends without looking for the same id, so whoever reads the views again has to call
// onClearViewProjects first or the rows double.
void CModelManager::onViewProjectAdded(int id, QString name)
{
    auto* item = new QStandardItem(name);
    item->setToolTip(name);
    item->setIcon(skinIcon(QStringLiteral("/icons/View.png")));
    item->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    item->setEditable(false);
    item->setData(id, ModelRole::ViewIdOrProcessed);
    m_viewListModel->appendRow(item);
}

void CModelManager::onClearViewProjects()
{
    m_viewListModel->removeRows(0, m_viewListModel->rowCount());
}
