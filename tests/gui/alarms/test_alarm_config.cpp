// The global alarm settings tab: its form, loading on every show, Apply writing all ten keys and
// saying whether they reached the file, the fixed sound files and Play, the unconnected choosers.
#include "gui/alarms/CAlarmConfigWidget.h"
#include "gui/alarms/CAlarmGlobalConfigWidget.h"
#include "gui/app/ClientSettings.h"
#include "gui/app/GlobalData.h"
#include "gui/widgets/CMessageBox.h"
#include "tests/gui/alarms/AlarmsTest.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QTest>
#include <QToolButton>
#include <unistd.h>

using namespace alarmstest;

namespace {

using Row = CAlarmGlobalConfigWidget::Row;

// Four show switches, four sound switches, the record switch and the pre-record time. The test
// sorts the file's keys before comparing, so this list must stay in sorted order; a new key
// belongs at its sorted place, not at the end.
const QStringList kAlarmGlobalKeys = {"AlarmRecord",   "BlindDetect", "IOAlarm",      "MotionDetect",
                                      "PreRecordTime", "SoundBD",     "SoundIOAlarm", "SoundMD",
                                      "SoundVL",       "VideoLoss"};

// The application config.ini without any "AlarmGlobal" key, and the store reading it afresh.
void freshAlarmSettings()
{
    {
        // The inner block matters: QSettings writes its changes out when it is destroyed, and only
        // then may the store be told to forget what it has read. The other way round, the store
        // could load the old keys again.
        QSettings settings(clientSettingsPath(), QSettings::IniFormat);
        settings.remove(QStringLiteral("AlarmGlobal"));
    }
    forgetClientSettings();
}

} // namespace

// The sound folder and the settings file outlive each test, so they are put back around every one.
// The folder's name is kept in m_soundDir, both for restoring it and for building the expected
// paths.
class TestAlarmConfig : public QObject
{
    Q_OBJECT

    QString m_soundDir;

private slots:
    void initTestCase() { m_soundDir = useSoundDir(); }
    void init()
    {
        pagetest::reset();
        freshAlarmSettings();
    }
    // One test points the global sound folder at a path that does not exist. Qt Test runs
    // cleanup() after a failed test too, so the next test gets the real folder either way.
    void cleanup() { CGlobalData::instance()->setSoundDir(m_soundDir); }
    // Removes the keys the last test left behind, so that they do not stay in the application's
    // config.ini after this class.
    void cleanupTestCase() { freshAlarmSettings(); }

    void theForm()
    {
        CAlarmGlobalConfigWidget tab;
        // Ties each row to its widgets' object names and visible text, so a row wired to another
        // row's box shows up here. The object names follow no common pattern, which is why they
        // are spelled out.
        const struct
        {
            Row row;
            const char* show;
            const char* text;
            const char* sound;
            const char* file;
        } rows[] = {{CAlarmGlobalConfigWidget::MotionRow, "checkBoxEnableMotionDetect", "Motion Detect",
                     "checkBoxEnableMDSound", "lineEditSoundFileMD"},
                    {CAlarmGlobalConfigWidget::BlindRow, "checkBoxBlindDetect", "Camera Masking",
                     "checkBoxBDSound", "lineEditSoundFileBD"},
                    {CAlarmGlobalConfigWidget::VideoLossRow, "checkBoxEnableVideoLoss", "Video Loss",
                     "checkBoxEnableVLSound", "lineEditSoundFileVL"},
                    {CAlarmGlobalConfigWidget::IOAlarmRow, "checkBoxEnableIOAlarm", "IO Alarm",
                     "checkBoxEnableIOASound", "lineEditSoundFileIOA"}};
        for (const auto& r : rows) {
            QCOMPARE(tab.showBox(r.row)->objectName(), QLatin1String(r.show));
            QCOMPARE(tab.showBox(r.row)->text(), QLatin1String(r.text));
            QCOMPARE(tab.soundBox(r.row)->objectName(), QLatin1String(r.sound));
            QCOMPARE(tab.soundBox(r.row)->text(), QStringLiteral("Sound"));
            QCOMPARE(tab.soundFileBox(r.row)->objectName(), QLatin1String(r.file));
            // The path cannot be typed by the user; it changes only through code, such as loading
            // on show or a browse slot.
            QVERIFY(!tab.soundFileBox(r.row)->isEnabled());
            QCOMPARE(tab.playButton(r.row)->objectName(), QStringLiteral("SoundToolButton"));
            QCOMPARE(tab.playButton(r.row)->text(), QStringLiteral("Play"));
        }
        QCOMPARE(tab.applyButton()->objectName(), QStringLiteral("CommonToolButton"));
        QCOMPARE(tab.applyButton()->text(), QStringLiteral("Apply"));
        // The tab has to be shown before the next check: children of a tab that is not shown are
        // never visible, so the check would pass without proving anything.
        tab.show();
        for (QWidget* hidden : std::initializer_list<QWidget*>{tab.recordBox(), tab.preRecordLabel(),
                                                               tab.preRecordBox(), tab.secondsLabel()})
            QVERIFY2(!hidden->isVisible(), qPrintable(hidden->objectName()));
        QCOMPARE(tab.recordBox()->text(), QStringLiteral("Alarm occurs, start the video record"));
        QVERIFY(!tab.preRecordBox()->isEnabled());
        // The pre-record box follows the record switch in both directions, even though neither is
        // visible to the user.
        tab.recordBox()->setChecked(true);
        QVERIFY(tab.preRecordBox()->isEnabled());
        tab.recordBox()->setChecked(false);
        QVERIFY(!tab.preRecordBox()->isEnabled());
        const auto* validator = qobject_cast<const QIntValidator*>(tab.preRecordBox()->validator());
        QVERIFY(validator);
        // A QIntValidator restricts what is typed, not what setText() puts in the box. A stored
        // time outside 0 to 10 therefore has to be brought within bounds when it is loaded.
        QCOMPARE(validator->bottom(), 0);
        QCOMPARE(validator->top(), 10);
        QCOMPARE(tab.preRecordBox()->maximumWidth(), 40);
    }

    void applyOnAFreshFileWritesTheTenKeys()
    {
        CAlarmConfigWidget page;
        page.show();
        CAlarmGlobalConfigWidget* tab = page.globalConfig();
        // The cast from a counter works because the rows are numbered from 0 without gaps up to
        // RowCount.
        for (int r = 0; r < CAlarmGlobalConfigWidget::RowCount; ++r) {
            QVERIFY(!tab->showBox(Row(r))->isChecked());
            QVERIFY(!tab->soundBox(Row(r))->isChecked());
        }
        QCOMPARE(tab->preRecordBox()->text(), QStringLiteral("0"));
        QTest::mouseClick(tab->applyButton(), Qt::LeftButton);
        // The whole list is compared, without waiting: Apply must report exactly once, and before
        // the click returns.
        QCOMPARE(pagetest::toasts().all(), QStringList{QStringLiteral("Success!")});
        QSettings file(clientSettingsPath(), QSettings::IniFormat);
        file.beginGroup(QStringLiteral("AlarmGlobal"));
        QStringList keys = file.childKeys();
        keys.sort();
        QCOMPARE(keys, kAlarmGlobalKeys);
        // Apply writes values that were never changed as well. On a fresh file the nine switches
        // are stored as "false" and the time as "0", so afterwards no key is missing.
        for (const QString& key : kAlarmGlobalKeys)
            QCOMPARE(file.value(key).toString(),
                     key == "PreRecordTime" ? QStringLiteral("0") : QStringLiteral("false"));
    }

    // The switches are read back as applied; the hidden pre-record time, written back as it is
    // shown, is shown within its bounds: a stored time outside 0 to 10 is never written again.
    void appliedSwitchesAreReadBackAndStoredValuesKeptWithinBounds()
    {
        {
            QSettings file(clientSettingsPath(), QSettings::IniFormat);
            file.setValue(QStringLiteral("AlarmGlobal/PreRecordTime"), 25); // outside 0..10
            file.setValue(QStringLiteral("AlarmGlobal/AlarmRecord"), true);
        }
        // The store may still hold values read earlier; without this call the tab could load those
        // instead of the 25 just written.
        forgetClientSettings();
        {
            CAlarmGlobalConfigWidget tab;
            tab.show();
            // The stored 25 is shown as 10, the upper bound. Apply writes what the box shows, so
            // the file holds 10 from then on, which the check on the file further down confirms.
            QCOMPARE(tab.preRecordBox()->text(), QStringLiteral("10"));
            QVERIFY(tab.recordBox()->isChecked());
            tab.showBox(CAlarmGlobalConfigWidget::VideoLossRow)->setChecked(true);
            tab.soundBox(CAlarmGlobalConfigWidget::IOAlarmRow)->setChecked(true);
            tab.onApply();
        }
        // These getters are read before the store forgets anything, so they show that Apply
        // changes the running program's settings. The second tab, built after the forget, shows
        // that the same values reached the file.
        QVERIFY(getVideoLoss());
        QVERIFY(getSoundIOAlarm());
        QVERIFY(!getMotionDetect());
        forgetClientSettings();
        CAlarmGlobalConfigWidget again;
        again.show();
        QVERIFY(again.showBox(CAlarmGlobalConfigWidget::VideoLossRow)->isChecked());
        QVERIFY(again.soundBox(CAlarmGlobalConfigWidget::IOAlarmRow)->isChecked());
        QVERIFY(!again.showBox(CAlarmGlobalConfigWidget::IOAlarmRow)->isChecked());
        QCOMPARE(again.preRecordBox()->text(), QStringLiteral("10"));
        QCOMPARE(
            QSettings(clientSettingsPath(), QSettings::IniFormat).value("AlarmGlobal/PreRecordTime").toInt(),
            10);
        // Unapplied edits are gone after the next show.
        again.showBox(CAlarmGlobalConfigWidget::MotionRow)->setChecked(true);
        // Loading hangs on the show event, and calling show() on a widget that is already visible
        // sends none. Hiding it first is what makes the next show load again.
        again.hide();
        again.show();
        QVERIFY(!again.showBox(CAlarmGlobalConfigWidget::MotionRow)->isChecked());
    }

    void aSettingsFileThatCannotBeWrittenGetsNoSuccess_data()
    {
        // The column name must match the variable name in QFETCH, which looks the value up by it.
        QTest::addColumn<bool>("folderInItsPlace");
        QTest::newRow("a folder where config.ini belongs") << true;
        // The owner's missing write right binds every user but root.
        if (geteuid() != 0)
            QTest::newRow("read-only config.ini") << false;
    }

    void aSettingsFileThatCannotBeWrittenGetsNoSuccess()
    {
        QFETCH(bool, folderInItsPlace);
        const QString path = clientSettingsPath();
        const QString kept = path + QStringLiteral(".kept");
        // QFile::copy() never overwrites, so this fails if config.ini is missing or if an earlier
        // copy is still there. The test has to put everything back for the next run to start.
        QVERIFY(QFile::copy(path, kept));
        const QFileDevice::Permissions permissions = QFile::permissions(path);
        const QString appDir = QFileInfo(path).absolutePath();
        const QFileDevice::Permissions dirPermissions = QFile::permissions(appDir);
        if (folderInItsPlace) {
            QVERIFY(QFile::remove(path));
            QVERIFY(QDir().mkdir(path));
        } else {
            QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner));
            // Write access to the folder is taken away as well, because a read-only file could
            // still be replaced by a new one in a writable folder. The execute right stays, since
            // without it the file could not even be opened for reading.
            QVERIFY(QFile::setPermissions(appDir, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        }
        CAlarmGlobalConfigWidget tab;
        tab.show();
        tab.showBox(CAlarmGlobalConfigWidget::MotionRow)->setChecked(true);
        tab.onApply();
        // The message is only stored here and judged after the files are restored. A failing
        // QVERIFY returns from the function at once and would leave the folder or the permissions
        // changed for every later test.
        const QString toast = pagetest::toasts().last();
        if (folderInItsPlace) {
            QVERIFY(QDir().rmdir(path));
        } else {
            // The folder's rights have to come back before the remove and the rename below, since
            // both change entries of that folder.
            QFile::setPermissions(appDir, dirPermissions);
            QFile::setPermissions(path, permissions);
            QVERIFY(QFile::remove(path));
        }
        QVERIFY(QFile::rename(kept, path));
        QVERIFY(!toast.isEmpty());
        QVERIFY2(toast != QStringLiteral("Success!"), qPrintable(toast));
        // The switch holds for this run all the same.
        QVERIFY(getMotionDetect());
    }

    void playHandsTheFixedFileToTheSoundPlayer()
    {
        RecordingPlayer player;
        CAlarmGlobalConfigWidget tab;
        tab.show();
        const struct
        {
            Row row;
            const char* file;
        } rows[] = {{CAlarmGlobalConfigWidget::MotionRow, "motion.wav"},
                    {CAlarmGlobalConfigWidget::BlindRow, "cover.wav"},
                    {CAlarmGlobalConfigWidget::VideoLossRow, "lost.wav"},
                    {CAlarmGlobalConfigWidget::IOAlarmRow, "outAlarm.wav"}};
        QStringList expected;
        for (const auto& r : rows) {
            // The file names are fixed for each row and appended directly to the folder, which
            // therefore has to end with a separator.
            QCOMPARE(tab.soundFileBox(r.row)->text(), m_soundDir + QLatin1String(r.file));
            QTest::mouseClick(tab.playButton(r.row), Qt::LeftButton);
            expected << m_soundDir + QLatin1String(r.file);
        }
        // One comparison covers all four buttons: each must play its own row's file, exactly once
        // and in the order clicked.
        QCOMPARE(player.played(), expected);
        // Whatever the boxes hold, the next show puts the fixed files back.
        for (const auto& r : rows)
            tab.soundFileBox(r.row)->setText(QStringLiteral("/elsewhere.wav"));
        tab.hide();
        tab.show();
        for (const auto& r : rows)
            QCOMPARE(tab.soundFileBox(r.row)->text(), m_soundDir + QLatin1String(r.file));
    }

    void playWithTheFileMissingSaysNothing()
    {
        RecordingPlayer player;
        int boxes = 0;
        // Rejecting a box that does appear keeps a modal one from blocking the test, and the
        // counter then makes the final check fail.
        pagetest::onNextBox([&boxes](CMessageBox* box) {
            ++boxes;
            box->reject();
        });
        const QString missing = QDir::tempPath() + QStringLiteral("/pelko-no-sounds-here/");
        QVERIFY(!QFileInfo::exists(missing));
        // The folder must be changed before the tab is shown, because showing it is what fills in
        // the paths.
        CGlobalData::instance()->setSoundDir(missing);
        CAlarmGlobalConfigWidget tab;
        tab.show();
        tab.onPlaySoundMD();
        // The path goes to the player although nothing exists there: the tab does not check for
        // the file, and it reports nothing itself.
        QCOMPARE(player.played(), QStringList{missing + QStringLiteral("motion.wav")});
        QCOMPARE(pagetest::toasts().all(), QStringList());
        QCOMPARE(boxes, 0);
    }

    void theBrowseSlotsAnswerTheChooser()
    {
        ChooserRecorder chooser;
        chooser.answer = QStringLiteral("/srv/sounds/bell.wav");
        CAlarmGlobalConfigWidget tab;
        tab.show();
        // The slot puts the chosen path into its own row's box without asking whether the file
        // exists.
        tab.onBrowseSoundVL();
        QCOMPARE(tab.soundFileBox(CAlarmGlobalConfigWidget::VideoLossRow)->text(), chooser.answer);
        // An empty answer stands for cancel. The box must then keep the fixed file it was given on
        // show and not be cleared.
        chooser.answer.clear();
        tab.onBrowseSoundIOAlarm();
        QCOMPARE(tab.soundFileBox(CAlarmGlobalConfigWidget::IOAlarmRow)->text(), m_soundDir + "outAlarm.wav");
        // The cancelled chooser counts as well, so two requests are kept; the details are checked
        // on the first, whose empty directory means the tab suggests no starting folder.
        QCOMPARE(chooser.asked.size(), 2);
        QCOMPARE(chooser.asked.at(0).kind, kit::ChooserRequest::OpenFile);
        QCOMPARE(chooser.asked.at(0).caption, QStringLiteral("Select Sound File"));
        QCOMPARE(chooser.asked.at(0).directory, QString());
        QCOMPARE(chooser.asked.at(0).filter, QStringLiteral("Sound File(*.wav)"));
    }
};

PAGE_TEST(TestAlarmConfig);
#include "test_alarm_config.moc"
