// The record views on the demo world: Lobby NVR's recordings found, downloaded whole and by span,
// cancelled and refused, and the views' playback operations reaching the playback windows.
#include "gui/app/GlobalLogic.h"
#include "gui/playback/CPlaybackRecordList.h"
#include "gui/playback/CPlaybackRecordTime.h"
#include "gui/playback/CTimePanel.h"
#include "gui/widgets/CItemProcessbarDelegate.h"
#include "gui/widgets/CMessageBox.h"
#include "platform/devsim/DevSim.h"
#include "tests/gui/playback/WorldDeviceOnline.h"
#include "tests/support/DiskFull.h"
#include "tests/support/FaultyFolder.h"
#include "tests/support/PageTest.h"

#include <QDateTimeEdit>
#include <QDir>
#include <QFile>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QUrl>
#include <cstring>
#include <map>
#include <memory>
#include <set>

namespace {

// Lobby's index in the simulated world, for calls on devsim::World. It is not the device id that
// lobby() returns, which the calls on CGlobalLogic take.
constexpr int kLobbyInWorld = 1;

// Looked up by the name given to the device in main(). The tests need a positive id, which
// initTestCase checks once.
long lobby()
{
    return pagetest::device(QStringLiteral("Lobby"));
}

// Built from the environment at each call. initTestCase hands the same path to the library, so the
// tests look where the downloads are written.
QString downloads()
{
    return QString::fromLocal8Bit(qgetenv("PELKO_APP_DIR")) + QStringLiteral("/downloads");
}

// The world's recordings of a Lobby channel that overlap the span, as the search finds them.
std::vector<devsim::Recording> worldRecordings(int channel, qint64 begin, qint64 end)
{
    // The recordings are copied out, so the result does not depend on what the world does with its
    // own list later. The record type is not looked at.
    std::vector<devsim::Recording> found;
    for (const devsim::Recording& r : devsim::World::instance().recordings(kLobbyInWorld, channel)) {
        if (r.overlaps(begin, end))
            found.push_back(r);
    }
    return found;
}

// Binds a render surface to a playback window, as the page's display does.
void bindSurface(int window)
{
    // Static, so the native window handed to the library stays valid after this call and across
    // tests. A second call for the same window number uses the same widget again; winId() makes
    // the native window without showing it.
    static std::map<int, std::unique_ptr<QWidget>> surfaces;
    std::unique_ptr<QWidget>& surface = surfaces[window];
    if (!surface)
        surface = std::make_unique<QWidget>();
    Pelko_Client_CreatePlayWindow(window, PELKO_HWND(surface->winId()), 1);
}

bool lobbyOnline()
{
    return playbacktest::online(lobby());
}

// The files of the download folder.
QStringList downloadedFiles()
{
    // QDir sorts the names, so two listings can be compared as they are. Files with a .part name
    // are listed too, so a leftover of a broken download shows up in the comparison.
    return QDir(downloads()).entryList(QDir::Files);
}

// Starts one record and waits until the window reports that it plays. The surface is bound first.
// False means the start was refused or status 1 did not come within 15 seconds; in these tests 2
// is paused and 0 is stopped.
bool playIn(int window, const Pelko_RecordInfo& record)
{
    bindSurface(window);
    if (CGlobalLogic::instance()->playbackByFile(window, {record}, QDateTime()) != 1)
        return false;
    return pagetest::waitUntil([window] { return CGlobalLogic::instance()->getPlaybackStatus(window) == 1; },
                               15000);
}

} // namespace

// Each test gets a new view, but the world, the library and the download folder stay the same
// throughout. A test that starts a download therefore has to see it ended, on the device's side
// too, or the next one may find the channel busy.
class TestRecordListWorld : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<CPlaybackRecordList> m_view;

    // Lists the hits of a Lobby channel in the span and waits for all the world holds; their count.
    int search(int channel, qint64 begin, qint64 end)
    {
        // Emptied first, so that the row count below speaks of this search alone.
        m_view->onClearRecordList();
        const int expected = int(worldRecordings(channel, begin, end).size());
        CGlobalLogic::instance()->queryDeviceRecord(lobby(), channel, QDateTime::fromSecsSinceEpoch(begin),
                                                    QDateTime::fromSecsSinceEpoch(end), 0, 1);
        // The hits come in one by one while the event loop runs. An expected count of zero is met
        // at once and returns without waiting, which is why callers also check that the result is
        // above zero; a timeout gives -1 and fails the same check.
        if (!pagetest::waitUntil([&] { return m_view->model()->rowCount() >= expected; }, 10000))
            return -1;
        return m_view->model()->rowCount();
    }
    // The first row of the record type.
    int rowOfType(int type) const
    {
        // The view's data roles for a recording sit on the item in column 0. Without a match the
        // result is -1, which must not be used as a row.
        for (int row = 0; row < m_view->model()->rowCount(); ++row) {
            if (m_view->model()->item(row)->data(RecordTypeRole).toInt() == type)
                return row;
        }
        return -1;
    }
    // Progress is kept in thousandths: 1000 is a finished file, 0 is none or a cancelled one, and
    // -1000 marks a failure.
    int progress(int row) const { return m_view->model()->item(row)->data(ProgressRole).toInt(); }
    // Puts the cell together with the delegate's own function, from the text and the progress
    // stored in column 5, so the tests check the text that is painted, such as a closing (100%).
    QString lengthCell(int row) const
    {
        return CItemProcessbarDelegate::cellText(m_view->model()->item(row, 5)->text(),
                                                 m_view->model()->item(row, 5)->data(Qt::UserRole).toInt());
    }
    static qint64 now() { return QDateTime::currentSecsSinceEpoch(); }

private slots:
    void initTestCase()
    {
        // Without a Lobby device the searches below would have nothing to ask, so the whole class
        // stops here.
        QVERIFY(lobby() > 0);
        QVERIFY(QDir().mkpath(downloads()));
        QCOMPARE(CGlobalLogic::instance()->setDownloadPath(downloads()), 1);
    }
    void init()
    {
        pagetest::reset();
        m_view = std::make_unique<CPlaybackRecordList>(256);
        // Made anew for each view. Qt drops the connection when cleanup destroys the view, so a
        // late hit cannot reach a deleted one.
        connect(CGlobalLogic::instance(), &CGlobalLogic::recordSearched, m_view.get(),
                &CPlaybackRecordList::onRecordSearched);
        m_view->onGetRecordSource(1);
        m_view->resize(1000, 400);
        m_view->show();
    }
    void cleanup() { m_view.reset(); }

    void lobbysHitsAreListed()
    {
        const int rows = search(0, now() - 6 * 3600, now());
        QVERIFY(rows > 0);
        QCOMPARE(rows, int(worldRecordings(0, now() - 6 * 3600, now()).size()));
        QCOMPARE(m_view->model()->item(0, 0)->text(), QStringLiteral("Lobby"));
        QVERIFY(rowOfType(2) >= 0);
        QCOMPARE(m_view->model()->item(rowOfType(2), 2)->text(), QStringLiteral("MotionAlarm"));
        QCOMPARE(m_view->timeButton(0)->toolTip(), QStringLiteral("Time Download"));
    }

    // The world holds nothing from 40 to 39 days ago, so the answer is a toast instead of rows.
    // The channel is shown counted from one: channel 0 is named 1.
    void aSpanWithoutRecordingsSaysSo()
    {
        CGlobalLogic::instance()->queryDeviceRecord(lobby(), 0,
                                                    QDateTime::fromSecsSinceEpoch(now() - 40 * 86400),
                                                    QDateTime::fromSecsSinceEpoch(now() - 39 * 86400), 0, 1);
        QVERIFY(pagetest::waitUntil([] { return !pagetest::toasts().all().isEmpty(); }));
        QCOMPARE(pagetest::toasts().all(), QStringList{QStringLiteral("Lobbychannel:1no record file")});
        QCOMPARE(m_view->model()->rowCount(), 0);
    }

    // One button takes the row through its states: a click starts the download, during it the
    // button offers to cancel, and once the file is there it leads to the file.
    void aFileDownloadRunsToItsEndAndShowsTheFile()
    {
        QVERIFY(search(1, now() - 6 * 3600, now()) > 0);
        const int row = rowOfType(2); // a short motion recording
        QVERIFY(row >= 0);
        m_view->fileButton(row)->click();
        QVERIFY(m_view->isDownloading());
        QCOMPARE(m_view->fileButton(row)->toolTip(), QStringLiteral("Cancel Download"));
        QCOMPARE(m_view->fileButton(row)->icon().name(), QStringLiteral("/icons/delete.png"));
        QVERIFY(pagetest::waitUntil([&] { return progress(row) >= 1000; }, 30000));
        QVERIFY2(lengthCell(row).endsWith(QStringLiteral("(100%)")), qPrintable(lengthCell(row)));
        QVERIFY(!m_view->isDownloading());
        QCOMPARE(m_view->fileButton(row)->toolTip(), QStringLiteral("Go to File"));
        const QString path = m_view->model()->item(row)->data(DownloadPathRole).toString();
        const QFileInfo file(path);
        QVERIFY2(file.isFile(), qPrintable(path));
        // Canonical paths are compared, so a link or an extra slash in the configured folder makes
        // no difference.
        QCOMPARE(QDir(file.absolutePath()).canonicalPath(), QDir(downloads()).canonicalPath());
        QVERIFY(file.size() > 0);
        // The second click asks for a program to be started. The test launcher records the start,
        // and its arguments must hold the file's path as a fully encoded URL.
        m_view->fileButton(row)->click();
        QCOMPARE(pagetest::launcher().starts().size(), 1);
        QVERIFY(pagetest::launcher().starts().at(0).arguments.contains(
            QStringLiteral("array:string:") + QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded)));
        // The same recording fetched by the library itself, without the view, is the same file
        // (named by the time of its download). It is written under a part name and takes its own
        // name once whole.
        QFile first(path);
        QVERIFY(first.open(QIODevice::ReadOnly));
        const QByteArray bytes = first.readAll();
        const QStringList before = QDir(downloads()).entryList(QDir::Files);
        // Goes past the view to the library, with the record rebuilt from the row's item. That
        // also shows that the item holds enough to ask for the recording again.
        QVERIFY(CGlobalLogic::instance()->startDownloadRecordFile(m_view->recordFromItem(row)) > 0);
        QString second;
        QVERIFY(pagetest::waitUntil(
            [&] {
                // The new file is the name that was not listed before and does not end in .part.
                // The wait goes on until the world has no playback left, so the comparison reads a
                // file that is complete.
                for (const QString& name : QDir(downloads()).entryList(QDir::Files)) {
                    if (!before.contains(name) && !name.endsWith(QLatin1String(".part")))
                        second = downloads() + QLatin1Char('/') + name;
                }
                return !second.isEmpty() && devsim::World::instance().stats(kLobbyInWorld).playbacks == 0;
            },
            30000));
        QFile again(second);
        QVERIFY(again.open(QIODevice::ReadOnly));
        QVERIFY(again.readAll() == bytes);
    }

    // Cancelling is asked for first and then takes effect after a while, so the test waits for the
    // view to become idle. A cancelled row goes back to progress 0 and to Download, not to the
    // -1000 of a failure.
    void aRunningDownloadIsCancelledOnYes()
    {
        QVERIFY(search(2, now() - 6 * 3600, now()) > 0);
        const int row = rowOfType(3); // a ten-minute regular recording
        QVERIFY(row >= 0);
        m_view->fileButton(row)->click();
        // Waits for the first data, so that the clicks below meet a download that is really
        // running.
        QVERIFY(pagetest::waitUntil([&] { return progress(row) > 0; }, 15000));
        // Another row meanwhile waits.
        m_view->fileButton(row + 1)->click();
        // The view runs one download at a time; a click on another row changes nothing but gives
        // this toast.
        QCOMPARE(pagetest::toasts().last(),
                 QStringLiteral("the record is downloading, please wait a moment"));
        QString asked;
        // The answer has to be set up before the click, because the question box is modal and the
        // click does not return until it is closed.
        pagetest::answerNextBox(QStringLiteral("No"), &asked);
        m_view->fileButton(row)->click();
        QCOMPARE(asked, QStringLiteral("Sure to cancel download?"));
        QVERIFY(m_view->isDownloading());
        pagetest::answerNextBox(QStringLiteral("Yes"));
        m_view->fileButton(row)->click();
        QVERIFY(pagetest::waitUntil([&] { return !m_view->isDownloading(); }, 15000));
        QCOMPARE(progress(row), 0);
        QCOMPARE(m_view->fileButton(row)->toolTip(), QStringLiteral("Download"));
        QCOMPARE(m_view->model()->item(row)->data(FileDownloadStateRole).toInt(), -1);
        // The device's side may end later than the view's. A new download of the channel while the
        // old one still runs would be refused as busy.
        QVERIFY(pagetest::waitUntil(
            [] { return devsim::World::instance().stats(kLobbyInWorld).playbacks == 0; }));
        // A new download may start.
        m_view->fileButton(row)->click();
        QCOMPARE(m_view->fileButton(row)->toolTip(), QStringLiteral("Cancel Download"));
        QVERIFY(pagetest::waitUntil([&] { return progress(row) > 0; }, 15000));
        // Stopped through the library with the id kept on the row, so no question is asked and the
        // view has to learn of the end from the library.
        CGlobalLogic::instance()->stopDownloadRecordFile(
            m_view->model()->item(row)->data(DownloadIdRole).toInt());
        QVERIFY(pagetest::waitUntil([&] { return !m_view->isDownloading(); }, 15000));
    }

    // The disk fills up under a running download: the row says it failed and no cut file is left,
    // neither under the recording's name nor under the name it was written with.
    void aDownloadThatCannotWriteItsFileFails()
    {
        QVERIFY(search(2, now() - 6 * 3600, now()) > 0);
        const int row = rowOfType(3); // a ten-minute regular recording, far more than 3 MB
        QVERIFY(row >= 0);
        const QStringList before = downloadedFiles();
        {
            // The limit is 3 << 20 = 3145728 bytes and holds for this block. It must be set before
            // the click and stay until the download has failed, which is why both waits are
            // inside.
            DiskFullAt full(3 << 20);
            QVERIFY(full.isSet());
            QTest::mouseClick(m_view->fileButton(row), Qt::LeftButton);
            QCOMPARE(m_view->fileButton(row)->toolTip(), QStringLiteral("Cancel Download"));
            QVERIFY(pagetest::waitUntil([&] { return progress(row) == -1000; }, 30000));
            QVERIFY(pagetest::waitUntil(
                [] { return devsim::World::instance().stats(kLobbyInWorld).playbacks == 0; }));
        }
        // Past the process's file size limit, as on a full disk.
        QCOMPARE(pagetest::toasts().last(), QStringLiteral("The download failed: the disk is full!"));
        QVERIFY(!m_view->isDownloading());
        QCOMPARE(m_view->fileButton(row)->toolTip(), QStringLiteral("Download"));
        // A failed row must not go on showing the percentage it had reached.
        QVERIFY2(!lengthCell(row).contains(QLatin1Char('%')), qPrintable(lengthCell(row)));
        // The listing includes .part names, so equality shows that the started file is gone as
        // well.
        QCOMPARE(downloadedFiles(), before);
        // With room again the row downloads.
        QTest::mouseClick(m_view->fileButton(row), Qt::LeftButton);
        QCOMPARE(m_view->fileButton(row)->toolTip(), QStringLiteral("Cancel Download"));
        QVERIFY(pagetest::waitUntil([&] { return progress(row) > 0; }, 15000));
        CGlobalLogic::instance()->stopDownloadRecordFile(
            m_view->model()->item(row)->data(DownloadIdRole).toInt());
        QVERIFY(pagetest::waitUntil([&] { return !m_view->isDownloading(); }, 15000));
        QVERIFY(pagetest::waitUntil(
            [] { return devsim::World::instance().stats(kLobbyInWorld).playbacks == 0; }));
        // A stopped download keeps nothing either.
        QCOMPARE(downloadedFiles(), before);
    }

    // The device goes away under a running download: the download ends as failed, and once the
    // device is back the row downloads again.
    void aDownloadWhoseDeviceGoesAwayEnds()
    {
        QVERIFY(search(2, now() - 6 * 3600, now()) > 0);
        const int row = rowOfType(3);
        QVERIFY(row >= 0);
        const QStringList before = downloadedFiles();
        QTest::mouseClick(m_view->fileButton(row), Qt::LeftButton);
        QVERIFY(pagetest::waitUntil([&] { return progress(row) > 0; }, 15000));
        // Declared before the device is taken offline and held until the function ends, also when
        // a failed check returns early, so that the tests after this one find Lobby online.
        const playbacktest::BackOnline back(kLobbyInWorld, lobby());
        devsim::World::instance().setOnline(kLobbyInWorld, false);
        // The failure has the same progress value as a full disk, -1000; the toast tells the two
        // apart.
        QVERIFY(pagetest::waitUntil([&] { return progress(row) == -1000; }, 15000));
        QCOMPARE(pagetest::toasts().last(), QStringLiteral("The download failed: the device is offline!"));
        QVERIFY(!m_view->isDownloading());
        QCOMPARE(m_view->fileButton(row)->toolTip(), QStringLiteral("Download"));
        QCOMPARE(downloadedFiles(), before);

        // Its lost login has ended before it comes back.
        QVERIFY(pagetest::waitUntil([] { return !lobbyOnline(); }, 15000));
        devsim::World::instance().setOnline(kLobbyInWorld, true);
        // lobbyOnline asks for the client's view of the device, which lags behind the world's
        // switch. Clicking before the new login is there would ask a device that cannot answer
        // yet.
        QVERIFY(pagetest::waitUntil(lobbyOnline, 30000));
        QTest::mouseClick(m_view->fileButton(row), Qt::LeftButton);
        QCOMPARE(m_view->fileButton(row)->toolTip(), QStringLiteral("Cancel Download"));
        QVERIFY(pagetest::waitUntil([&] { return progress(row) > 0; }, 15000));
        CGlobalLogic::instance()->stopDownloadRecordFile(
            m_view->model()->item(row)->data(DownloadIdRole).toInt());
        QVERIFY(pagetest::waitUntil([&] { return !m_view->isDownloading(); }, 15000));
        QVERIFY(pagetest::waitUntil(
            [] { return devsim::World::instance().stats(kLobbyInWorld).playbacks == 0; }));
    }

    // A download is named by the time it starts, every field at its full width, and never takes
    // the name of a file that is there: it goes beside it.
    void aDownloadNeverTakesAnExistingFilesName()
    {
        QVERIFY(search(1, now() - 6 * 3600, now()) > 0);
        const int row = rowOfType(2); // a short motion recording
        QVERIFY(row >= 0);
        // Files named as downloads of this channel starting in the next seconds would be.
        const QDateTime at = QDateTime::currentDateTime();
        QStringList taken;
        // The start second is not known beforehand, so ten names are taken: from 10:00:00 on,
        // these are the names for 10:00:00 to 10:00:09. The download has to start within that
        // time. Channel 1 appears in the name as 2.
        for (int second = 0; second < 10; ++second) {
            const QString name = QStringLiteral("Lobby_2_") +
                                 at.addSecs(second).toString(QStringLiteral("yyyyMMddhhmmss")) +
                                 QStringLiteral(".h264");
            QFile file(downloads() + QLatin1Char('/') + name);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // Each file holds its own name, so one that was overwritten or swapped is found when
            // it is read back below.
            file.write(name.toUtf8());
            taken << name;
        }
        QTest::mouseClick(m_view->fileButton(row), Qt::LeftButton);
        QVERIFY(pagetest::waitUntil([&] { return progress(row) >= 1000; }, 30000));
        const QFileInfo file(m_view->model()->item(row)->data(DownloadPathRole).toString());
        QVERIFY2(file.fileName().endsWith(QStringLiteral("_2.h264")), qPrintable(file.fileName()));
        // Cuts the seven characters of _2.h264 and puts .h264 back. For example,
        // Lobby_2_20260303100000_2.h264 becomes Lobby_2_20260303100000.h264, which must be one of
        // the names taken above.
        QVERIFY2(taken.contains(file.fileName().chopped(7) + QStringLiteral(".h264")),
                 qPrintable(file.fileName()));
        QVERIFY(file.size() > 0);
        for (const QString& name : taken) {
            QFile kept(downloads() + QLatin1Char('/') + name);
            QVERIFY(kept.open(QIODevice::ReadOnly));
            QCOMPARE(kept.readAll(), name.toUtf8());
            // Taken away again so that these files do not stay in the folder the other tests
            // share.
            kept.remove();
        }
    }

    void aDownloadOfABusyChannelIsRefused()
    {
        // Two recordings of one channel are needed: row 1 keeps the channel busy and row 0 is
        // refused.
        QVERIFY(search(3, now() - 6 * 3600, now()) > 1);
        // The library already downloads another file of the channel.
        const Pelko_RecordInfo other = m_view->recordFromItem(1);
        QVERIFY(CGlobalLogic::instance()->startDownloadRecordFile(other) > 0);
        m_view->fileButton(0)->click();
        // The refusal reaches the view after the click, so the view is given time to become idle
        // before the toast and the row are checked.
        QVERIFY(pagetest::waitUntil([&] { return !m_view->isDownloading(); }, 15000));
        QCOMPARE(pagetest::toasts().last(),
                 QStringLiteral("The current channel is being downloaded, please waiting!"));
        QCOMPARE(m_view->fileButton(0)->toolTip(), QStringLiteral("Download"));
        QCOMPARE(m_view->model()->item(0)->data(FileDownloadStateRole).toInt(), -1);
        // Row 1 was not clicked, yet it gets a download id: the view assigns the library's
        // download to the row of its recording. The id is needed below to stop it.
        QVERIFY(
            pagetest::waitUntil([&] { return m_view->model()->item(1)->data(DownloadIdRole).toInt() > 0; }));
        CGlobalLogic::instance()->stopDownloadRecordFile(
            m_view->model()->item(1)->data(DownloadIdRole).toInt());
        QVERIFY(pagetest::waitUntil(
            [] { return devsim::World::instance().stats(kLobbyInWorld).playbacks == 0; }));
    }

    void aNonAsciiFileNameMovesItsRowsBar()
    {
        devsim::Recording recording;
        recording.channel = 4;
        recording.type = devsim::RecordType::Manual;
        recording.begin = now() - 28 * 3600; // before the world's own recordings of the channel
        recording.end = recording.begin + 20;
        // The name mixes a letter outside ASCII with a space and brackets. It has to survive the
        // way to the device and back, so that the progress still finds its row.
        recording.fileName = "Tür-Einfahrt 1[H].h264";
        devsim::World::instance().addRecording(kLobbyInWorld, recording);
        // The span is one second wider on both sides, so the twenty-second recording is overlapped
        // for certain; it must be the sole hit.
        QVERIFY(search(4, recording.begin - 1, recording.end + 1) == 1);
        QCOMPARE(m_view->model()->item(0)->data(RecordFileNameRole).toString(),
                 QStringLiteral("Tür-Einfahrt 1[H].h264"));
        m_view->fileButton(0)->click();
        QVERIFY(pagetest::waitUntil([&] { return progress(0) >= 1000; }, 30000));
        QCOMPARE(m_view->fileButton(0)->toolTip(), QStringLiteral("Go to File"));
    }

    // Asks for seconds 5 to 20 of a recording, then for the whole of it, and compares the sizes of
    // the two files. The row's time button first opens the dialog for the span and, after a
    // finished download, the one for the finished file.
    void aSpanOfARecordingIsDownloaded()
    {
        QVERIFY(search(1, now() - 6 * 3600, now()) > 0);
        const int row = rowOfType(2);
        const Pelko_RecordInfo record = m_view->recordFromItem(row);
        const QDateTime begin = QDateTime::fromSecsSinceEpoch(record.BeginTime + 5);
        const QDateTime end = QDateTime::fromSecsSinceEpoch(record.BeginTime + 20);
        // Runs while the click on the time button below is still waiting in the dialog, so the
        // captured locals are alive. The dialog must open with the record's own begin.
        pagetest::answerNextDialog<CDownloadByTimeDialog>([&](CDownloadByTimeDialog* dialog) {
            QCOMPARE(dialog->beginTime().toSecsSinceEpoch(), record.BeginTime);
            dialog->beginEdit()->setDateTime(begin);
            dialog->endEdit()->setDateTime(end);
            dialog->onOK();
        });
        m_view->timeButton(row)->click();
        QVERIFY(m_view->isDownloading());
        // State 2 means that the span is there; 0 is the state after a failed or refused one.
        QVERIFY(pagetest::waitUntil(
            [&] { return m_view->model()->item(row)->data(TimeDownloadStateRole).toInt() == 2; }, 30000));
        QVERIFY(!m_view->isDownloading());
        QCOMPARE(m_view->timeButton(row)->icon().name(), QStringLiteral("/icons/flag.png"));
        // This path is relative to the download folder, unlike the one under DownloadPathRole,
        // which can be opened as it stands. The folder has to be put in front before the file is
        // looked up.
        const QString relative = m_view->model()->item(row)->data(TimeDownloadPathRole).toString();
        QVERIFY(!relative.isEmpty());
        QVERIFY2(QFileInfo(downloads() + "/" + relative).isFile(), qPrintable(relative));
        pagetest::answerNextDialog<CDownloadByTimeFinishedDialog>(
            [](CDownloadByTimeFinishedDialog* d) { d->onOpenFileBtnClick(); });
        m_view->timeButton(row)->click();
        QCOMPARE(pagetest::launcher().starts().size(), 1);
        QVERIFY(pagetest::launcher().starts().at(0).arguments.contains(
            QStringLiteral("array:string:") +
            QUrl::fromLocalFile(downloads() + "/" + relative).toString(QUrl::FullyEncoded)));

        // Another span of the same recording, the whole of it this time: the first file holds the
        // fifteen seconds asked for, about half of the thirty.
        QVERIFY(pagetest::waitUntil(
            [] { return devsim::World::instance().stats(kLobbyInWorld).playbacks == 0; }));
        // Downloads are named by the second they start in.
        const qint64 firstDone = QDateTime::currentSecsSinceEpoch();
        // A second download in the same second would ask for the same time in its name. Waiting
        // for the clock to move on gives the two files different ones.
        QVERIFY(pagetest::waitUntil([&] { return QDateTime::currentSecsSinceEpoch() > firstDone; }, 3000));
        // Two dialogs open during one click: the finished dialog, where Continue is chosen, and
        // then the span dialog, accepted with the times it proposes. Both hooks must be set before
        // the click, in that order.
        pagetest::answerNextDialog<CDownloadByTimeFinishedDialog>(
            [](CDownloadByTimeFinishedDialog* d) { d->onContinueDownloadBtnClick(); });
        pagetest::answerNextDialog<CDownloadByTimeDialog>([](CDownloadByTimeDialog* d) { d->onOK(); });
        m_view->timeButton(row)->click();
        // No hook left means that both dialogs really appeared.
        QCOMPARE(pagetest::pendingDialogHooks(), 0);
        QVERIFY(m_view->isDownloading());
        QVERIFY(pagetest::waitUntil([&] { return !m_view->isDownloading(); }, 30000));
        const QString whole = m_view->model()->item(row)->data(TimeDownloadPathRole).toString();
        QVERIFY(whole != relative);
        const qint64 spanBytes = QFileInfo(downloads() + "/" + relative).size();
        const qint64 wholeBytes = QFileInfo(downloads() + "/" + whole).size();
        // Fifteen of thirty seconds should be about half the bytes, but frames differ in size, so
        // a quarter to three quarters is accepted. For a whole of 1200 bytes, the span must lie
        // between 300 and 900.
        QVERIFY2(spanBytes > wholeBytes / 4 && spanBytes < wholeBytes * 3 / 4,
                 qPrintable(QStringLiteral("%1 of %2").arg(spanBytes).arg(wholeBytes)));
    }

    // A span downloaded onto a full disk (a small tmpfs over the download folder, filled up): the
    // user hears that the disk is full, and no file is left.
    void aSpanDownloadedOntoAFullDiskSaysTheDiskIsFull()
    {
        QVERIFY(search(1, now() - 6 * 3600, now()) > 0);
        const int row = rowOfType(2);
        QVERIFY(row >= 0);
        {
            FaultyFolder full(downloads(), FaultyFolder::Kind::Full);
            // If the full folder could not be set up, the download would succeed and the checks
            // below would say nothing about a full disk.
            QVERIFY(full.failing());
            pagetest::answerNextDialog<CDownloadByTimeDialog>([](CDownloadByTimeDialog* d) { d->onOK(); });
            m_view->timeButton(row)->click();
            QVERIFY(pagetest::waitUntil([&] { return !m_view->isDownloading(); }, 30000));
            // The device must have finished while the folder is still full; otherwise the end of
            // the download could fall after the block, when there is room again.
            QVERIFY(pagetest::waitUntil(
                [] { return devsim::World::instance().stats(kLobbyInWorld).playbacks == 0; }));
            QCOMPARE(pagetest::toasts().last(), QStringLiteral("The download failed: the disk is full!"));
            // Compared with an empty list and not with an earlier listing, because the small file
            // system hides the files that earlier tests left in the folder.
            QCOMPARE(downloadedFiles(), QStringList());
        }
        QCOMPARE(m_view->model()->item(row)->data(TimeDownloadStateRole).toInt(), 0);
    }

    // The begin is set to second 20 and the end to second 5. The dialog must stay open for a
    // correction, give a toast and leave the device alone.
    void aSpanThatEndsBeforeItBeginsIsRefusedAndTheDialogStays()
    {
        QVERIFY(search(1, now() - 6 * 3600, now()) > 0);
        const int row = rowOfType(2);
        const Pelko_RecordInfo record = m_view->recordFromItem(row);
        bool stayed = false;
        pagetest::answerNextDialog<CDownloadByTimeDialog>([&](CDownloadByTimeDialog* dialog) {
            dialog->beginEdit()->setDateTime(QDateTime::fromSecsSinceEpoch(record.BeginTime + 20));
            dialog->endEdit()->setDateTime(QDateTime::fromSecsSinceEpoch(record.BeginTime + 5));
            QToolButton* download = dialog->downloadButton();
            // Clicks the button itself instead of calling onOK(), so the way from the button to
            // the check of the times is tested as well.
            pagetest::windowClick(download, Qt::LeftButton, download->rect().center());
            // Noted while the dialog is still open and checked after the click, since a failing
            // QVERIFY in here would leave just this lambda and skip the cancel below.
            stayed = dialog->isVisible() && dialog->result() != QDialog::Accepted;
            // The refused dialog does not close by itself. Without the cancel it would stay open
            // and the click on the time button would not return.
            pagetest::windowClick(dialog->cancelButton(), Qt::LeftButton,
                                  dialog->cancelButton()->rect().center());
        });
        m_view->timeButton(row)->click();
        QCOMPARE(pagetest::pendingDialogHooks(), 0);
        QVERIFY(stayed);
        QVERIFY(pagetest::waitUntil([] {
            return pagetest::toasts().contains(
                QStringLiteral("The begin time should be earlier than the end time!"));
        }));
        QVERIFY(!m_view->isDownloading());
        QCOMPARE(m_view->model()->item(row)->data(TimeDownloadStateRole).toInt(), 0);
        // No playback on the device shows that the span was refused before anything was asked of
        // it.
        QCOMPARE(devsim::World::instance().stats(kLobbyInWorld).playbacks, 0);
    }

    // The view was built with 256 as its first window, so row offset 1 reaches window 257. The
    // speed and pause slots take the offset, while StopPlayback takes the window number itself.
    void fastAndPauseReachThePlaybackWindow()
    {
        QVERIFY(search(0, now() - 6 * 3600, now()) > 0);
        const Pelko_RecordInfo record = m_view->recordFromItem(rowOfType(3));
        QVERIFY(playIn(257, record));
        pagetest::GuiThreadSpy speeds(CGlobalLogic::instance(), &CGlobalLogic::playbackFastedSpeed);
        m_view->onPlaybackFasted(1);
        QVERIFY(pagetest::waitUntil([&] { return speeds.size() == 1; }));
        // The signal reports the speed as a number with 1024 as normal: one step faster gives
        // 2048, and one step slower from there gives 1024 again.
        QCOMPARE(speeds.at(0).at(0).toInt(), 2048);
        m_view->onPlaybackSlowed(1);
        QVERIFY(pagetest::waitUntil([&] { return speeds.size() == 2; }));
        QCOMPARE(speeds.at(1).at(0).toInt(), 1024);
        // Faster once more, so that the pause below is tried on a window that does not run at
        // normal speed.
        m_view->onPlaybackFasted(1);
        QVERIFY(pagetest::waitUntil([&] { return speeds.size() == 3; }));
        m_view->onPlayOrPause(1);
        QCOMPARE(CGlobalLogic::instance()->getPlaybackStatus(257), 2);
        m_view->StopPlayback(257);
        QVERIFY(pagetest::waitUntil([] { return CGlobalLogic::instance()->getPlaybackStatus(257) == 0; }));
    }
};
PAGE_TEST(TestRecordListWorld);

// Sync play with real windows: three Lobby channels on rows 0 to 2 play in windows 256 to 258, and
// one call on the view has to reach all three.
class TestRecordTimeWorld : public QObject
{
    Q_OBJECT

private slots:
    void syncPlayReachesEveryRowsWindow()
    {
        CPlaybackRecordTime view(256);
        connect(CGlobalLogic::instance(), &CGlobalLogic::recordSearched, &view,
                &CPlaybackRecordTime::onRecordSearched);
        QList<Pelko_RecordInfo> firsts;
        // Takes the part of the page: a play request for a row starts its first record in the
        // row's window. A failing QVERIFY leaves this lambda alone, so the count of firsts is what
        // tells the test that a row did not play.
        connect(&view, &CPlaybackRecordTime::playRecords, this,
                [&](int row, QList<Pelko_RecordInfo> records, QDateTime) {
                    QVERIFY(playIn(256 + row, records.first()));
                    firsts << records.first();
                });
        // Read once, so that the expected records and the query are taken from the same span.
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        for (int channel = 0; channel < 3; ++channel) {
            // A row keeps one record a begin second.
            std::set<int64_t> begins;
            for (const devsim::Recording& r : worldRecordings(channel, now - 3 * 3600, now))
                begins.insert(r.begin);
            // The world may hold several recordings that begin in one second, and the row keeps
            // one of them. Counting distinct begins gives the size the row can reach; a plain
            // count could make the wait below run out.
            const int expected = int(begins.size());
            CGlobalLogic::instance()->queryDeviceRecord(lobby(), channel,
                                                        QDateTime::fromSecsSinceEpoch(now - 3 * 3600),
                                                        QDateTime::fromSecsSinceEpoch(now), 0, 1);
            // One channel is complete before the next is asked for, so the channels take the rows
            // in order and channel n can be read from row n.
            QVERIFY(pagetest::waitUntil([&] { return view.rowRecords(channel).size() >= expected; }, 10000));
        }
        QCOMPARE(view.lastRow(), 2);
        QCOMPARE(view.timePanel()->rowTitle(1), QStringLiteral("(2) Lobby-2"));
        view.onSynPlayStateChanged(1);
        view.onPlayRecord(0);
        // The handler runs inside onPlayRecord and waits there for each window to play, so the
        // three rows are through when the call returns.
        QCOMPARE(firsts.size(), 3);
        const auto everyStatus = [](int status) {
            for (int window = 256; window <= 258; ++window) {
                if (CGlobalLogic::instance()->getPlaybackStatus(window) != status)
                    return false;
            }
            return true;
        };
        QVERIFY(everyStatus(1));
        pagetest::GuiThreadSpy speeds(CGlobalLogic::instance(), &CGlobalLogic::playbackFastedSpeed);
        view.onPlaybackFasted(0);
        QVERIFY(pagetest::waitUntil([&] { return speeds.size() == 3; }));
        view.onPlaybackSlowed(7); // any offset: every row
        QVERIFY(pagetest::waitUntil([&] { return speeds.size() == 6; }));
        // The signals of one step may come from the windows in any order, so the speeds are
        // checked by step: the first three are 2048, the next three 1024.
        for (int n = 0; n < 6; ++n)
            QCOMPARE(speeds.at(n).at(0).toInt(), n < 3 ? 2048 : 1024);
        view.onPlayOrPause(0);
        QVERIFY(everyStatus(2));
        // One window number is given, yet with sync play on it stops the windows of all rows.
        view.StopPlayback(256);
        QVERIFY(pagetest::waitUntil([&] { return everyStatus(0); }));
        // The device must have let go of the playbacks before the view is destroyed and the
        // program goes on.
        QVERIFY(pagetest::waitUntil(
            [] { return devsim::World::instance().stats(kLobbyInWorld).playbacks == 0; }));
    }
};
PAGE_TEST(TestRecordTimeWorld);

// Runs both test classes against the demo world with one device in it. Its name is what lobby()
// searches for, and it returns in row titles, toasts and the names of downloaded files.
int main(int argc, char** argv)
{
    pagetest::Options options;
    options.world = QStringLiteral(PELKO_DEMO_WORLD);
    options.devices = {{QStringLiteral("127.0.0.11"), 34567, QStringLiteral("Lobby")}};
    return pagetest::run(argc, argv, options);
}

#include "test_record_views_world.moc"
