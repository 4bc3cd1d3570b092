#pragma once
// The time-line view of the playback page: the search hits of up to nine device channels as
// coloured bars, one row a channel, row i belonging to playback window first + i. A click on a row
// plays that channel from the clicked time; with synchronous play every operation reaches all rows.
#include "PelkoClient.h"
#include "gui/playback/CPlaybackRecordBase.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <array>

class CTimePanel;

class CPlaybackRecordTime : public CPlaybackRecordBase
{
    Q_OBJECT

public:
    static constexpr int kMaxRows = 9;

    CPlaybackRecordTime(int firstWindow, QWidget* parent = nullptr);

    CTimePanel* timePanel() const { return m_timePanel; }
    int lastRow() const { return m_lastRow; }
    QDateTime earliestBegin() const { return m_earliestBegin; }
    // The records of a row, by begin time.
    QList<Pelko_RecordInfo> rowRecords(int row) const;
    // The colour a record type is drawn in.
    static QColor typeColour(int recordType);

signals:
    void playRecords(int row, QList<Pelko_RecordInfo> records, QDateTime start);
    void currentItemChanged(int row);

public slots:
    void onClearRecordList();
    void onRecordSearched(long device, long channel, Pelko_RecordInfo record, int result);
    void onSeekTime(int row, QDateTime time);
    void onChangeCurrentItem(int row);
    void setItemCurrentTime(int row, QDateTime time);
    void onPlayRecordsDirect(int row, QList<Pelko_RecordInfo> records);
    void onSynPlayStateChanged(int on);
    void onRecordTypeSearch(int type);

    void onPlayOrPause(int nIndex) override;
    void StopPlayback(int nIndex) override;
    void onPlayRecord(int nIndex) override;
    void onPlaybackFasted(int nIndex) override;
    void onPlaybackSlowed(int nIndex) override;

private:
    void showOnRow(int row, const Pelko_RecordInfo& record);
    void seekRow(int row, const QDateTime& time);
    void playRow(int row);
    bool inUse(int row) const { return row >= 0 && row <= m_lastRow; }
    template <typename Operation> void eachWindow(int offset, Operation operation);

    CTimePanel* m_timePanel = nullptr;
    std::array<QMap<QString, Pelko_RecordInfo>, kMaxRows> m_rowRecords;
    QList<QString> m_rowKeys;
    // The row each device channel's hits go to.
    QHash<QString, int> m_keyRows;
    QDate m_date;
    int m_syncPlay = 0;
    // Kept per view rather than per process: the page makes one view, tests several.
    int m_lastRow = -1;
    QDateTime m_earliestBegin;
};
