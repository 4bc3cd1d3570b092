// The record volumes as page 8 offers them: writable volumes only, never the system volume, nine
// boxes a row, and the sizes in whole GiB.
#include "gui/playback/CRecordSettings.h"
#include "tests/gui/playback/recordplan/ScriptedVolumes.h"
#include "tests/support/PageTest.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QTest>

using recordplantest::kGiB;
using recordplantest::ScriptedVolumes;

// Checks which volumes are offered for recording, how their sizes are rounded, and how the page
// lays them out as check boxes. Each test sets up its own ScriptedVolumes, then queries the
// recordvolumes functions or builds a CRecordSettings page on top of it. The volumes have to be
// added before the query or the page, since the expected lists follow the order of adding, with
// the data folder's volume last unless it was mounted earlier.
class TestRecordVolumes : public QObject
{
    Q_OBJECT

private slots:
    void init() { pagetest::reset(); }

    void theListNamesMountsThenTheDataFolderOnce()
    {
        ScriptedVolumes volumes;
        const QString a = volumes.addWritable("a", 10 * kGiB, 5 * kGiB);
        volumes.addMount(ScriptedVolumes::dataVolume());
        volumes.addMount("/");
        // The system volume is still a candidate here, and the data volume, already among the
        // mounts, is not appended a second time.
        QCOMPARE(recordvolumes::candidates(), QStringList({a, ScriptedVolumes::dataVolume(), "/"}));
        QVERIFY(recordvolumes::isSystem("/"));
        // By equality: every path here begins with "/".
        QVERIFY(!recordvolumes::isSystem(a));
        QVERIFY(!recordvolumes::isSystem("//"));
    }

    void theProbeIsRealAndLeavesNothingBehind()
    {
        ScriptedVolumes volumes;
        const QString writable = volumes.addWritable("w", kGiB, kGiB);
        const QString unwritable = volumes.addUnwritable("ro");
        QVERIFY(recordvolumes::probeWritable(writable));
        // Volume paths end in a slash, so a file name is appended directly.
        QVERIFY(!QFileInfo::exists(writable + "tulvtest"));
        QVERIFY(!recordvolumes::probeWritable(unwritable));
        // A volume folder that is missing is not made by the probe.
        QVERIFY(!recordvolumes::probeWritable(writable + "missing/"));
        QVERIFY(!QFileInfo::exists(writable + "missing"));
    }

    void sizesAreWholeGibibytesOfAllFreeBlocks()
    {
        ScriptedVolumes volumes;
        // Each figure is rounded down on its own: 50.5 GiB free gives 50, and 149.5 used gives
        // 149, not 200 - 50 = 150.
        const QString half = volumes.addWritable("half", 200 * kGiB, 50 * kGiB + kGiB / 2);
        // The cast comes before the shift because 3 << 40 would overflow an int; 3 TiB is 3072
        // GiB.
        const QString huge = volumes.addWritable("huge", quint64(3) << 40, quint64(1) << 40);
        const QString unread = volumes.addWritable("unread", 0, 0);
        volumes.dropSizes(unread);
        // Starting at -1 shows that a failed query really writes zeros.
        int total = -1, used = -1, free = -1;
        QVERIFY(recordvolumes::space(half, &total, &used, &free));
        QCOMPARE(QList<int>({total, used, free}), QList<int>({200, 149, 50}));
        QVERIFY(recordvolumes::space(huge, &total, &used, &free));
        QCOMPARE(QList<int>({total, used, free}), QList<int>({3072, 2048, 1024}));
        QVERIFY(!recordvolumes::space(unread, &total, &used, &free));
        QCOMPARE(QList<int>({total, used, free}), QList<int>({0, 0, 0}));
        // -1 keeps a failed query apart from a full volume, which has 0 free.
        QCOMPARE(recordvolumes::freeGB(unread), -1);
        QCOMPARE(recordvolumes::freeGB(half), 50);
        const QList<RecordVolume> listed = recordvolumes::writable();
        QCOMPARE(listed.size(), 4); // and the data folder's volume
        // A volume whose sizes can't be read stays in the list, flagged, in its place after half
        // and huge.
        QVERIFY(listed[2].queryFailed);
        QCOMPARE(listed[3].path, ScriptedVolumes::dataVolume());
    }

    void tenWritableVolumesGiveNineBoxesAndThenASecondRow()
    {
        ScriptedVolumes volumes;
        QStringList offered;
        for (int i = 0; i < 9; ++i)
            offered << volumes.addWritable(QStringLiteral("v%1").arg(i), 100 * kGiB, 50 * kGiB);
        offered << ScriptedVolumes::dataVolume();
        const QString unwritable = volumes.addUnwritable("readonly");
        volumes.addMount("/");

        CRecordSettings page;
        QCOMPARE(page.diskBoxes().size(), 10);
        for (const QString& path : offered)
            QVERIFY2(page.diskBoxes().contains(path), qPrintable(path));
        QVERIFY(!page.diskBoxes().contains("/"));
        QVERIFY(!page.diskBoxes().contains(unwritable));
        QGridLayout* grid = page.diskGrid();
        QList<int> perRow = {0, 0};
        for (QCheckBox* box : page.diskBoxes()) {
            int row = -1, column = -1, rows = 0, columns = 0;
            // A box missing from the grid has index -1, which leaves row at -1 and fails the next
            // check.
            grid->getItemPosition(grid->indexOf(box), &row, &column, &rows, &columns);
            // This also guards perRow, which has just two entries.
            QVERIFY(row == 0 || row == 1);
            QVERIFY(column >= 0 && column < 9);
            ++perRow[row];
            QCOMPARE(box->text(), page.diskBoxes().key(box));
        }
        QCOMPARE(perRow, QList<int>({9, 1}));
    }
};

PAGE_TEST(TestRecordVolumes);
#include "test_record_volumes.moc"
