// The alarm sound prompt page on the administrator's own config.ini: the defaults of a first start,
// Apply writing the eight keys, values read back by the next instance, Listen, Default and the
// file choosers.
#include "gui/alarms/CAlarmPromptConfig.h"
#include "tests/gui/alarms/AlarmsTest.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QToolButton>

using namespace alarmstest;

namespace {

using Row = CAlarmPromptConfig::Row;

// The array is sized by RowCount, so a surplus key does not compile, while a row added without a
// key here leaves a null entry at the end. These six keys and the two written out in the tests,
// isLoop and AlarmLinkVideoType, make up the eight.
const char* const kPathKeys[CAlarmPromptConfig::RowCount] = {
    "AlarmSoundPath/CameraMaskingPath", "AlarmSoundPath/MotionDetectPath", "AlarmSoundPath/VideoLossPath",
    "AlarmSoundPath/DiskFullPath",      "AlarmSoundPath/DiskErrorPath",    "AlarmSoundPath/ExternalPath"};

// Removing the group name deletes every key below it, so the next page built finds no stored value
// at all.
void forgetPromptSettings()
{
    QSettings settings(userConfigPath(), QSettings::IniFormat);
    settings.remove(QStringLiteral("AlarmSoundPath"));
}

} // namespace

class TestAlarmPrompt : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function. The group has to be gone before a test builds
    // its page, otherwise values applied by an earlier test would show up as defaults.
    void init()
    {
        pagetest::reset();
        forgetPromptSettings();
    }
    // Runs once after the last test, so no sound paths stay behind in the configuration.
    void cleanupTestCase() { forgetPromptSettings(); }

    void aFirstStartShowsTheDefaultsAndApplyWritesThemAll()
    {
        CAlarmPromptConfig page;
        QCOMPARE(page.linkVideoTypeBox()->currentText(), QStringLiteral("Main Stream"));
        QCOMPARE(page.linkVideoTypeBox()->count(), 2);
        QCOMPARE(page.linkVideoTypeBox()->itemText(1), QStringLiteral("Sub Stream"));
        QVERIFY(!page.loopPlayBox()->isChecked());
        QVERIFY(!page.openVideoBox()->isChecked());
        for (int r = 0; r < CAlarmPromptConfig::RowCount; ++r) {
            QCOMPARE(page.pathBox(Row(r))->text(), QString());
            QCOMPARE(page.browseButton(Row(r))->text(), QStringLiteral("Browse"));
            QCOMPARE(page.listenButton(Row(r))->text(), QStringLiteral("Listen"));
        }
        QCOMPARE(page.applyButton()->objectName(), QStringLiteral("CommonToolButton"));
        QCOMPARE(page.defaultButton()->objectName(), QStringLiteral("CommonToolButton"));
        QTest::mouseClick(page.applyButton(), Qt::LeftButton);
        QSettings file(userConfigPath(), QSettings::IniFormat);
        file.beginGroup(QStringLiteral("AlarmSoundPath"));
        // Six paths plus AlarmLinkVideoType and isLoop. childKeys() lists the keys of the open
        // group only, so a ninth key, for example one for the open video box, would fail here.
        QCOMPARE(file.childKeys().size(), 8);
        QCOMPARE(file.value(QStringLiteral("AlarmLinkVideoType")).toString(), QStringLiteral("0"));
        QCOMPARE(file.value(QStringLiteral("isLoop")).toString(), QStringLiteral("0"));
        // The names in kPathKeys already carry the group. With the group still open they would be
        // looked up as AlarmSoundPath/AlarmSoundPath/... and not be found.
        file.endGroup();
        for (const char* key : kPathKeys) {
            // value() also gives an empty string for an absent key, so only contains() proves that
            // Apply wrote the empty path.
            QVERIFY2(file.contains(QLatin1String(key)), key);
            QCOMPARE(file.value(QLatin1String(key)).toString(), QString());
        }
    }

    // The inner scope destroys the first page before the second is built, so what the second one
    // shows has to come from the stored settings.
    void appliedValuesAreShownByTheNextInstance()
    {
        {
            CAlarmPromptConfig page;
            page.loopPlayBox()->setChecked(true);
            page.linkVideoTypeBox()->setCurrentIndex(1);
            page.openVideoBox()->setChecked(true); // neither stored nor read
            page.pathBox(CAlarmPromptConfig::DiskFullRow)->setText(QStringLiteral("/srv/sounds/full.wav"));
            page.onApply();
        }
        QSettings file(userConfigPath(), QSettings::IniFormat);
        QCOMPARE(file.value(QStringLiteral("AlarmSoundPath/isLoop")).toString(), QStringLiteral("1"));
        QCOMPARE(file.value(QStringLiteral("AlarmSoundPath/AlarmLinkVideoType")).toString(),
                 QStringLiteral("1"));
        QCOMPARE(file.value(QStringLiteral("AlarmSoundPath/DiskFullPath")).toString(),
                 QStringLiteral("/srv/sounds/full.wav"));
        CAlarmPromptConfig again;
        QVERIFY(again.loopPlayBox()->isChecked());
        // The box was checked before Apply, yet the new page starts with it unchecked.
        QVERIFY(!again.openVideoBox()->isChecked());
        QCOMPARE(again.linkVideoTypeBox()->currentIndex(), 1);
        QCOMPARE(again.pathBox(CAlarmPromptConfig::DiskFullRow)->text(),
                 QStringLiteral("/srv/sounds/full.wav"));
        // A row that was not edited stays empty, which shows that the disk full path did not land
        // under another row's key.
        QCOMPARE(again.pathBox(CAlarmPromptConfig::ExternalRow)->text(), QString());
    }

    void listenPlaysAPathAndNothingForAnEmptyOne()
    {
        RecordingPlayer player;
        CAlarmPromptConfig page;
        QTest::mouseClick(page.listenButton(CAlarmPromptConfig::VideoLossRow), Qt::LeftButton);
        // The path box is still empty after init(), so the click on Listen must not reach the
        // player.
        QCOMPARE(player.played(), QStringList());
        page.pathBox(CAlarmPromptConfig::VideoLossRow)->setText(QStringLiteral("/srv/sounds/lost.wav"));
        QTest::mouseClick(page.listenButton(CAlarmPromptConfig::VideoLossRow), Qt::LeftButton);
        QCOMPARE(player.played(), QStringList{QStringLiteral("/srv/sounds/lost.wav")});
        // "Default" changes nothing.
        page.loopPlayBox()->setChecked(true);
        QTest::mouseClick(page.defaultButton(), Qt::LeftButton);
        QVERIFY(page.loopPlayBox()->isChecked());
        QCOMPARE(page.pathBox(CAlarmPromptConfig::VideoLossRow)->text(),
                 QStringLiteral("/srv/sounds/lost.wav"));
        // The recorder keeps its list for the whole test, so one entry means that Default started
        // no sound either.
        QCOMPARE(player.played().size(), 1);
        // init() removed the group and this test does not press Apply, so a stored isLoop could
        // only come from toggling the box or from Default.
        QVERIFY(!QSettings(userConfigPath(), QSettings::IniFormat)
                     .contains(QStringLiteral("AlarmSoundPath/isLoop")));
    }

    void eachBrowseButtonAsksForItsFile()
    {
        ChooserRecorder chooser;
        CAlarmPromptConfig page;
        const char* const words[] = {"Camera Masking File", "Motion Detect File", "Video Loss File",
                                     "Disk Full File",      "Disk Error File",    "External File"};
        for (int r = 0; r < CAlarmPromptConfig::RowCount; ++r) {
            // The answer is set before the click because the page asks for the file during it.
            // Each row gets its own name, row 0 "/srv/sounds/0.wav" and so on, so a button wired
            // to the wrong row is noticed.
            chooser.answer = QStringLiteral("/srv/sounds/%1.wav").arg(r);
            QTest::mouseClick(page.browseButton(Row(r)), Qt::LeftButton);
            QCOMPARE(page.pathBox(Row(r))->text(), chooser.answer);
            QCOMPARE(chooser.asked.last().kind, kit::ChooserRequest::OpenFile);
            QCOMPARE(chooser.asked.last().caption, QStringLiteral("Open File"));
            QCOMPARE(chooser.asked.last().directory, QString());
            // Caption and pattern are joined without a space, as in "Camera Masking File(*.wav)"
            // for row 0.
            QCOMPARE(chooser.asked.last().filter, QLatin1String(words[r]) + QStringLiteral("(*.wav)"));
        }
        // A cancelled chooser keeps the path; nothing is stored before Apply.
        chooser.answer.clear();
        // The recorder's empty answer stands for a cancelled dialog. The row still holds the path
        // that the loop gave it as row 1.
        QTest::mouseClick(page.browseButton(CAlarmPromptConfig::MotionDetectRow), Qt::LeftButton);
        QCOMPARE(page.pathBox(CAlarmPromptConfig::MotionDetectRow)->text(),
                 QStringLiteral("/srv/sounds/1.wav"));
        // Six requests from the loop and the cancelled one, which is recorded as well.
        QCOMPARE(chooser.asked.size(), 7);
        QVERIFY(!QSettings(userConfigPath(), QSettings::IniFormat)
                     .contains(QStringLiteral("AlarmSoundPath/MotionDetectPath")));
    }
};

PAGE_TEST(TestAlarmPrompt);
#include "test_alarm_prompt.moc"
