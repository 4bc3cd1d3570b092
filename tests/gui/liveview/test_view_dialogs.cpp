// The save-view dialog, the snapshot viewer, the About box and the system state strip.
#include "gui/app/AppVersionInfo.h"
#include "gui/liveview/CAboutDialog.h"
#include "gui/liveview/CAddViewProjectDlg.h"
#include "gui/liveview/CCaptureDialog.h"
#include "gui/liveview/CSystemState.h"
#include "gui/widgets/ByteLimit.h"
#include "gui/widgets/Choosers.h"
#include "gui/widgets/FancyMessageBox.h"
#include "tests/gui/liveview/LiveViewTest.h"
#include "tests/support/TypeText.h"

#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <algorithm>

namespace {

using lvtest::clearToast;
using lvtest::toastText;

// VmRSS of this process in kilobytes, read here on its own.
qint64 vmRssKilobytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    // The -1 given here, and when no VmRSS line matches, fails the "beforeKb > 0 && afterKb > 0"
    // check in stripShowsThisProcess, so an unreadable figure is reported as such and not as a
    // wrong label.
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // VmRSS is not on the first line of the status text, so the multiline option is needed to let
    // ^ match at the start of every line.
    const QRegularExpression line(QStringLiteral("^VmRSS:\\s+(\\d+) kB"),
                                  QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = line.match(QString::fromLatin1(status.readAll()));
    return match.hasMatch() ? match.captured(1).toLongLong() : -1;
}

// The number in "   N%" or "   NMB"; -1 when the text has another shape.
int figure(const QString& text, const QString& unit)
{
    // The unit is escaped to be taken literally, and both ends are anchored. "   7%" with unit "%"
    // gives 7, while an empty label or a minus sign gives -1, so callers can detect a bad text
    // with a range check.
    const QRegularExpression shape(QStringLiteral("^   (\\d+)") + QRegularExpression::escape(unit) + '$');
    const QRegularExpressionMatch match = shape.match(text);
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

} // namespace

// Qt Test runs the private slots as tests, and a slot ending in _data supplies the rows for the
// slot it is named after. The tests share one temporary folder and the application's toast; every
// dialog is built afresh inside its own test.
class TestViewDialogs : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        lvtest::quietOffscreenNotes();
        // The version information's background check never asks the library here.
        CAppVersionInfo::setUpdateCheck([](char*) { return false; });
        // When initTestCase fails, Qt Test runs none of the tests, so the later ones can rely on
        // the folder.
        QVERIFY(m_dir.isValid());
    }

    // Runs before every test and every data row. A toast left by one row would otherwise be read
    // by the next, and the rows of viewNames that expect none would fail.
    void init() { clearToast(); }

    void viewNames_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("name");  // what the field keeps and the save reports
        QTest::addColumn<QString>("toast"); // empty: none
        QTest::addColumn<bool>("saved");
        // The record holds 63 bytes of the name: typing stops at the last character that fits.
        const QString limit = QStringLiteral(
            "View name Maximum character limit is 63 bytes (a character outside ASCII takes 2 to 4)");
        const QString quote = QStringLiteral("Group name can't contains American single quotes!");
        QTest::newRow("empty") << QString() << QString() << "Input view name!" << false;
        QTest::newRow("63 ASCII") << QString(63, 'v') << QString(63, 'v') << QString() << true;
        // The limit toast comes from typing, not from saving: the 64th character is refused, the
        // 63 that were kept are valid, and so the row expects both a toast and a save.
        QTest::newRow("64 ASCII") << QString(64, 'v') << QString(63, 'v') << limit << true;
        QTest::newRow("21 CJK, 63 bytes")
            << QString(21, QChar(0x4E2D)) << QString(21, QChar(0x4E2D)) << QString() << true;
        // Each of these characters takes 3 bytes in UTF-8. 21 of them fill the 63 bytes exactly,
        // and the 22nd would make 66, so it is dropped whole.
        QTest::newRow("22 CJK, 66 bytes")
            << QString(22, QChar(0x4E2D)) << QString(21, QChar(0x4E2D)) << limit << true;
        QTest::newRow("quote") << "north's gate"
                               << "north's gate" << quote << false;
        QTest::newRow("quote at the end") << "gate'"
                                          << "gate'" << quote << false;
        // The quote would be the 64th byte, so it never enters the field. The quote rule has
        // nothing to object to and the save goes through with the limit toast showing.
        QTest::newRow("a quote past the limit is not typed")
            << QString(63, 'v') + '\'' << QString(63, 'v') << limit << true;
        QTest::newRow("double quote is fine") << "the \"east\" wall"
                                              << "the \"east\" wall" << QString() << true;
    }

    void viewNames()
    {
        QFETCH(QString, typed);
        QFETCH(QString, name);
        QFETCH(QString, toast);
        QFETCH(bool, saved);
        CAddViewProjectDlg dialog(nullptr);
        dialog.show();
        // The figure counts bytes despite the function's name, as the rows with 21 and 22 CJK
        // characters show.
        QCOMPARE(kit::characterLimit(dialog.nameEdit()), 63);
        // A spy records only what is emitted after it is made, so it has to exist before the
        // click.
        QSignalSpy savedSpy(&dialog, &CAddViewProjectDlg::viewSaved);
        pelko::test::typeText(dialog.nameEdit(), typed);
        // Checked before the click, which proves that a long name is cut while it is typed and not
        // at the save.
        QCOMPARE(dialog.nameEdit()->text(), name);
        QTest::mouseClick(dialog.saveButton(), Qt::LeftButton);
        QCOMPARE(toastText(), toast);
        QCOMPARE(savedSpy.count(), saved ? 1 : 0);
        // A successful save closes the dialog; a refused name leaves it open so that the user can
        // correct it.
        QCOMPARE(dialog.isVisible(), !saved);
        // A refused save emits nothing, so reading the first emission is valid only for rows that
        // save.
        if (saved)
            QCOMPARE(savedSpy.at(0).at(0).toString(), name);
    }

    void saveViewDialogForm()
    {
        CAddViewProjectDlg dialog(nullptr);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Add View"));
        QCOMPARE(dialog.size(), QSize(350, 200));
        QCOMPARE(dialog.nameEdit()->placeholderText(), QStringLiteral("Input view name please"));
        QCOMPARE(dialog.saveButton()->objectName(), QStringLiteral("CommonToolButton"));
        QCOMPARE(dialog.saveButton()->size(), QSize(80, 35));
    }

    void snapshotFormats_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("writer");
        QTest::addColumn<QString>("format");
        QTest::newRow("bmp") << "shots/cam.bmp" << QByteArray("BMP") << "BMP";
        // The folder name contains "png" but the file is a BMP, so this row fails if the format is
        // looked for in the whole path instead of the file's ending.
        QTest::newRow("bmp in a png folder") << "png/cam.bmp" << QByteArray("BMP") << "BMP";
        QTest::newRow("jpg") << "shots/cam.jpg" << QByteArray("JPG") << "JPG";
        QTest::newRow("jpeg") << "shots/cam.jpeg" << QByteArray("JPG") << "JPG";
        QTest::newRow("png") << "shots/cam.png" << QByteArray("PNG") << "PNG";
        // No rule matches: the label keeps what it showed.
        QTest::newRow("upper-case JPG") << "shots/CAM.JPG" << QByteArray("JPG") << "-";
    }

    void snapshotFormats()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, writer);
        QFETCH(QString, format);
        const QString path = m_dir.filePath(file);
        // QImage::save does not create missing folders, so the subfolder has to be made first.
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        // The writer is named explicitly, so the content does not depend on the suffix. The
        // upper-case row holds real JPEG data and still expects "-", which shows that the label
        // follows the file name.
        QVERIFY(QImage(704, 576, QImage::Format_RGB32).save(path, writer.constData()));
        CCaptureDialog dialog(nullptr);
        QCOMPARE(dialog.setPictureInfo(4040, 2, 9, path), 0);
        QCOMPARE(dialog.formatLabel()->text(), format);
        QCOMPARE(dialog.sizeLabel()->text(), QStringLiteral("704*576"));
        // The channel passed in counts from zero and is shown counting from one: 2 becomes "3".
        QCOMPARE(dialog.channelLabel()->text(), QStringLiteral("3"));
        QCOMPARE(dialog.pictureBox()->title(), QFileInfo(path).fileName());
        QCOMPARE(dialog.savePathEdit()->text(), QFileInfo(path).path());
        // Only the shape of the date text is checked, not its value.
        QVERIFY(QDateTime::fromString(dialog.dateTimeLabel()->text(), QStringLiteral("yyyy-MM-dd,hh:mm:ss"))
                    .isValid());
    }

    void snapshotShownAndAnswered()
    {
        const QString path = m_dir.filePath(QStringLiteral("answer/cam.bmp"));
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        QVERIFY(QImage(704, 576, QImage::Format_RGB32).save(path, "BMP"));
        // The height keeps the picture's proportions: 300 * 576 / 704 is 245.45, given as 245.
        QCOMPARE(CCaptureDialog::pictureHeight(QSize(704, 576), 300), 245);

        CCaptureDialog dialog(nullptr);
        QCOMPARE(dialog.objectName(), QStringLiteral("CaptureDlg"));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Capture Infomation"));
        QCOMPARE(dialog.setPictureInfo(1, 0, 0, path), 0);
        // open() returns at once, unlike exec(), so the test can go on to click the buttons
        // itself.
        dialog.open();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        const QLabel* picture = dialog.pictureLabel();
        // The expected height is worked out from the width the label really got in the shown
        // window, so the check does not depend on a fixed layout width.
        QCOMPARE(picture->height(), CCaptureDialog::pictureHeight(QSize(704, 576), picture->width()));
        QCOMPARE(picture->pixmap().size(), picture->size());
        dialog.saveButton()->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));

        dialog.open();
        dialog.cancelButton()->click();
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        // open() resets the result to 0, which is also the value of Rejected, so it is this check
        // that shows the cancel button closed the dialog.
        QVERIFY(!dialog.isVisible());

        // A picture that cannot be loaded: -1, and the viewer says so to the page factory.
        QCOMPARE(dialog.setPictureInfo(1, 0, 0, m_dir.filePath(QStringLiteral("missing.bmp"))), -1);
        // The same dialog had loaded a picture earlier in this test, so a failed load must also
        // clear that state.
        QVERIFY(!dialog.isLoaded());
        CCaptureViewer viewer;
        QVERIFY(!viewer.load(1, 0, 0, m_dir.filePath(QStringLiteral("missing.bmp"))));
        // The viewer that has just failed is used again: a failed load must not prevent a later
        // good one.
        QVERIFY(viewer.load(1, 0, 0, path));
        QCOMPARE(viewer.dialog()->sizeLabel()->text(), QStringLiteral("704*576"));
    }

    void saveFolderChosenThroughTheChooser()
    {
        const QString path = m_dir.filePath(QStringLiteral("folder/cam.bmp"));
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        QVERIFY(QImage(64, 48, QImage::Format_RGB32).save(path, "BMP"));
        CCaptureDialog dialog(nullptr);
        QCOMPARE(dialog.setPictureInfo(1, 0, 0, path), 0);
        QList<kit::ChooserRequest> asked;
        QString answer = m_dir.filePath(QStringLiteral("kept"));
        // The hook stands in for the folder chooser. It holds references to asked and answer, so
        // changing answer later changes the next reply, and it must be removed while both still
        // exist.
        kit::setChooserHook([&](const kit::ChooserRequest& request) {
            asked << request;
            return answer;
        });
        dialog.onBrowseSavePath();
        QCOMPARE(dialog.savePathEdit()->text(), answer);
        // A cancelled chooser keeps the folder.
        answer.clear();
        dialog.onBrowseSavePath();
        kit::setChooserHook({});
        QCOMPARE(dialog.savePathEdit()->text(), m_dir.filePath(QStringLiteral("kept")));
        QCOMPARE(asked.size(), 2);
        QCOMPARE(asked.at(0).kind, kit::ChooserRequest::Folder);
        QCOMPARE(asked.at(0).caption, QStringLiteral("Open Directory"));
        QCOMPARE(asked.at(0).directory, QFileInfo(path).path());
        // The chooser starts from the folder now in the field: the picture's own the first time,
        // the one chosen before the second time.
        QCOMPARE(asked.at(1).directory, m_dir.filePath(QStringLiteral("kept")));
        QCOMPARE(asked.at(0).parent, &dialog);
    }

    void aboutHidesEmptyRows()
    {
        sVersionRecord version;
        version.appName = QStringLiteral("Sample");
        version.versionText = QStringLiteral("V2.1.3.4.5678");
        version.releaseDate = QDateTime(QDate(2026, 3, 9), QTime(0, 0));
        version.homepage = QStringLiteral("http://127.0.0.1/tarvo");
        CAboutDialog about(nullptr, version);
        QCOMPARE(about.objectName(), QStringLiteral("CAboutDialog"));
        QCOMPARE(about.size(), QSize(316, 279));
        QCOMPARE(about.label("labelName")->text(), QStringLiteral("Sample"));
        QCOMPARE(about.label("labelVersion")->text(), QStringLiteral("V2.1.3.4.5678"));
        QCOMPARE(about.label("labelReleaseDate")->text(), QStringLiteral("20260309"));
        QCOMPARE(about.label("labelHomePage")->text(),
                 QStringLiteral("<a href=\"http://127.0.0.1/tarvo\">http://127.0.0.1/tarvo"));
        QVERIFY(about.label("labelHomePage")->openExternalLinks());
        // The dialog is never shown, so isVisible() would be false for every label. isHidden()
        // tells whether a label was hidden explicitly, which is what the empty e-mail row needs.
        QVERIFY(about.label("labelEmailTag")->isHidden());
        QVERIFY(about.label("labelEmail")->isHidden());
        for (const char* shown :
             {"label", "labelName", "labelVersionTag", "labelVersion", "labelReleaseDateTag",
              "labelReleaseDate", "labelHomePageTag", "labelHomePage"})
            QVERIFY2(!about.label(shown)->isHidden(), shown);
        QVERIFY(!about.label("labelLogo")->pixmap().isNull());

        version.email = QStringLiteral("care@localhost");
        version.homepage.clear();
        version.versionText.clear();
        // The opposite case, with an e-mail but no home page or version. It takes a second dialog
        // because the record is handed over in the constructor.
        CAboutDialog other(nullptr, version);
        QVERIFY(!other.label("labelEmail")->isHidden());
        QCOMPARE(other.label("labelEmail")->text(), version.email);
        QVERIFY(other.label("labelEmail")->textInteractionFlags() & Qt::TextSelectableByMouse);
        QVERIFY(other.label("labelHomePage")->isHidden());
        QVERIFY(other.label("labelVersionTag")->isHidden());
    }

    void loadRules_data()
    {
        QTest::addColumn<qint64>("previous");
        QTest::addColumn<qint64>("current");
        QTest::addColumn<qint64>("elapsed");
        QTest::addColumn<int>("processors");
        QTest::addColumn<int>("load");
        // 500 units of processor time in 1000 elapsed is 50 percent of one processor; shared over
        // two, that is 25.
        QTest::newRow("half of one of two") << qint64(1000) << qint64(1500) << qint64(1000) << 2 << 25;
        QTest::newRow("all of four") << qint64(0) << qint64(4000) << qint64(1000) << 4 << 100;
        // 5000 in 1000 on one processor would be 500 percent. Such a reading gives 0 and is not
        // capped at 100.
        QTest::newRow("above 100 after a stall") << qint64(0) << qint64(5000) << qint64(1000) << 1 << 0;
        QTest::newRow("went backwards keeps the text")
            << qint64(900) << qint64(800) << qint64(1000) << 1 << -1;
        // Zero elapsed time would be a division by zero, so it gives -1, like a counter that went
        // backwards.
        QTest::newRow("no time elapsed") << qint64(0) << qint64(10) << qint64(0) << 1 << -1;
    }

    void loadRules()
    {
        QFETCH(qint64, previous);
        QFETCH(qint64, current);
        QFETCH(qint64, elapsed);
        QFETCH(int, processors);
        QFETCH(int, load);
        QCOMPARE(CSystemState::processLoad(previous, current, elapsed, processors), load);
    }

    void systemLoadRules()
    {
        using T = CSystemState::SystemTimes;
        // The first number is idle time, the second total time. Idle grows by 50 while the total
        // grows by 200, so a quarter was idle and the load is 75.
        QCOMPARE(CSystemState::systemLoad(T{100, 1000}, T{150, 1200}), 75);
        QCOMPARE(CSystemState::systemLoad(T{100, 1000}, T{300, 1200}), 0);
        QCOMPARE(CSystemState::systemLoad(T{100, 1000}, T{100, 1200}), 100);
        QCOMPARE(CSystemState::systemLoad(T{100, 1000}, T{100, 1000}), -1); // nothing elapsed
        QCOMPARE(CSystemState::systemLoad(T{100, 1000}, T{400, 1200}), -1); // more idle than time
        QCOMPARE(CSystemState::systemLoad(T{100, 1000}, T{50, 900}), -1);   // counters reset
        // Kilobytes are divided by 1024 and the fraction is dropped: 1048575 is one short of 1024
        // MB and shows 1023.
        QCOMPARE(CSystemState::memoryText(1048575), QStringLiteral("   1023MB"));
        QCOMPARE(CSystemState::memoryText(1048576), QStringLiteral("   1024MB"));
        QCOMPARE(CSystemState::memoryText(-1), QString());
        // Three spaces lead the number, the same shape that figure() reads back from the labels.
        QCOMPARE(CSystemState::loadText(7), QStringLiteral("   7%"));
    }

    void stripShowsThisProcess()
    {
        CSystemState strip(nullptr);
        QCOMPARE(strip.size(), QSize(210, 65));
        QCOMPARE(strip.processCaption()->text(),
                 CAppVersionInfo::instance()->localVersion().appName + QStringLiteral(" CPU State: "));
        // No reading is taken during construction, so the label starts out empty.
        QVERIFY(strip.memoryLabel()->text().isEmpty());
        // The strip's own timer fills the labels; the memory figure then follows VmRSS.
        QTRY_VERIFY_WITH_TIMEOUT(!strip.memoryLabel()->text().isEmpty(), 10000);
        // The figure is VmRSS as one reading took it: between what VmRSS says just before and
        // just after that reading (a process still growing, as under the address checker, moves
        // on between two readings).
        const qint64 beforeKb = vmRssKilobytes();
        // Called directly so that the reading falls between the two VmRSS readings and does not
        // wait for the timer.
        strip.refresh();
        const qint64 afterKb = vmRssKilobytes();
        const int shownMb = figure(strip.memoryLabel()->text(), QStringLiteral("MB"));
        QVERIFY2(beforeKb > 0 && afterKb > 0, "VmRSS unreadable");
        // One megabyte of slack on each side covers the dropped fraction, and min and max allow
        // for memory that shrank in between. With 204800 and 206848 kB, anything from 199 to 203
        // passes. A label of the wrong shape gives -1 and fails the lower bound.
        QVERIFY2(
            shownMb >= std::min(beforeKb, afterKb) / 1024.0 - 1.0 &&
                shownMb <= std::max(beforeKb, afterKb) / 1024.0 + 1.0,
            qPrintable(
                QStringLiteral("shown %1 MB, VmRSS %2 .. %3 kB").arg(shownMb).arg(beforeKb).arg(afterKb)));
        const int process = figure(strip.processLoadLabel()->text(), QStringLiteral("%"));
        // The real load cannot be predicted, so only its range is checked; the lower bound also
        // rejects the -1 of an empty or misshapen label.
        QVERIFY2(process >= 0 && process <= 100, qPrintable(strip.processLoadLabel()->text()));
        const int system = figure(strip.systemLoadLabel()->text(), QStringLiteral("%"));
        QVERIFY2(system >= 0 && system <= 100, qPrintable(strip.systemLoadLabel()->text()));
    }

private:
    // Removed with its content when the test object is destroyed. Tests write into subfolders of
    // their own, and missing.bmp must never be created here, since snapshotShownAndAnswered relies
    // on its absence.
    QTemporaryDir m_dir;
};

LIVEVIEW_TEST(TestViewDialogs);
#include "test_view_dialogs.moc"
