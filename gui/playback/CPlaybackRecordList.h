#pragma once
// The list view of the playback page: one row a search hit. From a row the operator plays a
// recording, downloads a device recording whole or a chosen span of it, cancels a running file
// download and shows a downloaded or local file in the file manager. It also carries out the tool
// panel's play, pause, stop, fast and slow for the page's playback windows.
#include "PelkoClient.h"
#include "gui/playback/CPlaybackRecordBase.h"

#include <QDateTime>
#include <QDialog>
#include <QList>
#include <QSet>
#include <QString>

class QButtonGroup;
class QDateTimeEdit;
class QStandardItem;
class QStandardItemModel;
class QTableView;
class QTimer;
class QToolButton;

// The roles of a row's column-0 item, counted from Qt::UserRole as the shared models count theirs.
enum PlaybackRecordRole
{
    ProgressRole = Qt::UserRole,
    RecordParam1Role = Qt::UserRole + 22,
    RecordDeviceRole = Qt::UserRole + 23,
    RecordChannelRole = Qt::UserRole + 24,
    RecordTypeRole = Qt::UserRole + 25,
    RecordBeginRole = Qt::UserRole + 26,
    RecordEndRole = Qt::UserRole + 27,
    RecordSizeRole = Qt::UserRole + 28,
    RecordSourceRole = Qt::UserRole + 29,
    RecordFileNameRole = Qt::UserRole + 35,
    DownloadPathRole = Qt::UserRole + 36,
    DownloadIdRole = Qt::UserRole + 37,
    FileDownloadStateRole = Qt::UserRole + 38,
    TimeDownloadPathRole = Qt::UserRole + 39,
    TimeDownloadStateRole = Qt::UserRole + 40,
    RecordParam3Role = Qt::UserRole + 43,
};

// Asks for the span of a recording to download.
class CDownloadByTimeDialog : public QDialog
{
    Q_OBJECT

public:
    CDownloadByTimeDialog(Pelko_RecordInfo* record, QWidget* parent = nullptr);

    QDateTime beginTime() const;
    QDateTime endTime() const;
    QDateTimeEdit* beginEdit() const { return m_beginEdit; }
    QDateTimeEdit* endEdit() const { return m_endEdit; }
    QToolButton* downloadButton() const { return m_downloadButton; }
    QToolButton* cancelButton() const { return m_cancelButton; }

public slots:
    void onOK();
    void onCancel();

private:
    QDateTimeEdit* m_beginEdit = nullptr;
    QDateTimeEdit* m_endEdit = nullptr;
    QToolButton* m_downloadButton = nullptr;
    QToolButton* m_cancelButton = nullptr;
    Pelko_RecordInfo* m_record = nullptr;
};

// Offered when a span of the recording was downloaded before: open the folder, download another
// span, or nothing.
class CDownloadByTimeFinishedDialog : public QDialog
{
    Q_OBJECT

public:
    enum Choice
    {
        NoChoice = 0,
        OpenFilePath = 1,
        ContinueDownload = 2,
        Cancel = 3
    };

    explicit CDownloadByTimeFinishedDialog(QWidget* parent = nullptr);

    int choice() const { return m_choice; }
    QList<QToolButton*> buttons() const { return m_buttons; }

public slots:
    void onOpenFileBtnClick();
    void onContinueDownloadBtnClick();
    void onCancel();

private:
    void choose(int choice);

    int m_choice = NoChoice;
    QList<QToolButton*> m_buttons;
};

class CPlaybackRecordList : public CPlaybackRecordBase
{
    Q_OBJECT

public:
    enum Column
    {
        DeviceNameColumn,
        ChannelNameColumn,
        RecordTypeColumn,
        BeginTimeColumn,
        EndTimeColumn,
        LengthColumn,
        OperationColumn,
        ColumnCount
    };

    CPlaybackRecordList(int firstWindow, QWidget* parent = nullptr);

    QStandardItemModel* model() const { return m_model; }
    QTableView* tableView() const { return m_tableView; }
    // The row's download (or go-to-file) and time-download buttons; null when the row has none.
    QToolButton* fileButton(int row) const;
    QToolButton* timeButton(int row) const;
    bool isDownloading() const { return m_downloading; }
    // Hits received and not listed yet: a search of many hits is listed a share a turn.
    int pendingHits() const { return int(m_pending.size()); }
    // The record a row was made from, as it is played and downloaded.
    Pelko_RecordInfo recordFromItem(int row) const;

    // The texts of the length column: the length from begin to end, and the size in KB.
    static QString lengthText(int64_t seconds);
    static QString sizeText(int kilobytes);
    // The picture of a running time download: one of sixteen steps through the span chosen, the
    // flag once finished.
    static QString timeDownloadIconName(long progress, int64_t downloadSpan, int64_t recordSpan);

signals:
    void playAlarmRecord(Pelko_RecordInfo record);
    void playRecords(QList<Pelko_RecordInfo> records);
    void playbackStoped(bool stopped);
    void playbackPaused(bool paused);

public slots:
    void onRecordSearched(long device, long channel, Pelko_RecordInfo record, int result);
    void onClearRecordList();
    void onIsDownloading(bool& busy);
    void onDoubleClickedRow(const QModelIndex& index);
    void onRecordTypeSearch(int type);
    void onGetRecordSource(int tab);
    void onOpenFile(int row);
    void onTimeDownloadBtnClicked(int row);
    void onUpdateDownloadFilesPos(long device, int channel, int downloadId, QString fileName,
                                  QString localPath, long progress);
    // why and kept: a download that failed with its data whole (PELKO_DOWNLOAD_WRITE_FAILED).
    void onUpdateDownloadFileState(long device, int channel, QString fileName, int state, int why = 0,
                                   QString kept = QString());
    void onDownloadByTimePosChanged(long device, int channel, int downloadId, QString reportedFile,
                                    QString fileName, long progress);
    void onDownloadByTimeState(long device, int channel, QString fileName, int state, int why = 0,
                               QString kept = QString());

    void onPlayOrPause(int nIndex) override;
    void StopPlayback(int nIndex) override;
    void onPlayRecord(int nIndex) override;
    void onPlaybackFasted(int nIndex) override;
    void onPlaybackSlowed(int nIndex) override;

private:
    // The download this view started, known by what its reports carry, so that its end frees the
    // view also when its row went with a new search.
    struct RunningDownload
    {
        bool byTime = false;
        long device = 0;
        int channel = 0;
        QString fileName;
    };

    // A hit as it came, with the record source of that moment.
    struct Hit
    {
        long device = 0;
        Pelko_RecordInfo record;
        int source = 0;
    };

    void addRow(const Hit& hit);
    // Lists waiting hits while this turn's share lasts; the next turn renews it.
    void listPending();
    int findRow(long device, int channel, const QString& fileName) const;
    QStandardItem* rowItem(int row) const;
    void setButton(QToolButton* button, const QString& icon, const QString& toolTip);
    void setProgress(int row, int progress);
    void startFileDownload(int row, const Pelko_RecordInfo& record);
    void startTimeDownload(int row, Pelko_RecordInfo record);
    void downloadEnded(bool byTime, long device, int channel, const QString& fileName, bool compareDevice);
    // A download the library ended as failed (its file could not be written, its device went).
    static bool isFailure(int state);
    void showFailure(int state, int why, const QString& kept);
    void play(const Pelko_RecordInfo& record);
    void refuseWhileDownloading();

    int m_recordType = 0;
    int m_recordSource = 0;
    QStandardItemModel* m_model = nullptr;
    QTableView* m_tableView = nullptr;
    QButtonGroup* m_fileButtons = nullptr;
    QButtonGroup* m_timeButtons = nullptr;
    bool m_downloading = false;
    int64_t m_recordSpan = 1000;
    int64_t m_downloadSpan = 1000;
    RunningDownload m_running;
    // File downloads the user asked to stop.
    QSet<int> m_cancelled;
    QList<Hit> m_pending;
    int m_listedThisTurn = 0;
    QTimer* m_nextTurn = nullptr;
};
