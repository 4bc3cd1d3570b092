// The client settings form without Apply: its controls, the page and its one tab from the page
// factory, the language list, loading from the stores on every show with the check-box coupling,
// the folder choosers, Default.
#include "gui/alarms/CAlarmInfoWidget.h"
#include "gui/app/AppDirectory.h"
#include "gui/app/AutoCapture.h"
#include "gui/app/ClientSettings.h"
#include "gui/app/FuncWidgetManager.h"
#include "gui/app/GlobalLogic.h"
#include "gui/app/LogonAutostart.h"
#include "gui/app/SqlLogManager.h"
#include "gui/users/CSysBaseConfig.h"
#include "gui/users/CSystemConfigWidget.h"
#include "gui/users/UserPages.h"
#include "gui/widgets/Choosers.h"
#include "tests/gui/users/SettingsTest.h"

#include <QCheckBox>
#include <QComboBox>
#include <QIntValidator>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

using namespace settingstest;

namespace {

// Reads the items in index order, so comparing the result with a list checks the order of the
// entries as well as their texts.
QStringList itemTexts(const QComboBox* box)
{
    QStringList texts;
    for (int i = 0; i < box->count(); ++i)
        texts << box->itemText(i);
    return texts;
}

// Reaches QObject::receivers (protected) through a member pointer, so the form is called as what
// it is.
struct ReceiversAccess : QObject
{
    // Protected access lets a derived class name the inherited member, and the pointer's type is
    // still a pointer to a member of QObject. It can therefore be called on an object that isn't a
    // ReceiversAccess, and no ReceiversAccess is ever created.
    static constexpr int (QObject::*pointer)(const char*) const = &ReceiversAccess::receivers;
};

// The count is of connections, not of distinct receivers: the same slot connected twice to the
// signal counts as two. That is what makes a doubled connection visible.
int autoCaptureReceivers(const CSysBaseConfig* form)
{
    return (form->*ReceiversAccess::pointer)(SIGNAL(sig_autoCapture(bool, int)));
}

// The Exec value comes from LogonAutostart::execValue instead of being spelled out here, so the
// entry names the running test program in the form that class produces.
QString thisProgramsEntry()
{
    return QStringLiteral("[Desktop Entry]\nType=Application\nExec=%1\n")
        .arg(LogonAutostart::execValue(QCoreApplication::applicationFilePath()));
}

} // namespace

// Settings, translations and the autostart entry are prepared before show(), because a show is
// what loads them into the boxes. Most tests keep the form on the stack, so it goes away at the
// end of the test even when a check returns early.
class TestSettingsForm : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this before each test function and again before each data row, so a row doesn't
    // start with the stores the previous row left.
    void init()
    {
        pagetest::reset();
        freshSettings();
    }
    // init() cleans up only ahead of a test, so what the last test stored has to be removed here.
    void cleanupTestCase() { freshSettings(); }

    void thePageIsMadeByTheFactoryWithItsOneTab()
    {
        registerUserPages();
        CFuncWidgetManager* manager = CFuncWidgetManager::instance();
        auto* page = qobject_cast<CSystemConfigWidget*>(manager->getWidget(FuncWidget_SystemConfig));
        QVERIFY(page);
        // Without a parent no other widget will delete the page, which is why the test deletes it
        // itself at the end.
        QVERIFY(!page->parentWidget());
        // A second request must give the same pointer, so the page is made once and then reused.
        QCOMPARE(manager->getWidget(FuncWidget_SystemConfig), page);
        QCOMPARE(page->objectName(), QStringLiteral("SystemConfigWidget"));
        QCOMPARE(page->tabs()->count(), 1);
        QCOMPARE(page->tabs()->tabText(0), QStringLiteral("Basic Config"));
        QCOMPARE(page->tabs()->widget(0), page->basicConfig());
        QCOMPARE(page->basicConfig()->objectName(), QStringLiteral("BasicConfig"));
        // The snapshot timer hears the form once: the factory adds no connection of its own.
        QCOMPARE(autoCaptureReceivers(page->basicConfig()), 1);
        // The administrator holds the client log right, which opens the client configuration.
        QCOMPARE(CFuncWidgetManager::pageRight(FuncWidget_SystemConfig), int(Pelko_UserRight_ClientLog));
        QVERIFY(manager->hasPower(FuncWidget_SystemConfig));
        delete page;
    }

    void theForm()
    {
        CSysBaseConfig form;
        // isVisible() is true only when the ancestors are shown too. Without this show the wizard
        // box check below would fail, and the checks for hidden widgets would prove nothing.
        form.show();
        QCOMPARE(itemTexts(form.logDaysBox()), (QStringList{"30days", "60days", "90days"}));
        QCOMPARE(itemTexts(form.alarmMaximumBox()), (QStringList{"30000", "60000", "90000"}));
        // A disabled field can't be typed into, but setText() still works on it, so the paths can
        // be changed by the browse buttons and by Default.
        QVERIFY(!form.picturePathBox()->isEnabled());
        QVERIFY(!form.downloadPathBox()->isEnabled());
        QCOMPARE(form.picturePathBox()->contextMenuPolicy(), Qt::NoContextMenu);
        // A validator limits what is typed, not what setText() puts in, so the range of 30 to 6000
        // checked here doesn't cover values set from code.
        const auto* validator = qobject_cast<const QIntValidator*>(form.captureIntervalBox()->validator());
        QVERIFY(validator);
        QCOMPARE(validator->bottom(), 30);
        QCOMPARE(validator->top(), 6000);
        for (QToolButton* button : {form.applyButton(), form.defaultButton(), form.pictureBrowseButton(),
                                    form.downloadBrowseButton()})
            QCOMPARE(button->objectName(), QStringLiteral("CommonToolButton"));
        QCOMPARE(form.applyButton()->text(), QStringLiteral("Apply"));
        QCOMPARE(form.defaultButton()->text(), QStringLiteral("Default"));
        QCOMPARE(form.showWizardButton()->text(), QStringLiteral("Show Wizard"));
        QVERIFY(!form.showWizardButton()->isVisible());
        QVERIFY(form.showWizardBox()->isVisible());
        // The child alarm list is never shown, yet takes the maximum.
        QVERIFY(form.alarmList());
        // As a child, the list is deleted together with the form.
        QCOMPARE(form.alarmList()->parentWidget(), &form);
        QVERIFY(!form.alarmList()->isVisible());
        const struct
        {
            QCheckBox* box;
            const char* text;
        } boxes[] = {{form.autoCaptureBox(), "Auto capture"},
                     {form.rememberPasswordBox(), "Remember login password"},
                     {form.autoLoginBox(), "Auto login"},
                     {form.autoStartBox(), "Auto start application"},
                     {form.autoStreamBox(), "Auto Switching between Sub Stream and Main Stream"},
                     {form.resumePreviewBox(), "Resume the last preview status"},
                     {form.showWizardBox(), "Show Start Up Wizard"}};
        for (const auto& b : boxes)
            QCOMPARE(b.box->text(), QLatin1String(b.text));
    }

    void theLanguagesAreTheTranslationFilesThenEnglish_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QStringList>("items");
        QTest::newRow("no folder") << QStringList() << QStringList{"English"};
        // Of the six names, readme.txt is no .qm file and SimpChinese_Qt.qm has the _Qt ending,
        // which leaves four. "aaa" tests the sorting: compared by character code, lower case comes
        // after upper case and it would be last of the four instead of first. English is appended
        // after the sort, so it doesn't stand between "aaa" and "Russian".
        QTest::newRow("languages sorted without regard to case, Qt's own files left out")
            << QStringList{"TradChinese.qm", "SimpChinese_Qt.qm", "Russian.qm",
                           "readme.txt",     "SimpChinese.qm",    "aaa.qm"}
            << QStringList{"aaa", "Russian", "SimpChinese", "TradChinese", "English"};
    }

    void theLanguagesAreTheTranslationFilesThenEnglish()
    {
        QFETCH(QStringList, files);
        QFETCH(QStringList, items);
        useTranslations(files);
        // The files must be in place before this line: the form is never shown here, so the
        // constructor is what fills the language list.
        CSysBaseConfig form;
        QCOMPARE(itemTexts(form.languageBox()), items);
        // Each item carries its identifier as item data, equal to its text here. The next test
        // reads the selection through that data.
        for (int i = 0; i < items.size(); ++i)
            QCOMPARE(form.languageBox()->itemData(i).toString(), items[i]);
    }

    void aShowSelectsTheStoredLanguageOrEnglish()
    {
        useTranslations({"Russian.qm", "SimpChinese.qm"});
        CSysBaseConfig form;
        // Set after the form is built and before it is shown, so the selection can only come from
        // the show, not from the constructor.
        setLanguage(QStringLiteral("SimpChinese"));
        form.show();
        QCOMPARE(form.languageBox()->currentData().toString(), QStringLiteral("SimpChinese"));
        // Showing a widget that is already visible sends no new show event, so the form must be
        // hidden before the next show can load again.
        form.hide();
        // An identifier no item has loads no translation: the program is in English.
        setLanguage(QStringLiteral("Klingon"));
        form.show();
        QCOMPARE(form.languageBox()->currentData().toString(), QStringLiteral("English"));
    }

    void storedLimitsShowAsTheirItemsAndOthersAsTheFirst_data()
    {
        QTest::addColumn<QVariant>("days");
        QTest::addColumn<QVariant>("maximum");
        QTest::addColumn<QString>("daysShown");
        QTest::addColumn<QString>("maximumShown");
        QTest::newRow("missing") << QVariant() << QVariant() << "30days"
                                 << "30000";
        // This row and the next cross the positions: 60 is the second item while 90000 is the
        // third, then the other way round. Reading one setting into the other's box would not
        // pass.
        QTest::newRow("60 and 90000") << QVariant(60) << QVariant(90000) << "60days"
                                      << "90000";
        QTest::newRow("90 and 60000") << QVariant(90) << QVariant(60000) << "90days"
                                      << "60000";
        // Both values lie between two items. They aren't rounded to the nearest one: 45 shows as
        // 30days and 50000 as 30000, the first item of each box.
        QTest::newRow("45 and 50000") << QVariant(45) << QVariant(50000) << "30days"
                                      << "30000";
        // Texts that don't convert to a number end at the first item as well.
        QTest::newRow("texts") << QVariant("many") << QVariant("lots") << "30days"
                               << "30000";
    }

    void storedLimitsShowAsTheirItemsAndOthersAsTheFirst()
    {
        QFETCH(QVariant, days);
        QFETCH(QVariant, maximum);
        setUserKey(QStringLiteral("System/LogSavingdays"), days);
        setUserKey(QStringLiteral("System/MaxAlarmInfoNum"), maximum);
        CSysBaseConfig form;
        form.show();
        QTEST(form.logDaysBox()->currentText(), "daysShown");
        QTEST(form.alarmMaximumBox()->currentText(), "maximumShown");
    }

    void aShowLoadsTheStoresAndDropsWhatWasNotApplied()
    {
        // The two values are opposites, so a mix-up of the two keys or their boxes would show.
        setUserKey(QStringLiteral("Monitor/AutoStream"), true);
        setUserKey(QStringLiteral("Monitor/ResumePreview"), false);
        setAppKeys({{"GUI/showwizard", false},
                    {"GUI/AutoCapture", true},
                    {"GUI/AutoCaptureTime", 120},
                    {"Login/autologin", false},
                    {"Login/savepassword", true}});
        CSysBaseConfig form;
        form.show();
        QVERIFY(form.autoStreamBox()->isChecked());
        QVERIFY(!form.resumePreviewBox()->isChecked());
        QVERIFY(!form.showWizardBox()->isChecked());
        QVERIFY(form.autoCaptureBox()->isChecked());
        QVERIFY(form.captureIntervalBox()->isEnabled());
        QCOMPARE(form.captureIntervalBox()->text(), QStringLiteral("120"));
        QVERIFY(form.rememberPasswordBox()->isChecked());
        QVERIFY(!form.autoLoginBox()->isChecked());
        QCOMPARE(form.picturePathBox()->text(), CGlobalLogic::instance()->getCapturePath());
        QCOMPARE(form.downloadPathBox()->text(), CGlobalLogic::instance()->getDownloadPath());
        // Guards the two comparisons above: two empty strings would be equal too and prove nothing
        // about the picture path.
        QVERIFY(!form.picturePathBox()->text().isEmpty());

        // From here on the boxes are changed without Apply. The second show must bring back the
        // stored values, such as 120 in place of the typed 45.
        form.autoStreamBox()->setChecked(false);
        form.autoCaptureBox()->setChecked(false);
        QVERIFY(!form.captureIntervalBox()->isEnabled());
        form.captureIntervalBox()->setText(QStringLiteral("45"));
        // No log days are stored in this test, so the third item must give way to the first on the
        // next show.
        form.logDaysBox()->setCurrentIndex(2);
        form.hide();
        form.show();
        QVERIFY(form.autoStreamBox()->isChecked());
        QVERIFY(form.autoCaptureBox()->isChecked());
        QVERIFY(form.captureIntervalBox()->isEnabled());
        QCOMPARE(form.captureIntervalBox()->text(), QStringLiteral("120"));
        QCOMPARE(form.logDaysBox()->currentIndex(), 0);
    }

    // Each click: the box clicked and the three boxes after it (remember, auto login, autostart).
    void theLoginBoxesAreCoupled_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("click");
        QTest::addColumn<QString>("after");
        // Autostart needs the other two, so checking it pulls them in: 000 becomes 111.
        QTest::newRow("checking autostart checks the other two") << "000"
                                                                 << "start"
                                                                 << "111";
        QTest::newRow("unchecking remember unchecks both others") << "111"
                                                                  << "remember"
                                                                  << "000";
        // The dependency runs one way along the chain: auto login takes autostart down with it but
        // leaves remember alone, so 111 becomes 100.
        QTest::newRow("unchecking auto login unchecks only autostart") << "111"
                                                                       << "login"
                                                                       << "100";
        QTest::newRow("checking remember changes nothing else") << "000"
                                                                << "remember"
                                                                << "100";
        // Auto login may stay checked without remember, as 010 shows. The rules pull boxes in only
        // when autostart is checked, so code must not assume that auto login implies remember.
        QTest::newRow("checking auto login changes nothing else") << "000"
                                                                  << "login"
                                                                  << "010";
        QTest::newRow("unchecking autostart changes nothing else") << "111"
                                                                   << "start"
                                                                   << "110";
    }

    void theLoginBoxesAreCoupled()
    {
        QFETCH(QString, start);
        QFETCH(QString, click);
        QFETCH(QString, after);
        CSysBaseConfig form;
        form.show();
        QCheckBox* boxes[] = {form.rememberPasswordBox(), form.autoLoginBox(), form.autoStartBox()};
        // setChecked() can fire the coupling as well, but the rows start only from 000 and 111,
        // and setting the boxes in this order ends in exactly those states.
        for (int i = 0; i < 3; ++i)
            boxes[i]->setChecked(start[i] == QLatin1Char('1'));
        QCheckBox* clicked = click == "remember" ? boxes[0] : click == "login" ? boxes[1] : boxes[2];
        // A check box reacts only over its indicator and label, and the widget may be wider than
        // both. The point near the left edge at half height hits the indicator, where a click at
        // the centre could miss.
        QTest::mouseClick(clicked, Qt::LeftButton, {}, QPoint(8, clicked->height() / 2));
        QString state;
        for (QCheckBox* box : boxes)
            state += box->isChecked() ? QLatin1Char('1') : QLatin1Char('0');
        QCOMPARE(state, after);
    }

    // The stored autostart entry, auto login and remember password, and the three boxes after a
    // show (remember, auto login, autostart): loading fires the same rules as clicks.
    void loadingFiresTheCoupling_data()
    {
        QTest::addColumn<bool>("entry");
        QTest::addColumn<bool>("autoLogin");
        QTest::addColumn<bool>("remember");
        QTest::addColumn<QString>("after");
        QTest::newRow("all three stored") << true << true << true << "111";
        // The result depends on the order of loading: autostart first, then auto login, then
        // remember. Here the entry checks all three (111), the stored false for auto login
        // unchecks it and autostart (100), and remember stays checked. Setting autostart last
        // would give 111.
        QTest::newRow("entry without auto login") << true << false << true << "100";
        // By the same order the entry gives 111, auto login changes nothing, and the stored false
        // for remember then clears the other two: 000. Loading remember before auto login would
        // leave 010.
        QTest::newRow("entry without remember: the checked remember unchecks auto login")
            << true << true << false << "000";
        // With no entry autostart stays unchecked, and checking auto login and then remember pulls
        // nothing else in: 110.
        QTest::newRow("no entry") << false << true << true << "110";
        QTest::newRow("nothing") << false << false << false << "000";
    }

    void loadingFiresTheCoupling()
    {
        QFETCH(bool, entry);
        QFETCH(bool, autoLogin);
        QFETCH(bool, remember);
        // A false column writes no file at all, so these rows cover a lacking entry. One that
        // names another program has its own test below.
        if (entry)
            writeAutostartEntry(thisProgramsEntry().toUtf8());
        setAppKeys({{"Login/autologin", autoLogin}, {"Login/savepassword", remember}});
        CSysBaseConfig form;
        form.show();
        QString state;
        for (QCheckBox* box : {form.rememberPasswordBox(), form.autoLoginBox(), form.autoStartBox()})
            state += box->isChecked() ? QLatin1Char('1') : QLatin1Char('0');
        QTEST(state, "after");
    }

    void anEntryNamingAnotherProgramShowsUnchecked()
    {
        // Both keys are true so that the coupling can't be what unchecks autostart. Only the
        // program named in the entry is left to decide it.
        setAppKeys({{"Login/autologin", true}, {"Login/savepassword", true}});
        writeAutostartEntry("[Desktop Entry]\nType=Application\nExec=\"/opt/other/Tarvo\"\n");
        CSysBaseConfig form;
        form.show();
        QVERIFY(!form.autoStartBox()->isChecked());
        form.hide();
        // Only the file changes between the two shows, so the box must be loaded from the entry
        // anew on each show.
        writeAutostartEntry(thisProgramsEntry().toUtf8());
        form.show();
        QVERIFY(form.autoStartBox()->isChecked());
    }

    void theFoldersAreChosenWithTheChooser()
    {
        CSysBaseConfig form;
        form.show();
        const QString picture = form.picturePathBox()->text();
        // Cancelled: nothing changes.
        pagetest::chooser().answer(QString());
        QTest::mouseClick(form.pictureBrowseButton(), Qt::LeftButton);
        QCOMPARE(form.picturePathBox()->text(), picture);
        QCOMPARE(pagetest::chooser().asked(), 1);
        QCOMPARE(pagetest::chooser().kinds().last(), int(kit::ChooserRequest::Folder));
        QCOMPARE(pagetest::chooser().captions().last(), QStringLiteral("Open Directory"));
        // The chooser opens at the folder currently in the field.
        QCOMPARE(pagetest::chooser().directories().last(), picture);

        pagetest::chooser().answer(QStringLiteral("/srv/snapshots"));
        QTest::mouseClick(form.pictureBrowseButton(), Qt::LeftButton);
        QCOMPARE(form.picturePathBox()->text(), QStringLiteral("/srv/snapshots"));

        // An empty field starts the chooser in /home.
        form.downloadPathBox()->clear();
        pagetest::chooser().answer(QString());
        QTest::mouseClick(form.downloadBrowseButton(), Qt::LeftButton);
        QCOMPARE(pagetest::chooser().directories().last(), QStringLiteral("/home"));
        // /home is only where the chooser starts. After a cancel the field stays empty and doesn't
        // take it over.
        QVERIFY(form.downloadPathBox()->text().isEmpty());
    }

    void aDownloadFolderOfAtMost170CharactersIsTaken()
    {
        CSysBaseConfig form;
        form.show();
        const QString before = form.downloadPathBox()->text();
        // "/srv/" has 5 characters, and 165 more make 170, the longest path accepted. The extra
        // "x" below makes 171, which is refused.
        const QString longest = QStringLiteral("/srv/") + QString(165, QLatin1Char('d'));
        QCOMPARE(longest.size(), 170);
        pagetest::chooser().answer(longest + QLatin1Char('x'));
        QTest::mouseClick(form.downloadBrowseButton(), Qt::LeftButton);
        // The whole list is compared, so the refusal must give exactly one message.
        QCOMPARE(pagetest::toasts().all(),
                 QStringList{QStringLiteral("Download path is too long, please reset the download path")});
        QCOMPARE(form.downloadPathBox()->text(), before);
        pagetest::chooser().answer(longest);
        QTest::mouseClick(form.downloadBrowseButton(), Qt::LeftButton);
        QCOMPARE(form.downloadPathBox()->text(), longest);
        // Still the one message from the refusal: taking the 170-character path adds none.
        QCOMPARE(pagetest::toasts().all().size(), 1);
    }

    void defaultStoresTheLimitsAtOnceAndResetsTheRest()
    {
        useTranslations({"Russian.qm", "SimpChinese.qm"});
        // Each stored value differs from what Default sets, so every reset below is a visible
        // change.
        setUserKey(QStringLiteral("System/LogSavingdays"), 90);
        setUserKey(QStringLiteral("System/MaxAlarmInfoNum"), 90000);
        setUserKey(QStringLiteral("Monitor/AutoStream"), true);
        setUserKey(QStringLiteral("Monitor/ResumePreview"), true);
        setAppKeys({{"GUI/showwizard", true},
                    {"GUI/AutoCapture", true},
                    {"GUI/AutoCaptureTime", 300},
                    {"Login/autologin", true},
                    {"Login/savepassword", true}});
        // Entry, auto login and remember must all be stored here: if either of the last two were
        // false, the coupling would uncheck autostart during loading and the check of the boxes
        // below would fail.
        writeAutostartEntry(thisProgramsEntry().toUtf8());
        CSysBaseConfig form;
        form.show();
        // The alarm list and the log manager hold their own copies of the limits. They are moved
        // off 30000 and 30 by hand, so that the checks after the click show Default updating them
        // and not only the stored keys.
        form.alarmList()->setMaxAlarmInfoNum(90000);
        CSqlLogManager::instance()->setLogSavingDays(90);
        QCheckBox* boxes[] = {form.autoCaptureBox(),     form.autoStartBox(),  form.resumePreviewBox(),
                              form.autoStreamBox(),      form.showWizardBox(), form.autoLoginBox(),
                              form.rememberPasswordBox()};
        // A precondition for the click: a box that was unchecked already would pass the later
        // check without Default having done anything.
        for (QCheckBox* box : boxes)
            QVERIFY2(box->isChecked(), qPrintable(box->text()));

        QTest::mouseClick(form.defaultButton(), Qt::LeftButton);
        QCOMPARE(userKey(QStringLiteral("System/LogSavingdays")).toInt(), 30);
        QCOMPARE(userKey(QStringLiteral("System/MaxAlarmInfoNum")).toInt(), 30000);
        QCOMPARE(CSqlLogManager::instance()->logSavingDays(), 30);
        QCOMPARE(form.alarmList()->maxAlarmInfoNum(), 30000);
        QCOMPARE(form.logDaysBox()->currentIndex(), 0);
        QCOMPARE(form.alarmMaximumBox()->currentIndex(), 0);
        // The default folders are built from the program's directory and the user's name, here
        // admin.
        const QString folder = appDirectory() + QStringLiteral("/data/users/admin");
        QCOMPARE(form.picturePathBox()->text(), folder + QStringLiteral("/pictures"));
        QCOMPARE(form.downloadPathBox()->text(), folder + QStringLiteral("/downloads"));
        // The list reads Russian, SimpChinese, English, so Default picks SimpChinese by name and
        // not by its place at the top.
        QCOMPARE(form.languageBox()->currentText(), QStringLiteral("SimpChinese"));
        for (QCheckBox* box : boxes)
            QVERIFY2(!box->isChecked(), qPrintable(box->text()));
        // The interval is reset even though unchecking auto capture disables its field.
        QCOMPARE(form.captureIntervalBox()->text(), QStringLiteral("60"));
        QVERIFY(!form.captureIntervalBox()->isEnabled());
        // Nothing else was stored: a show brings the rest back.
        QVERIFY(getAutoCapture());
        QVERIFY(QFile::exists(autostartEntryPath()));
        QVERIFY(pagetest::toasts().all().isEmpty());
        form.hide();
        form.show();
        for (QCheckBox* box : boxes)
            QVERIFY2(box->isChecked(), qPrintable(box->text()));
        // The contrast between the two kinds of setting: the interval returns to the stored 300,
        // while the log days below stay at the first item because Default has already replaced the
        // stored 90 with 30.
        QCOMPARE(form.captureIntervalBox()->text(), QStringLiteral("300"));
        QCOMPARE(form.logDaysBox()->currentIndex(), 0);
        QCOMPARE(form.picturePathBox()->text(), CGlobalLogic::instance()->getCapturePath());
    }

    void defaultWithoutChineseSelectsTheFirstLanguage()
    {
        useTranslations({"Russian.qm"});
        CSysBaseConfig form;
        form.show();
        // The list is Russian, then English. Moving to English first makes the return to the first
        // item something that Default must do.
        form.languageBox()->setCurrentIndex(1);
        form.onSettingDefault();
        QCOMPARE(form.languageBox()->currentIndex(), 0);
        QCOMPARE(form.languageBox()->currentText(), QStringLiteral("Russian"));
    }

    void theWizardBoxIsHiddenWhenACloudLoginIsRemembered()
    {
        // With these two keys stored the wizard box is hidden. The test of the controls stores
        // neither and finds it visible.
        setAppKeys({{"Login/type", 1}, {"Login/username", "cloud-user"}});
        CSysBaseConfig form;
        form.show();
        QVERIFY(!form.showWizardBox()->isVisible());
        QVERIFY(!form.showWizardButton()->isVisible());
        // Hidden, it still loads and is stored.
        QVERIFY(form.showWizardBox()->isChecked());
        // The box was loaded checked, so unchecking it makes Apply store a value different from
        // the one shown at loading.
        form.showWizardBox()->setChecked(false);
        form.onApply();
        QCOMPARE(pagetest::toasts().last(), QStringLiteral("Success!"));
        // Compared as text because a key that was never written would give an empty string here,
        // while toBool() would turn it into false and hide the difference.
        QCOMPARE(appKey(QStringLiteral("GUI/showwizard")).toString(), QStringLiteral("false"));
    }
};

// The class has Q_OBJECT but is defined in a source file and not in a header, so the moc output
// has to be included after it, in this same file.
PAGE_TEST(TestSettingsForm);
#include "test_settings_form.moc"
