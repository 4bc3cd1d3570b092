// Page 8 on the real library: window plans in the user's storage.db, record settings in the user's
// config.ini, the free-space check of the record volumes, and the buttons' messages.
#include "gui/app/FuncWidgetManager.h"
#include "gui/app/GlobalLogic.h"
#include "gui/app/UserFolder.h"
#include "gui/playback/CRecordSettings.h"
#include "gui/widgets/CMessageBox.h"
#include "tests/gui/playback/recordplan/ScriptedVolumes.h"
#include "tests/support/FaultyFolder.h"
#include "tests/support/PageTest.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QRadioButton>
#include <QSettings>
#include <QSpinBox>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeEdit>
#include <QToolButton>
#include <QUuid>
#include <cstring>

using recordplantest::kGiB;
using recordplantest::ScriptedVolumes;

namespace {

// count(*), min(Begin), max(End) of the user's Plan table.
QList<int> planSummary()
{
    // Stays empty when the database does not open or the query fails. A table without rows gives
    // {0, 0, 0} instead, because min and max are then NULL and toInt() turns NULL into 0.
    QList<int> out;
    // The connection name is unique per call, and the block below ends before removeDatabase(), so
    // no handle is left on the connection.
    const QString name = QUuid::createUuid().toString();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", name);
        db.setDatabaseName(loggedInUserFolder() + "/storage.db");
        if (db.open()) {
            QSqlQuery query(db);
            if (query.exec("select count(*),min(Begin),max(End) from Plan") && query.next())
                out << query.value(0).toInt() << query.value(1).toInt() << query.value(2).toInt();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return out;
}

// Reads the user's config.ini through a new QSettings object. A missing key gives an invalid
// QVariant, whose toInt() is 0, so compare the QVariant itself where "missing" and 0 must differ.
QVariant userKey(const QString& key)
{
    QSettings settings(loggedInUserFolder() + "/config.ini", QSettings::IniFormat);
    return settings.value(key);
}

// The call's result is not looked at. The plan is zeroed beforehand, so fields that the library
// leaves alone read as 0.
RecordPlanEntry storedPlan(int window)
{
    RecordPlanEntry plan;
    std::memset(&plan, 0, sizeof plan);
    Pelko_Client_GetRecordPlan(window, &plan);
    return plan;
}

// Finds a widget by object name and type. The result is null when either does not match, and
// callers use it directly, so a renamed widget has to be renamed here as well.
template <typename T> T* child(QWidget& page, const char* name)
{
    return page.findChild<T*>(QLatin1String(name));
}

} // namespace

// Works the page through its named child widgets and slots, then reads the result back past the
// page: plans through the library or SQL, settings from the file. Window plans and settings belong
// to the user and not to a page, so a new page shows what was stored before.
class TestRecordSettingsWorld : public QObject
{
    Q_OBJECT

private slots:
    void init() { pagetest::reset(); }

    void madeByThePageFactoryWithItsDefaultRanges()
    {
        CRecordSettings::registerPage();
        QWidget* page = CFuncWidgetManager::instance()->getWidget(FuncWidget_RecordSettings);
        QVERIFY(qobject_cast<CRecordSettings*>(page));
        // The page comes without a parent, so whoever asked the manager for it can place it.
        QCOMPARE(page->parent(), nullptr);
        QCOMPARE(child<QLabel>(*page, "labelReseveSpace")->text(), QStringLiteral("5000-5000000(MB)"));
        QCOMPARE(child<QLabel>(*page, "labelPacketTime")->text(), QStringLiteral("5-120(minute)"));
        // The limits of the spin boxes are checked beside the labels, since the two could drift
        // apart.
        QCOMPARE(child<QSpinBox>(*page, "m_sbPackageTime")->minimum(), 5);
        QCOMPARE(child<QSpinBox>(*page, "m_sbLeaveSpace")->maximum(), 5000000);
        CFuncWidgetManager::releaseInstance();
        CFuncWidgetManager::clearPageCreators();
    }

    void applyOnAllStoresSixtyFourPlansAndTheSettings()
    {
        ScriptedVolumes volumes;
        const QString disk = volumes.addWritable("rec", 100 * kGiB, 50 * kGiB);
        CRecordSettings page;
        page.show();
        // "All" plus 64 windows. Index i therefore means window i - 1, which every index below
        // relies on.
        QCOMPARE(child<QComboBox>(page, "comboBoxWindow")->count(), 65);
        QCOMPARE(child<QComboBox>(page, "comboBoxWindow")->currentIndex(), 0);
        child<QTimeEdit>(page, "m_teStart")->setTime(QTime(1, 0, 0));
        child<QTimeEdit>(page, "m_teEnd")->setTime(QTime(22, 30, 0));
        child<QCheckBox>(page, "m_ckbEnable")->setChecked(true);
        child<QSpinBox>(page, "m_sbLeaveSpace")->setValue(6000);
        child<QSpinBox>(page, "m_sbPackageTime")->setValue(45);
        // The boxes are looked up by the volume's path, the same string that ends up in
        // Record/Disks.
        page.diskBoxes().value(disk)->setChecked(true);
        page.onApply();
        QCOMPARE(pagetest::toasts().last(), QStringLiteral("Success!"));
        // 01:00 is 3600 and 22:30 is 81000 seconds. The smallest start and largest end over 64
        // rows are compared, and the table is polled because the rows need not be there the moment
        // Apply returns.
        QVERIFY(pagetest::waitUntil([] { return planSummary() == QList<int>({64, 3600, 81000}); }));
        // Window 63 is the last one, so the range is covered to its end.
        QCOMPARE(storedPlan(63).Enable, 1);
        QCOMPARE(userKey("Record/LeaveSpace").toInt(), 6000);
        QCOMPARE(userKey("Record/PackageTime").toInt(), 45);
        QCOMPARE(userKey("Record/IsCover").toBool(), child<QRadioButton>(page, "m_rbRecover")->isChecked());
        QCOMPARE(userKey("Record/Disks").toStringList(), QStringList({disk}));

        // A start not before the end is stored all the same, with the warning.
        QString warning;
        // Set up before Apply, because the warning box opens inside it and waits for its answer.
        pagetest::answerNextBox("OK", &warning);
        child<QComboBox>(page, "comboBoxWindow")->setCurrentIndex(3); // window 2
        child<QTimeEdit>(page, "m_teStart")->setTime(QTime(5, 0, 0));
        child<QTimeEdit>(page, "m_teEnd")->setTime(QTime(5, 0, 0));
        page.onApply();
        QVERIFY(warning.contains(
            "the start time is larger than or equal to the end time,please select the right time!"));
        // 05:00 is 5 * 3600 = 18000, stored as both start and end.
        QCOMPARE(storedPlan(2).Begin, 18000);
        QCOMPARE(storedPlan(2).End, 18000);

        // Restore Default answered "Yes".
        pagetest::answerNextBox("Yes");
        page.onDefault();
        QCOMPARE(userKey("Record/LeaveSpace").toInt(), 5000);
        QCOMPARE(userKey("Record/PackageTime").toInt(), 30);
        QCOMPARE(userKey("Record/IsCover").toBool(), true);
        // The default has no disk at all, so the box ticked above must be cleared in the file and
        // on the page.
        QCOMPARE(userKey("Record/Disks").toStringList(), QStringList());
        QVERIFY(!page.diskBoxes().value(disk)->isChecked());
        QVERIFY(child<QRadioButton>(page, "m_rbRecover")->isChecked());
        // The restored defaults also reach the stored plan of the selected window, which is 2.
        QCOMPARE(storedPlan(2).Enable, 0);
        // Restoring keeps the selection and does not jump back to "All".
        QCOMPARE(child<QComboBox>(page, "comboBoxWindow")->currentIndex(), 3);
    }

    void theReserveIsCheckedInWholeGibibytes_data()
    {
        QTest::addColumn<int>("reserveMB");
        QTest::addColumn<quint64>("freeBytes");
        QTest::addColumn<bool>("stored");
        // The rows fit one rule: free space in whole GiB must be greater than the reserve divided
        // by 1024 without its remainder. Here 5 > 5000 / 1024 = 4 holds.
        QTest::newRow("5000 MB, 5 GiB free") << 5000 << 5 * kGiB << true;
        // 4.9 GiB is about 5017 MB, more than the reserve, yet it counts as 4 and 4 > 4 fails.
        // Multiplying before dividing keeps the size an integer.
        QTest::newRow("5000 MB, 4.9 GiB free") << 5000 << 49 * kGiB / 10 << false;
        // 5120 / 1024 is exactly 5 and 5.9 GiB counts as 5, so this is refused; the next row has 6
        // and passes.
        QTest::newRow("5120 MB, 5.9 GiB free") << 5120 << 59 * kGiB / 10 << false;
        QTest::newRow("5120 MB, 6 GiB free") << 5120 << 6 * kGiB << true;
    }
    void theReserveIsCheckedInWholeGibibytes()
    {
        QFETCH(int, reserveMB);
        QFETCH(quint64, freeBytes);
        QFETCH(bool, stored);
        ScriptedVolumes volumes;
        const QString disk = volumes.addWritable("rec", 100 * kGiB, freeBytes);
        CRecordSettings page;
        page.show();
        child<QTimeEdit>(page, "m_teStart")->setTime(QTime(1, 0, 0));
        child<QTimeEdit>(page, "m_teEnd")->setTime(QTime(2, 0, 0));
        // 55 differs from the package times the other tests of this class store, so finding it
        // proves that this Apply wrote it.
        child<QSpinBox>(page, "m_sbPackageTime")->setValue(55);
        child<QSpinBox>(page, "m_sbLeaveSpace")->setValue(reserveMB);
        page.diskBoxes().value(disk)->setChecked(true);
        // Read before Apply, so the refused rows can show that the setting did not move.
        const QVariant before = userKey("Record/PackageTime");
        page.onApply();
        if (stored) {
            QCOMPARE(pagetest::toasts().last(), QStringLiteral("Success!"));
            QCOMPARE(userKey("Record/PackageTime").toInt(), 55);
        } else {
            QCOMPARE(pagetest::toasts().last(),
                     QStringLiteral("disk %1 was not enough free space, the free space must be more than 5GB")
                         .arg(disk));
            // The free-space check comes before the storing: a refused Apply leaves the package
            // time alone too.
            QCOMPARE(userKey("Record/PackageTime"), before);
        }
    }

    // The "All" entry is the form's copy of window 0: Apply on another window must not write it back
    // over a change the live view's record button made since.
    void applyKeepsARecordButtonChangeOnWindowZero()
    {
        RecordPlanEntry plan;
        // Fills the entry with its initial values, so that only the window and the enable flag
        // have to be set here.
        CGlobalLogic::initRecordPlanEntry(&plan);
        plan.Wnd = 0;
        plan.Enable = 0;
        QCOMPARE(Pelko_Client_SetRecordPlan(&plan), 1);
        CRecordSettings page;
        page.show(); // "All" reads window 0
        plan.Enable = 1;
        // The plan changes behind the open page, whose own copy of window 0 still says 0.
        QCOMPARE(Pelko_Client_SetRecordPlan(&plan), 1);
        // Index 6 is window 5, so this Apply is meant for that window alone.
        child<QComboBox>(page, "comboBoxWindow")->setCurrentIndex(6);
        child<QTimeEdit>(page, "m_teStart")->setTime(QTime(1, 0, 0));
        child<QTimeEdit>(page, "m_teEnd")->setTime(QTime(2, 0, 0));
        page.onApply();
        // Writing back the page's old copy would have turned this to 0.
        QCOMPARE(storedPlan(0).Enable, 1);
        QCOMPARE(storedPlan(5).Wnd, 5);
    }

    void hiddenCopyButtonsWorkThroughTheirSlots()
    {
        CRecordSettings page;
        page.show();
        for (const char* name : {"Copy Plan", "Paste Plan", "Copy To Others"}) {
            bool found = false;
            for (QToolButton* b : page.findChildren<QToolButton*>()) {
                if (b->text() == QLatin1String(name)) {
                    found = true;
                    // isHidden() is true only for a widget that is itself hidden, so it tells a
                    // button hidden on purpose from one whose parent is merely not shown.
                    QVERIFY(b->isHidden());
                }
            }
            // Without this, a button that is gone would pass, as the loop would find nothing to
            // check.
            QVERIFY2(found, name);
        }
        page.onPaste();
        QCOMPARE(pagetest::toasts().last(), QStringLiteral("Please select a plan to copy first!"));
        child<QComboBox>(page, "comboBoxWindow")->setCurrentIndex(8); // window 7, nothing stored
        child<QTimeEdit>(page, "m_teStart")->setTime(QTime(2, 0, 0));
        child<QTimeEdit>(page, "m_teEnd")->setTime(QTime(3, 0, 0));
        child<QCheckBox>(page, "m_ckbEnable")->setChecked(true);
        // Applied first, so window 7 has a plan of its own before it is copied.
        page.onApply();
        page.onCopy();
        child<QComboBox>(page, "comboBoxWindow")->setCurrentIndex(10); // window 9
        // The earlier toasts are cleared, so the silence of a successful paste can be checked.
        pagetest::toasts().clear();
        page.onPaste();
        QVERIFY(pagetest::toasts().all().isEmpty());
        QCOMPARE(child<QTimeEdit>(page, "m_teStart")->time(), QTime(2, 0, 0));
        // Pasting fills only the form; it takes Apply to store the plan for window 9.
        page.onApply();
        // 02:00 is 7200 and 03:00 is 10800 seconds, the values copied from window 7.
        QCOMPARE(storedPlan(9).Begin, 7200);
        QCOMPARE(storedPlan(9).End, 10800);
    }
};

PAGE_TEST(TestRecordSettingsWorld);

// Apply on page 8 while live windows record from the world. A class of its own: it starts from
// a user without record plans.
class TestRecordSettingsApply : public QObject
{
    Q_OBJECT

private slots:
    void init() { pagetest::reset(); }

    // Apply stores what the user changed on the page and nothing else. Opened at "All" with "Enable
    // Record" unticked (window 1 has no plan) while windows 3 and 4 record by their buttons, a change
    // of the days alone keeps them recording. Where what the user changed would stop recordings that
    // run, Apply asks first, naming their windows: "No" stores nothing, the settings changed beside
    // it included; "Yes" stores it and they stop.
    void applyStoresWhatTheUserChangedAndAsksBeforeItStopsRecordings()
    {
        CGlobalLogic* logic = CGlobalLogic::instance();
        ScriptedVolumes volumes;
        QTemporaryDir disk;
        QVERIFY(disk.isValid());
        Pelko_RecordSettings settings;
        std::memset(&settings, 0, sizeof settings);
        settings.LeaveSpace = 1;
        settings.PackageTime = 30;
        settings.DiskCount = 1;
        // One byte less than the field is copied, and the memset above leaves that last byte 0, so
        // even a cut path stays terminated.
        std::strncpy(settings.Disks[0], (disk.path() + QLatin1Char('/')).toLocal8Bit().constData(),
                     sizeof settings.Disks[0] - 1);
        QCOMPARE(logic->setRecordSettings(&settings), 1);
        const long lobby = pagetest::device(QStringLiteral("Lobby"));
        QVERIFY(lobby > 0);
        // Counted from 0 here; the page and its messages call them windows 3 and 4.
        const QList<int> windows{2, 3};
        // True only while every one of the windows records. It serves both as the condition to
        // wait for and as the check that nothing was interrupted.
        const auto recording = [&] {
            for (int w : windows) {
                if (logic->isRecording(w) != 1)
                    return false;
            }
            return true;
        };
        for (int w : windows) {
            // Success is 0 for this call but 1 for the two that follow. Each window needs a handle
            // value of its own.
            QCOMPARE(logic->createPlayWindow(w, PELKO_HWND(0x20000 + w), 0), 0);
            QCOMPARE(logic->startPreview(lobby, w, w, 0), 1);
            // Recording starts only once the window plays, so the preview is waited for first.
            QVERIFY(pagetest::waitUntil([&] { return logic->isWindowPlaying(w) == 1; }, 20000));
            QCOMPARE(logic->startRecord(w), 1);
        }
        QVERIFY(pagetest::waitUntil(recording, 20000));
        const QVariant packageTime = userKey("Record/PackageTime");
        // Asked when no question is expected: "No", and it is told below.
        QString asked;
        // Answering "No" keeps an unexpected question from blocking the test, and the captured
        // text makes it fail afterwards. The hook writes into asked, which therefore has to
        // outlive it.
        const auto expectNoQuestion = [&asked] {
            asked.clear();
            pagetest::answerNextBox(QStringLiteral("No"), &asked);
        };

        CRecordSettings page;
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        auto* everyDay = child<QCheckBox>(page, "m_ckbEveryDay");
        auto* enable = child<QCheckBox>(page, "m_ckbEnable");
        // The button is found by its text, so that a real click can be sent and not just the slot
        // called.
        QToolButton* apply = nullptr;
        for (QToolButton* b : page.findChildren<QToolButton*>()) {
            if (b->text() == QLatin1String("Apply"))
                apply = b;
        }
        QVERIFY(apply);
        QCOMPARE(child<QComboBox>(page, "comboBoxWindow")->currentIndex(), 0);
        QVERIFY(!enable->isChecked());
        QVERIFY(everyDay->isChecked());

        // Nothing changed: Apply stores nothing.
        expectNoQuestion();
        QTest::mouseClick(apply, Qt::LeftButton);
        QCOMPARE(pagetest::toasts().last(), QStringLiteral("Success!"));
        QVERIFY2(asked.isEmpty(), qPrintable(asked));
        for (int w : windows)
            QCOMPARE(storedPlan(w).Enable, 1);
        // No plan is made for a window the user did not set.
        RecordPlanEntry none;
        // -1 means that no plan is stored: the Apply at "All" has not spread one to window 10.
        QCOMPARE(Pelko_Client_GetRecordPlan(10, &none), -1);
        // The days alone: every window gets them, and windows 3 and 4 keep recording.
        QTest::mouseClick(everyDay, Qt::LeftButton);
        QVERIFY(!everyDay->isChecked());
        QTest::mouseClick(apply, Qt::LeftButton);
        QCOMPARE(pagetest::toasts().last(), QStringLiteral("Success!"));
        QVERIFY2(asked.isEmpty(), qPrintable(asked));
        // No box used up the prepared "No", so the hook is still in place and would answer a later
        // question.
        CMessageBox::setAnswerHook(nullptr);
        // The first window, the two that record and the last one.
        for (int w : {0, 2, 3, 63}) {
            QCOMPARE(storedPlan(w).bDaysWeek, 0);
            QCOMPARE(storedPlan(w).bSun, 1);
            // Enable stays as it was for each window: 1 for windows 2 and 3, and 0 for 0 and 63,
            // although all four received the days.
            QCOMPARE(storedPlan(w).Enable, int(windows.contains(w)));
        }
        QVERIFY(recording());

        // Enable unticked where it showed ticked, with the package time typed beside it: asked
        // first, naming the windows that record. "No" stores nothing.
        QCOMPARE(Pelko_Client_SwitchRecordPlan(0, 1), 1);
        page.hide();
        // Hiding and showing makes the page read the stored plans again; from here "ticked" is its
        // starting point.
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QVERIFY(enable->isChecked());
        QTest::mouseClick(enable, Qt::LeftButton);
        QVERIFY(!enable->isChecked());
        auto* packageBox = child<QSpinBox>(page, "m_sbPackageTime");
        // Picks a number that differs from the one shown, so the field counts as changed by the
        // user.
        const int typed = packageBox->value() == 40 ? 50 : 40;
        packageBox->setFocus();
        packageBox->selectAll();
        QTest::keyClicks(packageBox, QString::number(typed));
        // Makes sure that the keys produced the number before Apply depends on it.
        QCOMPARE(packageBox->value(), typed);
        QString question;
        pagetest::answerNextBox(QStringLiteral("No"), &question);
        pagetest::toasts().clear();
        QTest::mouseClick(apply, Qt::LeftButton);
        QCOMPARE(question,
                 QStringLiteral("This stops the recordings of windows 3, 4. Do you want to apply it?"));
        // Declining is silent: neither success nor failure is announced.
        QVERIFY(pagetest::toasts().all().isEmpty());
        for (int w : {0, 2, 3})
            QCOMPARE(storedPlan(w).Enable, 1);
        // The package time was typed beside the refused change, so it must not slip through on its
        // own.
        QCOMPARE(userKey("Record/PackageTime"), packageTime);
        QVERIFY(recording());

        // "Yes": stored, and the recordings stop.
        question.clear();
        pagetest::answerNextBox(QStringLiteral("Yes"), &question);
        // The form still holds the declined changes, so a second click is enough to apply them.
        QTest::mouseClick(apply, Qt::LeftButton);
        QVERIFY(!question.isEmpty());
        QCOMPARE(pagetest::toasts().last(), QStringLiteral("Success!"));
        for (int w : {0, 2, 3, 63})
            QCOMPARE(storedPlan(w).Enable, 0);
        QCOMPARE(userKey("Record/PackageTime").toInt(), typed);
        // Stopping takes effect after Apply has returned, so both windows are polled until they
        // report 0.
        QVERIFY(pagetest::waitUntil([&] { return logic->isRecording(2) == 0 && logic->isRecording(3) == 0; },
                                    20000));
        // The previews outlive the recordings and are stopped here, window by window.
        for (int w : windows)
            logic->stopPreviewByWnd(w);
    }
};

PAGE_TEST(TestRecordSettingsApply);

// Page 8 on a user's folder that turned read-only (a read-only bind mount over it) while the program
// runs: Apply neither says the plans and settings were saved nor keeps them, and the user is told
// why, naming what was lost. A class of its own: the notice tells a store's fault once a session.
class TestRecordSettingsNotKept : public QObject
{
    Q_OBJECT

private slots:
    void init() { pagetest::reset(); }

    void applyOnAReadOnlyFolderSaysItWasNotSaved()
    {
        ScriptedVolumes volumes;
        const QString disk = volumes.addWritable("rec", 100 * kGiB, 50 * kGiB);
        // Taken while the folder still works, as the value that must be found again at the end.
        const QVariant packageTime = userKey("Record/PackageTime");
        CRecordSettings page;
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        // Set up only after the page has opened, so loading is not disturbed and only the saving
        // meets the fault. The object stays in scope for all checks below.
        FaultyFolder folder(loggedInUserFolder(), FaultyFolder::Kind::ReadOnly);
        // Confirms that the folder really refuses writes; without it, a fault that did not take
        // hold would look like an error of the page.
        QVERIFY(folder.failing());
        child<QTimeEdit>(page, "m_teStart")->setTime(QTime(1, 0, 0));
        child<QTimeEdit>(page, "m_teEnd")->setTime(QTime(2, 0, 0));
        child<QCheckBox>(page, "m_ckbEnable")->setChecked(true);
        // Chosen to differ from the stored number, so an unchanged setting at the end cannot be a
        // coincidence.
        child<QSpinBox>(page, "m_sbPackageTime")->setValue(packageTime.toInt() == 40 ? 50 : 40);
        page.diskBoxes().value(disk)->setChecked(true);
        QToolButton* apply = nullptr;
        for (QToolButton* b : page.findChildren<QToolButton*>()) {
            if (b->text() == QLatin1String("Apply"))
                apply = b;
        }
        QVERIFY(apply);
        QTest::mouseClick(apply, Qt::LeftButton);
        // Searched in the whole list, because the notice about the lost changes is a toast as well
        // and may come last.
        QVERIFY(pagetest::toasts().contains(QStringLiteral("Save Failed!")));
        QVERIFY(!pagetest::toasts().contains(QStringLiteral("Success!")));
        const QString notice = QStringLiteral("Not saved because %1: ").arg(folder.expectedReason());
        // Both losses must stand in one and the same toast, and it may appear some time after
        // Apply, so the list is searched repeatedly.
        QVERIFY(pagetest::waitUntil([&] {
            for (const QString& text : pagetest::toasts().all()) {
                if (text.startsWith(notice) &&
                    text.contains(QStringLiteral("changes to the user's settings")) &&
                    text.contains(QStringLiteral("changes to the list of recordings")))
                    return true;
            }
            return false;
        }));
        QCOMPARE(userKey("Record/PackageTime"), packageTime);
        // The count of stored plans is 0, so none of the windows' plans went into the table.
        QCOMPARE(planSummary().value(0), 0);
    }
};

PAGE_TEST(TestRecordSettingsNotKept);
#include "test_record_settings_world.moc"
