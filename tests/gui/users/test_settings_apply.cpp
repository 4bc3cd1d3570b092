// Apply of the client settings form on the real library: the limits into the user's config.ini,
// the log store and the alarm list, the snapshot interval check and timer, the remembered login
// in its cipher form, the folders through the library, the logon entry, the language with its
// restart, and no "Success!" for settings that did not reach their files.
#include "PelkoClient.h"
#include "gui/alarms/CAlarmInfoWidget.h"
#include "gui/app/AppDirectory.h"
#include "gui/app/AutoCapture.h"
#include "gui/app/ClientSettings.h"
#include "gui/app/FuncWidgetManager.h"
#include "gui/app/GlobalData.h"
#include "gui/app/LogonAutostart.h"
#include "gui/app/PasswordCipher.h"
#include "gui/app/SqlLogManager.h"
#include "gui/liveview/CRealPlayWidget.h"
#include "gui/users/CSysBaseConfig.h"
#include "gui/widgets/CMessageBox.h"
#include "tests/gui/users/SettingsTest.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using namespace settingstest;

namespace {

// Takes one of the library's path getters, which fill the caller's buffer and return 1 on success.
// Any other result gives an empty string, so a failed call cannot pass for a chosen folder.
QString libraryPath(int (*get)(char*, int))
{
    char buffer[512] = {};
    if (get(buffer, int(sizeof buffer)) != 1)
        return QString();
    return QString::fromLocal8Bit(buffer);
}

// True when no QCoreApplication::exit is pending: a fresh event loop runs until it is told to end.
bool noExitPending()
{
    QEventLoop loop;
    // The 5 is just a code this timer alone uses. If an exit were already pending, the loop would
    // end with another value before the timer fires.
    QTimer::singleShot(0, &loop, [&loop] { loop.exit(5); });
    return loop.exec() == 5;
}

// Runs Apply inside the application's event loop, as the program does; the loop's exit code, or
// -1 when Apply did not end it.
int applyInTheEventLoop(CSysBaseConfig* form)
{
    // Dies with this call, so an Apply that ended the loop leaves nothing to end a later one.
    QTimer notEnded;
    notEnded.setSingleShot(true);
    QObject::connect(&notEnded, &QTimer::timeout, [] { QCoreApplication::exit(-1); });
    // onApply() has to run inside exec(), because an exit code can only be received by a loop that
    // is running. The fallback timer starts after onApply() has returned, so time spent answering
    // a message box does not count against it.
    QTimer::singleShot(0, form, [form, &notEnded] {
        form->onApply();
        notEnded.start(0);
    });
    return QCoreApplication::exec();
}

// A stand-in for a file: a folder where it belongs, so that even root cannot write it. Put back
// when it goes.
class UnwritableFile
{
public:
    explicit UnwritableFile(QString path) : m_path(std::move(path))
    {
        m_had = QFile::exists(m_path);
        // The real file is moved aside first, since a folder cannot be made under a name that is
        // taken. If the rename fails the folder is not tried, and ok() is false. mkdir() makes no
        // parent folders, so the parent must exist.
        m_ok = (!m_had || QFile::rename(m_path, m_path + QStringLiteral(".kept"))) && QDir().mkdir(m_path);
    }
    ~UnwritableFile()
    {
        // The folder has to go before the file comes back, because QFile::rename() does not
        // replace something that exists.
        QDir(m_path).removeRecursively();
        if (m_had)
            QFile::rename(m_path + QStringLiteral(".kept"), m_path);
    }
    // To be checked before the block is relied on: with the file still writable, a test of failed
    // saving would show nothing.
    bool ok() const { return m_ok; }

private:
    QString m_path;
    bool m_had = false;
    bool m_ok = false;
};

} // namespace

// Drives the real form and then looks past it, at the files, the library and the shared objects
// that should have received the values. Stored keys a test needs are set before its form is
// created. Some tests click the Apply button and others call onApply() directly.
class TestSettingsApply : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        pagetest::reset();
        freshSettings();
    }
    // init() cleans up before a test, so the state of the last one would otherwise stay behind for
    // whatever runs next in this program.
    void cleanupTestCase() { freshSettings(); }

    void applyStoresTheLimitsAndHandsThemOn()
    {
        CSysBaseConfig form;
        form.show();
        // The box is set by the item's text, while the file gets the bare number: "60days" is
        // stored as 60.
        form.logDaysBox()->setCurrentText(QStringLiteral("60days"));
        form.alarmMaximumBox()->setCurrentText(QStringLiteral("90000"));
        form.captureIntervalBox()->setText(QStringLiteral("75"));
        QTest::mouseClick(form.applyButton(), Qt::LeftButton);
        QCOMPARE(pagetest::toasts().all(), QStringList{QStringLiteral("Success!")});
        QCOMPARE(userKey(QStringLiteral("System/LogSavingdays")).toInt(), 60);
        QCOMPARE(userKey(QStringLiteral("System/MaxAlarmInfoNum")).toInt(), 90000);
        // Besides the file, the running log store and alarm list must have the new limits at once,
        // without another login.
        QCOMPARE(CSqlLogManager::instance()->logSavingDays(), 60);
        QCOMPARE(form.alarmList()->maxAlarmInfoNum(), 90000);
        QCOMPARE(appKey(QStringLiteral("GUI/AutoCaptureTime")).toInt(), 75);
        // The interval of 75 is stored although auto capture is off; the two keys do not depend on
        // each other.
        QCOMPARE(appKey(QStringLiteral("GUI/AutoCapture")).toString(), QStringLiteral("false"));
        QCOMPARE(userSettingsPath(QStringLiteral("admin")),
                 appDirectory() + QStringLiteral("/data/users/admin/config.ini"));
    }

    void aStoredLimitOutsideTheItemsIsStoredAsTheFirst()
    {
        // Neither 45 nor 50000 is among the boxes' items, so the form falls back to the first one,
        // and an Apply without edits writes that back as 30 and 30000.
        setUserKey(QStringLiteral("System/LogSavingdays"), 45);
        setUserKey(QStringLiteral("System/MaxAlarmInfoNum"), 50000);
        CSysBaseConfig form;
        form.show();
        form.onApply();
        QCOMPARE(userKey(QStringLiteral("System/LogSavingdays")).toInt(), 30);
        QCOMPARE(userKey(QStringLiteral("System/MaxAlarmInfoNum")).toInt(), 30000);
    }

    // 29 is the highest value that is refused. It is refused with the box unchecked as well, so
    // the check does not depend on auto capture being on. The last row has a letter o in place of
    // the zero.
    void aShortIntervalIsRefusedAndNothingIsStored_data()
    {
        QTest::addColumn<QString>("interval");
        QTest::addColumn<bool>("autoCapture");
        QTest::newRow("29, unchecked") << "29" << false;
        QTest::newRow("29, checked") << "29" << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("not a number") << "3o" << true;
    }

    void aShortIntervalIsRefusedAndNothingIsStored()
    {
        QFETCH(QString, interval);
        QFETCH(bool, autoCapture);
        // A stored 30 gives the form a known start, so picking index 2 below is a real change that
        // a partial save would write.
        setUserKey(QStringLiteral("System/LogSavingdays"), 30);
        CSysBaseConfig form;
        form.show();
        // Taken after show(), so anything written while the form opens is not blamed on Apply.
        const FileState app = fileState(clientSettingsPath());
        const FileState user = fileState(userConfigPath());
        form.autoCaptureBox()->setChecked(autoCapture);
        form.captureIntervalBox()->setText(interval);
        // The other fields are changed too: the log days belong to the user's file and the start
        // box to the logon entry. If the interval were checked after some of the saving, one of
        // these would give it away.
        form.logDaysBox()->setCurrentIndex(2);
        form.autoStartBox()->setChecked(true);
        QTest::mouseClick(form.applyButton(), Qt::LeftButton);
        QCOMPARE(pagetest::toasts().all(),
                 QStringList{QStringLiteral("Auto capture time interval must be more than 30 seconds")});
        QVERIFY(fileState(clientSettingsPath()) == app);
        QVERIFY(fileState(userConfigPath()) == user);
        QVERIFY(!QFile::exists(autostartEntryPath()));
        QVERIFY(!CAutoCapture::instance()->isRunning());
        // The form keeps what was entered.
        QCOMPARE(form.captureIntervalBox()->text(), interval);
        QCOMPARE(form.logDaysBox()->currentIndex(), 2);
    }

    // The interval is bounded as it is typed and at Apply: config.ini never gets one above 6000,
    // typed or stored so by a hand edit.
    void theIntervalIsBoundedAsTypedAndStored()
    {
        // Keys are judged one at a time: after "999" a fourth 9 would make 9999, above 6000, so it
        // and the one after it are not taken. "6000" fits exactly. A stored 99999 is never typed,
        // so the form itself has to bring it down to 6000 when it shows it.
        const struct
        {
            const char* what;
            int stored;
            const char* keys; // typed over the whole field; null: none
            const char* shown;
            int written;
        } rows[] = {
            {"typed past the top", 60, "99999", "999", 999},
            {"typed to the top", 60, "6000", "6000", 6000},
            {"stored past the top", 99999, nullptr, "6000", 6000},
        };
        for (const auto& row : rows) {
            // Auto capture is stored as on, and the field is checked to be enabled below, since a
            // disabled field would take no keys.
            setAppKeys({{QStringLiteral("GUI/AutoCapture"), true},
                        {QStringLiteral("GUI/AutoCaptureTime"), row.stored}});
            // init() runs once for the whole function, not per row, so the toast of the row before
            // must be cleared here.
            pagetest::toasts().clear();
            CSysBaseConfig form;
            form.show();
            QVERIFY(QTest::qWaitForWindowExposed(&form));
            QLineEdit* interval = form.captureIntervalBox();
            QVERIFY(interval->isEnabled());
            if (row.keys) {
                interval->setFocus();
                // Selecting the whole text makes the keys replace the stored 60 instead of being
                // added to it.
                QTest::keyClick(interval, Qt::Key_A, Qt::ControlModifier);
                QTest::keyClicks(interval, QString::fromLatin1(row.keys));
            }
            QVERIFY2(interval->text() == QLatin1String(row.shown),
                     qPrintable(QStringLiteral("%1: %2").arg(row.what, interval->text())));
            QTest::mouseClick(form.applyButton(), Qt::LeftButton);
            QVERIFY2(pagetest::toasts().all() == QStringList{QStringLiteral("Success!")}, row.what);
            QVERIFY2(appKey(QStringLiteral("GUI/AutoCaptureTime")).toInt() == row.written, row.what);
            // Apply has started the timer, as auto capture is on; it is stopped before the next
            // row.
            CAutoCapture::instance()->onAutoCapture(false, 0);
        }
    }

    void thirtySecondsRunTheTimerUntilSwitchedOff()
    {
        CSysBaseConfig form;
        form.show();
        form.autoCaptureBox()->setChecked(false);
        // 30 is the least interval that is accepted; the test above has 29 refused.
        form.captureIntervalBox()->setText(QStringLiteral("30"));
        form.onApply();
        QCOMPARE(pagetest::toasts().last(), QStringLiteral("Success!"));
        // With the box unchecked the interval is kept for later but no timer runs.
        QCOMPARE(getAutoCaptureTime(), 30);
        QVERIFY(!CAutoCapture::instance()->isRunning());

        form.autoCaptureBox()->setChecked(true);
        form.onApply();
        QVERIFY(CAutoCapture::instance()->isRunning());
        QVERIFY(getAutoCapture());
        QCOMPARE(appKey(QStringLiteral("GUI/AutoCapture")).toString(), QStringLiteral("true"));

        // Switching off must stop a timer that is already running, not merely store the key for
        // the next start.
        form.autoCaptureBox()->setChecked(false);
        form.onApply();
        QVERIFY(!CAutoCapture::instance()->isRunning());
        QVERIFY(!getAutoCapture());
    }

    void theRememberedLoginIsTheLoggedInUserInCipherForm()
    {
        // Whoever was remembered before is replaced.
        setAppKeys({{"Login/username", "somebody"}, {"Login/type", 1}, {"Login/savepassword", true}});
        QStringList logged;
        // qInstallMessageHandler() takes a plain function pointer, so the lambda cannot capture
        // the list. The static pointer carries it instead.
        static QStringList* sink = nullptr;
        sink = &logged;
        const QtMessageHandler previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext&, const QString& text) { *sink << text; });
        {
            CSysBaseConfig form;
            form.show();
            form.rememberPasswordBox()->setChecked(true);
            form.onApply();
        }
        // The handler is put back after the form is destroyed, so messages from its end are
        // collected too, and before the checks: a failed check returns at once and would leave the
        // handler writing to a list that is gone.
        qInstallMessageHandler(previous);
        QCOMPARE(pagetest::toasts().last(), QStringLiteral("Success!"));
        QCOMPARE(appKey(QStringLiteral("Login/username")).toString(), QStringLiteral("admin"));
        QCOMPARE(appKey(QStringLiteral("Login/type")).toInt(), 0);
        QCOMPARE(appKey(QStringLiteral("Login/savepassword")).toString(), QStringLiteral("true"));
        const QString stored = appKey(QStringLiteral("Login/password")).toString();
        // The stored text is upper-case hex in whole groups of 16 digits, that is blocks of 8
        // bytes. An empty value does not match either.
        QVERIFY(QRegularExpression(QStringLiteral("^([0-9A-F]{16})+$")).match(stored).hasMatch());
        QVERIFY(stored != adminPassword());
        QString plain;
        // Looking like a cipher is not enough: decrypting it must give back the very password.
        QVERIFY(decryptPasswordText(stored, &plain));
        QCOMPARE(plain, adminPassword());
        // The store hands out the cipher form as well; the plain password is not what
        // getLoginInfo() returns.
        QCOMPARE(getLoginInfo().password, stored);
        for (const QString& line : logged)
            QVERIFY2(!line.contains(adminPassword()), qPrintable(line));

        // Unchecked, the password goes and the name stays.
        CSysBaseConfig form;
        form.show();
        form.rememberPasswordBox()->setChecked(false);
        form.onApply();
        QCOMPARE(appKey(QStringLiteral("Login/password")).toString(), QString());
        QCOMPARE(appKey(QStringLiteral("Login/username")).toString(), QStringLiteral("admin"));
        QCOMPARE(appKey(QStringLiteral("Login/savepassword")).toString(), QStringLiteral("false"));
        QVERIFY(getLoginInfo().password.isEmpty());
    }

    void theLoginSwitchesAndTheUsersKeysAreStored()
    {
        CSysBaseConfig form;
        form.show();
        form.autoStartBox()->setChecked(false);
        form.rememberPasswordBox()->setChecked(true);
        form.autoLoginBox()->setChecked(true);
        form.autoStreamBox()->setChecked(true);
        form.resumePreviewBox()->setChecked(true);
        form.showWizardBox()->setChecked(false);
        form.onApply();
        // The login and wizard switches go to the application's file, which all users share, and
        // the two Monitor keys below to the logged-in user's own.
        QCOMPARE(appKey(QStringLiteral("Login/autologin")).toString(), QStringLiteral("true"));
        QCOMPARE(appKey(QStringLiteral("GUI/showwizard")).toString(), QStringLiteral("false"));
        QCOMPARE(userKey(QStringLiteral("Monitor/AutoStream")).toString(), QStringLiteral("true"));
        QCOMPARE(userKey(QStringLiteral("Monitor/ResumePreview")).toString(), QStringLiteral("true"));
    }

    void theChosenFoldersReachTheLibrary()
    {
        const QString pictures = appDirectory() + QStringLiteral("/chosen pictures");
        const QString downloads = appDirectory() + QStringLiteral("/chosen downloads");
        CSysBaseConfig form;
        form.show();
        // The answer is laid ready before the click, because the click itself opens the chooser
        // and waits for it.
        pagetest::chooser().answer(pictures);
        QTest::mouseClick(form.pictureBrowseButton(), Qt::LeftButton);
        pagetest::chooser().answer(downloads);
        QTest::mouseClick(form.downloadBrowseButton(), Qt::LeftButton);
        // Nothing is stored before Apply.
        QVERIFY(libraryPath(&Pelko_Client_GetCapturePath) != pictures);
        form.onApply();
        QCOMPARE(libraryPath(&Pelko_Client_GetCapturePath), pictures);
        QCOMPARE(libraryPath(&Pelko_Client_GetDownloadPath), downloads);
        // Hiding and showing makes the form fill its fields again, so the paths seen below have
        // survived the round trip.
        form.hide();
        form.show();
        QCOMPARE(form.picturePathBox()->text(), pictures);
        QCOMPARE(form.downloadPathBox()->text(), downloads);
    }

    void theLogonEntryFollowsTheBox()
    {
        // Login keys that are on must not tick the start box: with no logon entry on disk it stays
        // unchecked.
        setAppKeys({{"Login/autologin", true}, {"Login/savepassword", true}});
        CSysBaseConfig form;
        form.show();
        QVERIFY(!form.autoStartBox()->isChecked());
        form.autoStartBox()->setChecked(true);
        form.onApply();
        QCOMPARE(pagetest::toasts().last(), QStringLiteral("Success!"));
        QFile entry(autostartEntryPath());
        // The entry is named after the application and lies under XDG_CONFIG_HOME, which the test
        // program points at a temporary folder.
        QCOMPARE(autostartEntryPath(), qEnvironmentVariable("XDG_CONFIG_HOME") +
                                           QStringLiteral("/autostart/") +
                                           QCoreApplication::applicationName() + QStringLiteral(".desktop"));
        QVERIFY(entry.open(QIODevice::ReadOnly));
        const QByteArray text = entry.readAll();
        entry.close();
        // The line breaks on both sides pin down the whole line. The quotes keep a program path
        // with spaces in one piece.
        QVERIFY2(text.contains("\nExec=\"" + QCoreApplication::applicationFilePath().toUtf8() + "\"\n"),
                 text.constData());
        form.hide();
        form.show();
        QVERIFY(form.autoStartBox()->isChecked());

        form.autoStartBox()->setChecked(false);
        form.onApply();
        QVERIFY(!QFile::exists(autostartEntryPath()));
        // An entry another program wrote under the name goes too.
        writeAutostartEntry("[Desktop Entry]\nExec=/usr/bin/someone-else\n");
        // The box was already unchecked, so Apply must remove the file for what the box says and
        // not because the box has changed.
        form.onApply();
        QVERIFY(!QFile::exists(autostartEntryPath()));
    }

    void settingsThatDidNotReachTheirFilesGetNoSuccess_data()
    {
        QTest::addColumn<bool>("userFile");
        QTest::newRow("the user's config.ini") << true;
        QTest::newRow("the application's config.ini") << false;
    }

    void settingsThatDidNotReachTheirFilesGetNoSuccess()
    {
        QFETCH(bool, userFile);
        // The language must have its file, or the box would not offer it and the choice below
        // would change nothing.
        useTranslations({"SimpChinese.qm"});
        CSysBaseConfig form;
        form.show();
        int boxes = 0;
        // Counts the boxes and turns them down, so that a restart question that should not come
        // fails the check below instead of blocking the test.
        CMessageBox::setAnswerHook([&boxes](CMessageBox* box) {
            ++boxes;
            box->reject();
        });
        QString toast;
        QString defaultToast;
        {
            // The block limits how long the file is out of the way. The toasts are copied and
            // compared after it, so a failed comparison cannot hide the file from later steps.
            const UnwritableFile blocked(userFile ? userConfigPath() : clientSettingsPath());
            QVERIFY(blocked.ok());
            // A changed language would ask for a restart, which would lose what was not written.
            form.languageBox()->setCurrentText(QStringLiteral("SimpChinese"));
            form.onApply();
            toast = pagetest::toasts().last();
            pagetest::toasts().clear();
            form.onSettingDefault();
            defaultToast = pagetest::toasts().last();
        }
        // The hook refers to a local variable and must not outlive this function.
        CMessageBox::setAnswerHook(nullptr);
        QCOMPARE(toast, QStringLiteral("Save Failed!"));
        QCOMPARE(boxes, 0);
        // Going back to the defaults reports a failure when the user's file is blocked. With just
        // the application's file blocked it shows no toast, and last() on the cleared list gives
        // an empty string.
        QCOMPARE(defaultToast, userFile ? QStringLiteral("Save Failed!") : QString());
        // The library's paths kept in the user's file were not kept either: its notice says so
        // (once, gathered a moment after the writes).
        if (userFile)
            QTRY_VERIFY(pagetest::toasts().all().contains(QStringLiteral(
                "Not saved because the data folder cannot be written: changes to the user's settings.")));
    }

    void aNewLanguageAsksForARestart_data()
    {
        QTest::addColumn<bool>("resume");
        QTest::newRow("resuming the last preview") << true;
        QTest::newRow("not resuming") << false;
    }

    void aNewLanguageAsksForARestart()
    {
        QFETCH(bool, resume);
        useTranslations({"SimpChinese.qm", "SimpChinese_Qt.qm"});
        const QString preview = appDirectory() + QStringLiteral("/data/users/admin/preview.xml");
        // Removed beforehand, so that finding the file afterwards proves this Apply wrote it.
        QFile::remove(preview);
        // The first live page open with nine windows.
        CRealPlayWidget::registerPages();
        CFuncWidgetManager* manager = CFuncWidgetManager::instance();
        auto* live = qobject_cast<CRealPlayWidget*>(manager->getWidget(FuncWidget_Monitor1));
        QVERIFY(live);
        live->setWindowMode(9);
        QVERIFY(manager->isMonitorPageOpen(0));
        // The shared record is set to closed while the page is open. When it reads open below,
        // that can only come from Apply having noted the open pages for the restart.
        CGlobalData::instance()->setMonitorPageOpen(0, false);

        CSysBaseConfig form;
        form.show();
        form.resumePreviewBox()->setChecked(resume);
        form.languageBox()->setCurrentText(QStringLiteral("SimpChinese"));
        QString question;
        QString title;
        // Set before Apply, because the box holds up onApply() until it is answered. The first
        // button is the one that agrees to the restart.
        pagetest::onNextBox([&](CMessageBox* box) {
            question = box->textLabel()->text();
            title = box->windowTitle();
            box->textButtons().first()->click();
        });
        QCOMPARE(applyInTheEventLoop(&form), CSysBaseConfig::kRestartExitCode);
        QCOMPARE(title, QStringLiteral("Prompt"));
        QCOMPARE(question, QStringLiteral("Do you want to restart this application immediately?"));
        QCOMPARE(getLanguage(), QStringLiteral("SimpChinese"));
        QCOMPARE(appKey(QStringLiteral("Local/language")).toString(), QStringLiteral("SimpChinese"));
        // On a restart the exit code takes the place of the "Success!" toast.
        QVERIFY(!pagetest::toasts().contains(QStringLiteral("Success!")));
        QVERIFY(CGlobalData::instance()->isMonitorPageOpen(0));
        QCOMPARE(CGlobalData::instance()->getMonitorPageWndMode(0), 9);
        // The preview is written just when resuming is chosen, while the open page and its nine
        // windows are noted in both cases.
        QCOMPARE(QFile::exists(preview), resume);
        // The page manager is shared by the whole program, so the page is given back here and not
        // left open for later tests.
        delete live;
        manager->releaseMonitorPage(FuncWidget_Monitor1);
    }

    void answeringNoStoresEverythingWithoutSuccess()
    {
        useTranslations({"SimpChinese.qm"});
        CSysBaseConfig form;
        form.show();
        form.languageBox()->setCurrentText(QStringLiteral("SimpChinese"));
        form.logDaysBox()->setCurrentIndex(1);
        pagetest::answerNextBox(QStringLiteral("No"));
        form.onApply();
        // onApply() was called outside the application's loop, so a restart request would still be
        // pending; the helper's own loop brings it to light.
        QVERIFY(noExitPending());
        QCOMPARE(getLanguage(), QStringLiteral("SimpChinese"));
        // "No" refuses the restart, not the settings: the language and the 60 days of index 1 are
        // stored all the same.
        QCOMPARE(userKey(QStringLiteral("System/LogSavingdays")).toInt(), 60);
        QVERIFY(pagetest::toasts().all().isEmpty());
        // The same language again: no question, "Success!".
        form.onApply();
        QVERIFY(noExitPending());
        QCOMPARE(pagetest::toasts().all(), QStringList{QStringLiteral("Success!")});
    }

    // A stored identifier without its translation file (the system locale's name, a language
    // whose file has gone) leaves the program in English: the box shows English, and an Apply
    // without edits keeps it English, without a restart question.
    void aLanguageWithoutItsFileShowsAndStaysEnglish_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("stored");
        // In the first three rows a translation is there but does not match the stored name, so
        // the form must not slip to the one it has. The last row has no folder at all.
        const QStringList chinese{"SimpChinese.qm", "SimpChinese_Qt.qm"};
        QTest::newRow("C") << chinese << QStringLiteral("C");
        QTest::newRow("en_US") << chinese << QStringLiteral("en_US");
        QTest::newRow("unknown") << chinese << QStringLiteral("Klingon");
        QTest::newRow("no translations at all") << QStringList() << QStringLiteral("Russian");
    }

    void aLanguageWithoutItsFileShowsAndStaysEnglish()
    {
        QFETCH(QStringList, files);
        QFETCH(QString, stored);
        useTranslations(files);
        setAppKeys({{"Local/language", stored}});
        CSysBaseConfig form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QCOMPARE(form.languageBox()->currentText(), QStringLiteral("English"));
        // The data is checked along with the text, since the data could still carry the stored
        // name behind a label that reads English.
        QCOMPARE(form.languageBox()->currentData().toString(), QStringLiteral("English"));
        QString question;
        // No box is expected. If one came, its text would be caught and its last button clicked,
        // so the comparison below would fail instead of Apply hanging.
        pagetest::onNextBox([&question](CMessageBox* box) {
            question = box->textLabel()->text();
            box->textButtons().last()->click();
        });
        QTest::mouseClick(form.applyButton(), Qt::LeftButton);
        QVERIFY(noExitPending());
        QCOMPARE(question, QString());
        // The hook was not used up, as no box came, and it refers to the local question; it is
        // dropped before that goes.
        CMessageBox::setAnswerHook(nullptr);
        QCOMPARE(getLanguage(), QStringLiteral("English"));
        // Apply replaces the stored name in the file, so "Klingon" becomes "English" there and
        // does not come back at the next start.
        QCOMPARE(appKey(QStringLiteral("Local/language")).toString(), QStringLiteral("English"));
        QCOMPARE(pagetest::toasts().all(), QStringList{QStringLiteral("Success!")});
        // Shown again, the box still says English.
        form.hide();
        form.show();
        QCOMPARE(form.languageBox()->currentText(), QStringLiteral("English"));
    }
};

PAGE_TEST(TestSettingsApply);
#include "test_settings_apply.moc"
