/*
 * Shows the client's general settings in a form and stores them per user or for the whole program.
 * The constructor builds the widgets, fills the boxes and connects the signals; each show then
 * loads the stored values over whatever the form held. Browse and most of Default change only the
 * fields, and Apply checks the capture interval before it writes anything, then stores all values
 * and gathers the results into one flag. Three check boxes (remember password, auto login, auto
 * start) keep each other consistent through their state slots, during loading as well as on a
 * click. A changed language may end the event loop with a restart code.
 */
#include "gui/users/CSysBaseConfig.h"

#include "PelkoClient.h"
#include "gui/alarms/CAlarmInfoWidget.h"
#include "gui/app/AppDirectory.h"
#include "gui/app/AutoCapture.h"
#include "gui/app/ClientSettings.h"
#include "gui/app/FuncWidgetManager.h"
#include "gui/app/GlobalData.h"
#include "gui/app/GlobalLogic.h"
#include "gui/app/LogonAutostart.h"
#include "gui/app/PasswordCipher.h"
#include "gui/app/SqlLogManager.h"
#include "gui/app/UserFolder.h"
#include "gui/widgets/BoundedNumber.h"
#include "gui/widgets/CMessageBox.h"
#include "gui/widgets/Choosers.h"
#include "gui/widgets/FancyMessageBox.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpacerItem>
#include <QToolButton>
#include <cstring>

namespace {

// The position in this table is the index in the combo box, so the constructor must add its items
// in the same order. The first entry is also the default for a missing setting and the fallback
// for an unknown one.
const int kLogDays[] = {30, 60, 90};
// Tied to the alarm combo box by position, with the first entry as default, just as the log days
// are.
const int kAlarmMaximums[] = {30000, 60000, 90000};

// These keys are read in load() and written in onApply() under the logged-in user's name, so a
// renamed key makes the values already stored under the old one fall back to their defaults.
const QString kLogDaysKey = QStringLiteral("System/LogSavingdays");
const QString kAlarmMaximumKey = QStringLiteral("System/MaxAlarmInfoNum");
const QString kResumePreviewKey = QStringLiteral("Monitor/ResumePreview");
const QString kAutoStreamKey = QStringLiteral("Monitor/AutoStream");
// The program's own language: the identifier of the item that every form offers.
const char* const kEnglish = "English";

// The language names the form shows for the translation identifiers it knows.
[[maybe_unused]] const char* const kLanguageNames[] = {
    QT_TRANSLATE_NOOP("CSysBaseConfig", "SimpChinese"), QT_TRANSLATE_NOOP("CSysBaseConfig", "Russian"),
    QT_TRANSLATE_NOOP("CSysBaseConfig", "TradChinese"), QT_TRANSLATE_NOOP("CSysBaseConfig", "Portugues(Br)"),
    QT_TRANSLATE_NOOP("CSysBaseConfig", "English"),
};

// Turns a combo box index into its table value. N is deduced from the array, so a longer table
// needs no change here.
template <size_t N> int valueAt(const int (&values)[N], int index)
{
    // A box without a selection reports -1, which gives the first value, as does an index past the
    // end.
    return index >= 0 && index < int(N) ? values[index] : values[0];
}

// The reverse of valueAt(): finds the position of a stored value in its table.
template <size_t N> int indexOf(const int (&values)[N], int value)
{
    for (size_t i = 0; i < N; ++i) {
        if (values[i] == value)
            return int(i);
    }
    // A value that is not in the table selects the first entry, not the nearest one: 45 days gives
    // index 0, hence 30 days, and the next Apply stores that 30.
    return 0;
}

// The logged-in client user's record; the password in it is plain text, so callers wipe it.
Pelko_UserInfo loggedInUser()
{
    // Zeroed first, so that a field the call leaves untouched reads as empty and not as stack
    // garbage.
    Pelko_UserInfo user;
    std::memset(&user, 0, sizeof user);
    CGlobalLogic::instance()->getLoginedUser(&user);
    return user;
}

// Overwrites memory that held a password.
void wipe(void* data, size_t size)
{
    // The writes go through a volatile pointer because the compiler could otherwise drop them as
    // useless when the buffer is not read again, as with a local variable about to go out of
    // scope.
    volatile auto* bytes = static_cast<volatile unsigned char*>(data);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = 0;
}

// Converts a fixed-size character field in the local 8-bit encoding. The length stops at the first
// null or at the field's size, so a name that fills the field without a terminator is not read
// past its end.
QString localText(const char* text, size_t size)
{
    return QString::fromLocal8Bit(text, int(strnlen(text, size)));
}

// The remembered password as the settings keep it: the cipher text of the user's password.
// Empty when it cannot be enciphered.
QString cipheredPassword(const Pelko_UserInfo& user)
{
    // One byte longer than the record's field and zeroed, so a password that fills the whole field
    // still ends in a null.
    char plain[sizeof user.Password + 1] = {};
    std::memcpy(plain, user.Password, sizeof user.Password);
    char cipher[kPasswordBufferSize] = {};
    const bool ciphered = encryptPassword(plain, cipher, int(sizeof cipher));
    // Wiped before either result is returned, so the plain copy goes even when enciphering fails.
    wipe(plain, sizeof plain);
    return ciphered ? QString::fromLatin1(cipher) : QString();
}

// The parent owns the button and deletes it. The object name is what style sheet selectors match;
// the constructor later replaces it for four of the buttons.
QToolButton* toolButton(QWidget* parent, const char* name, const QString& text)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setText(text);
    return button;
}

QCheckBox* checkBox(QWidget* parent, const char* name, const QString& text)
{
    auto* box = new QCheckBox(text, parent);
    box->setObjectName(QLatin1String(name));
    return box;
}

QLabel* label(QWidget* parent, const char* name, const QString& text)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    return l;
}

} // namespace

// The order matters: buildForm() creates the widgets that everything after it uses, and the
// connections are made before the first load(), so that loading already runs the coupling slots.
CSysBaseConfig::CSysBaseConfig(QWidget* parent) : QWidget(parent)
{
    // The alarm list of this form only takes each new maximum at once; it is never shown.
    m_alarmList = new CAlarmInfoWidget(this);
    m_alarmList->hide();
    buildForm();

    // The items follow the order of kLogDays and kAlarmMaximums: "60days" at index 1 stands for
    // kLogDays[1], which is 60. The texts are translated and never parsed back into numbers.
    m_logDays->addItems({tr("30days"), tr("60days"), tr("90days")});
    m_alarmMaximum->addItems({tr("30000"), tr("60000"), tr("90000")});
    fillLanguages();
    // Attaches the bounds and the field's name to the line edit; onApply() later asks
    // kit::numberRefusal() about the same field.
    kit::boundNumber(m_captureInterval, kMinCaptureSeconds, kMaxCaptureSeconds, tr("Auto capture interval"));
    // Matches the unticked auto capture box the form starts with; from then on the box's slot and
    // load() keep the two in step.
    m_captureInterval->setEnabled(false);

    // The skin's style sheet styles these buttons by name.
    for (QToolButton* button : {m_apply, m_default, m_pictureBrowse, m_downloadBrowse})
        button->setObjectName(QStringLiteral("CommonToolButton"));

    connect(m_apply, &QToolButton::clicked, this, &CSysBaseConfig::onApply);
    connect(m_pictureBrowse, &QToolButton::clicked, this, &CSysBaseConfig::onOpenFilePath);
    connect(m_default, &QToolButton::clicked, this, &CSysBaseConfig::onSettingDefault);
    connect(m_showWizardButton, &QToolButton::clicked, this, &CSysBaseConfig::onShowWizard);
    connect(m_downloadBrowse, &QToolButton::clicked, this, &CSysBaseConfig::onOpenDownloadFilePath);
    connect(m_rememberPassword, &QCheckBox::stateChanged, this,
            &CSysBaseConfig::onCheckRememberPswStateChanged);
    connect(m_autoLogin, &QCheckBox::stateChanged, this, &CSysBaseConfig::onCheckAutoLoginStateChanged);
    connect(m_autoStart, &QCheckBox::stateChanged, this, &CSysBaseConfig::onCheckAutoStartAppStateChanged);
    connect(m_autoCapture, &QCheckBox::stateChanged, this, &CSysBaseConfig::onAutoCaptureStateChanged);
    // Directly, so the timer runs with the new interval before Apply goes on; the only connection.
    connect(this, &CSysBaseConfig::sig_autoCapture, CAutoCapture::instance(), &CAutoCapture::onAutoCapture,
            Qt::DirectConnection);

    m_showWizardButton->hide();
    // The wizard is offered to local accounts only.
    if (getLoginInfo().accountType != 0)
        m_showWizard->hide();
}

// Lays out a grid of thirteen rows: settings in rows 0 to 10, a stretching gap in row 11 and the
// Apply and Default buttons in row 12. Every widget gets this form as its parent, which therefore
// deletes it.
void CSysBaseConfig::buildForm()
{
    setObjectName(QStringLiteral("CSysBaseConfig"));
    setWindowTitle(tr("CSysBaseConfig"));
    resize(807, 455);
    auto* grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout_2"));
    grid->setSpacing(6);
    grid->setContentsMargins(11, 11, 11, 11);

    QLabel* logDaysLabel = label(this, "labelLogRetentionTime", tr("Log Saved Time"));
    logDaysLabel->setMinimumWidth(120);
    grid->addWidget(logDaysLabel, 0, 0, 1, 2);
    m_logDays = new QComboBox(this);
    m_logDays->setObjectName(QStringLiteral("comboBoxLogRetentionTime"));
    m_logDays->setFixedWidth(120);
    grid->addWidget(m_logDays, 0, 2, 1, 4);
    grid->addWidget(label(this, "labelAlarmInfoNum", tr("Alarm infomation number")), 0, 7);
    m_alarmMaximum = new QComboBox(this);
    m_alarmMaximum->setObjectName(QStringLiteral("comboBoxAlarmInfoNum"));
    grid->addWidget(m_alarmMaximum, 0, 8);

    QLabel* languageLabel = label(this, "label_2", tr("Language"));
    languageLabel->setMinimumWidth(120);
    grid->addWidget(languageLabel, 1, 0, 1, 2);
    m_language = new QComboBox(this);
    m_language->setObjectName(QStringLiteral("comboBoxLanguage"));
    m_language->setFixedWidth(120);
    grid->addWidget(m_language, 1, 2, 1, 4);

    QLabel* pictureLabel = label(this, "label_3", tr("Picture Path"));
    pictureLabel->setMinimumWidth(120);
    grid->addWidget(pictureLabel, 2, 0, 1, 2);
    // The folders change only through Browse and Default.
    m_picturePath = new QLineEdit(this);
    m_picturePath->setObjectName(QStringLiteral("lineEditPicturePath"));
    m_picturePath->setEnabled(false);
    m_picturePath->setMinimumWidth(400);
    m_picturePath->setContextMenuPolicy(Qt::NoContextMenu);
    grid->addWidget(m_picturePath, 2, 2, 1, 7);
    m_pictureBrowse = toolButton(this, "toolButtonBrowse", tr("Browse"));
    m_pictureBrowse->setMinimumSize(80, 25);
    grid->addWidget(m_pictureBrowse, 2, 9);

    grid->addWidget(label(this, "labelDownloadPath", tr("Download Path")), 3, 0);
    m_downloadPath = new QLineEdit(this);
    m_downloadPath->setObjectName(QStringLiteral("lineEditDownloadPath"));
    m_downloadPath->setEnabled(false);
    grid->addWidget(m_downloadPath, 3, 2, 1, 7);
    m_downloadBrowse = toolButton(this, "toolButtonDownloadBrowse", tr("Browse"));
    m_downloadBrowse->setMinimumSize(80, 25);
    grid->addWidget(m_downloadBrowse, 3, 9);

    m_autoCapture = checkBox(this, "checkBoxAutoCapture", tr("Auto capture"));
    grid->addWidget(m_autoCapture, 4, 0);
    m_captureInterval = new QLineEdit(this);
    m_captureInterval->setObjectName(QStringLiteral("lineEditAutoCapture"));
    m_captureInterval->setMaximumSize(70, 20);
    grid->addWidget(m_captureInterval, 4, 2, 1, 2);
    grid->addWidget(label(this, "labelCaptureTime", tr("second")), 4, 4);

    m_rememberPassword = checkBox(this, "checkBoxRememberPassword", tr("Remember login password"));
    grid->addWidget(m_rememberPassword, 5, 0, 1, 3);
    m_autoLogin = checkBox(this, "checkBoxAutoLogin", tr("Auto login"));
    grid->addWidget(m_autoLogin, 6, 0);
    m_autoStart = checkBox(this, "checkBoxAutoStartApp", tr("Auto start application"));
    grid->addWidget(m_autoStart, 7, 0, 1, 3);
    m_autoStream =
        checkBox(this, "checkBoxAutoSelectStream", tr("Auto Switching between Sub Stream and Main Stream"));
    grid->addWidget(m_autoStream, 8, 0, 1, 7);
    m_resumePreview = checkBox(this, "checkBoxResumeLastPreviewStatus", tr("Resume the last preview status"));
    grid->addWidget(m_resumePreview, 9, 0, 1, 4);
    m_showWizard = checkBox(this, "checkBoxShowWizard", tr("Show Start Up Wizard"));
    grid->addWidget(m_showWizard, 10, 0, 1, 3);
    m_showWizardButton = toolButton(this, "toolButtonShowWizard", tr("Show Wizard"));
    m_showWizardButton->setMinimumHeight(25);
    m_showWizardButton->setMaximumHeight(30);
    grid->addWidget(m_showWizardButton, 10, 3, 1, 3);
    // The rest of rows 1 to 10, right of the controls.
    grid->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 1, 10, 10, 1);

    // Takes up spare height, so the settings stay together at the top and the buttons at the
    // bottom when the form grows.
    grid->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding), 11, 0, 1, 11);
    auto* buttons = new QGridLayout;
    buttons->setObjectName(QStringLiteral("gridLayout"));
    buttons->setSpacing(6);
    // This spacer and the one in column 3 both expand, which keeps the two buttons near the middle
    // of the row.
    buttons->addItem(new QSpacerItem(348, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 0, 0);
    m_apply = toolButton(this, "toolButtonApply", tr("Apply"));
    m_apply->setMinimumSize(80, 35);
    buttons->addWidget(m_apply, 0, 1);
    m_default = toolButton(this, "toolButtonDefault", tr("Default"));
    m_default->setMinimumSize(80, 35);
    buttons->addWidget(m_default, 0, 2);
    buttons->addItem(new QSpacerItem(300, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 0, 3);
    grid->addLayout(buttons, 12, 0, 1, 11);
}

// Offers one item per translation file, with the translated name as text and the file name without
// ".qm" as data. Code elsewhere looks languages up by that data, except onSettingDefault(), which
// searches the text.
void CSysBaseConfig::fillLanguages()
{
    const QDir folder(appDirectory() + QStringLiteral("/translations"));
    // Each language has its own file and one of Qt's texts ("_Qt"); the latter names none.
    for (const QString& name : folder.entryList(QDir::Files, QDir::Name | QDir::IgnoreCase)) {
        // For example, "Russian.qm" is listed, while "Russian_Qt.qm" is passed over.
        if (name.contains(QLatin1String("_Qt")) || !name.contains(QLatin1String(".qm")))
            continue;
        const QString identifier = QString(name).remove(QStringLiteral(".qm"));
        // The name is looked up at run time; an identifier without a translation is shown as it
        // stands.
        m_language->addItem(QCoreApplication::translate("CSysBaseConfig", identifier.toUtf8().constData()),
                            identifier);
    }
    // Added last and without needing a file, so the box is never empty and shownLanguage() can
    // always fall back on this item.
    m_language->addItem(tr(kEnglish), QString::fromLatin1(kEnglish));
}

// Index 1 gives 60; an index outside 0 to 2 gives 30.
int CSysBaseConfig::logDaysForIndex(int index)
{
    return valueAt(kLogDays, index);
}

// For the three table values this undoes logDaysForIndex(): 90 gives 2. Other values give 0.
int CSysBaseConfig::indexForLogDays(int days)
{
    return indexOf(kLogDays, days);
}

// Index 2 gives 90000; -1 gives 30000.
int CSysBaseConfig::alarmMaximumForIndex(int index)
{
    return valueAt(kAlarmMaximums, index);
}

// 60000 gives 1, while 100000 is not in the table and gives 0, hence 30000.
int CSysBaseConfig::indexForAlarmMaximum(int maximum)
{
    return indexOf(kAlarmMaximums, maximum);
}

// Loads on every show, so edits left without Apply are replaced by the stored values when the form
// appears again.
void CSysBaseConfig::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    load();
}

// Every check state set here fires the coupling rules as a click would, in this order.
void CSysBaseConfig::load()
{
    const int shown = m_language->findData(shownLanguage());
    if (shown >= 0)
        m_language->setCurrentIndex(shown);
    const QString userName = loggedInUserName();
    // A stored text that is no number becomes 0 in toInt(), which is not in the table either and
    // so selects the first entry.
    m_logDays->setCurrentIndex(indexForLogDays(userSetting(userName, kLogDaysKey, kLogDays[0]).toInt()));
    m_alarmMaximum->setCurrentIndex(
        indexForAlarmMaximum(userSetting(userName, kAlarmMaximumKey, kAlarmMaximums[0]).toInt()));
    // Asked of the logon entry itself, not of a setting. Ticking it also ticks auto login and
    // remember password, but their stored values are set further down and win: with auto login
    // stored as off, setting that box unticks auto start again.
    m_autoStart->setChecked(LogonAutostart().startsThisProgram());
    CGlobalLogic* logic = CGlobalLogic::instance();
    m_picturePath->setText(logic->getCapturePath());
    m_downloadPath->setText(logic->getDownloadPath());
    m_autoStream->setChecked(userSetting(userName, kAutoStreamKey, false).toBool());
    m_resumePreview->setChecked(userSetting(userName, kResumePreviewKey, false).toBool());
    m_showWizard->setChecked(getShowWizard());
    m_autoLogin->setChecked(getAutoLogin());
    m_rememberPassword->setChecked(getSavePassword());
    m_autoCapture->setChecked(getAutoCapture());
    // Set explicitly because a box whose state does not change emits no stateChanged, and its slot
    // would then not run.
    m_captureInterval->setEnabled(getAutoCapture());
    // An interval stored out of its bounds (by an older program, a hand edit) is offered within them.
    kit::setBoundedNumber(m_captureInterval, getAutoCaptureTime());
}

// Works in three stages: check the interval, store each value while applying some at once, then
// report. A failed write does not stop the later ones, so after "Save Failed!" the others may well
// have been stored.
void CSysBaseConfig::onApply()
{
    // Holds the plain password until it is enciphered near the end, so every return before that
    // point must wipe the record first.
    Pelko_UserInfo user = loggedInUser();
    const QString userName = localText(user.Name, sizeof user.Name);
    const bool autoCapture = m_autoCapture->isChecked();
    // Empty or non-numeric text becomes 0 and is compared with the minimum as such. The check
    // applies even when auto capture is off, since the interval is stored either way.
    const int interval = m_captureInterval->text().toInt();
    if (interval < kMinCaptureSeconds) {
        wipe(&user, sizeof user);
        showMessage(tr("Auto capture time interval must be more than 30 seconds"));
        return;
    }
    // Nor is an interval above the top ever stored, however the field came to hold it.
    const QString refusal = kit::numberRefusal(m_captureInterval);
    if (!refusal.isEmpty()) {
        wipe(&user, sizeof user);
        showMessage(refusal);
        return;
    }
    // Every value is stored, changed or not; each store says whether its write reached the file.
    bool written = setAutoCapture(autoCapture);
    // The call stands to the left of && here and in the lines below. With the flag first, one
    // earlier failure would short-circuit the rest and leave their values unstored.
    written = setAutoCaptureTime(interval) && written;
    emit sig_autoCapture(autoCapture, interval);

    const int days = logDaysForIndex(m_logDays->currentIndex());
    written = setUserSettings(userName, {{kLogDaysKey, days}}) && written;
    // Hands the new limit to the running log manager too, whether or not the setting was written.
    CSqlLogManager::instance()->setLogSavingDays(days);
    const int maximum = alarmMaximumForIndex(m_alarmMaximum->currentIndex());
    written = setUserSettings(userName, {{kAlarmMaximumKey, maximum}}) && written;
    m_alarmList->setMaxAlarmInfoNum(maximum);
    written = setUserSettings(userName, {{kResumePreviewKey, m_resumePreview->isChecked()}}) && written;

    const LogonAutostart autostart;
    // Ticked or not, one of the two runs on each Apply, and its result counts like that of a
    // stored setting.
    written = (m_autoStart->isChecked() ? autostart.install() : autostart.remove()) && written;

    CGlobalLogic* logic = CGlobalLogic::instance();
    // Both folders are handed over, changed or not, with "/" as the separator.
    written = logic->setCapturePath(
                  QString(m_picturePath->text()).replace(QLatin1Char('\\'), QLatin1Char('/'))) == 1 &&
              written;
    // Both folder setters are taken to have succeeded only when they return 1.
    written = logic->setDownloadPath(
                  QString(m_downloadPath->text()).replace(QLatin1Char('\\'), QLatin1Char('/'))) == 1 &&
              written;
    written = setUserSettings(userName, {{kAutoStreamKey, m_autoStream->isChecked()}}) && written;

    written = setShowWizard(m_showWizard->isChecked()) && written;
    written = setAutoLogin(m_autoLogin->isChecked()) && written;
    // Switched off, the remembered password goes too; the remembered name stays.
    const bool remember = m_rememberPassword->isChecked();
    written = setSavePassword(remember) && written;
    if (remember) {
        // An empty cipher marks the save as failed and skips setLoginInfo(), so an empty password
        // is never stored as the remembered one.
        const QString cipher = cipheredPassword(user);
        written = !cipher.isEmpty() && setLoginInfo(userName, cipher, user.AccountType) && written;
    }
    // Nothing below needs the password, so the remaining returns have nothing to wipe.
    wipe(&user, sizeof user);

    const QString language = m_language->currentData().toString();
    // Only a language other than the one shown needs a restart; the store keeps what the box shows
    // (a stored identifier without its file becomes "English" with no question).
    const bool languageChanged = language != shownLanguage();
    // The comparison with shownLanguage() has to come before this write, because that function
    // reads the stored language. Afterwards the two would be equal and the restart question would
    // never appear.
    if (language != getLanguage())
        written = setLanguage(language) && written;
    // A restart would lose what was not written: it is offered only when everything was.
    if (!written) {
        showMessage(tr("Save Failed!"));
        return;
    }
    if (!languageChanged) {
        showMessage(tr("Success!"));
        return;
    }
    // The answer 0 is treated as "Yes"; with any other answer the new language stays stored and
    // the program keeps running.
    const int answer = CMessageBox::question(window(), tr("Prompt"),
                                             tr("Do you want to restart this application immediately?"),
                                             tr("Yes"), tr("No"));
    if (answer == 0)
        restart(userName);
}

// Gives the identifier that the language box can really show. It relies on fillLanguages() having
// run, since the box's items serve as the list of available languages.
QString CSysBaseConfig::shownLanguage() const
{
    // A stored identifier without a translation file ("C", "en_US" from the system locale, a
    // language since removed) leaves the program in its own language.
    const QString stored = getLanguage();
    return m_language->findData(stored) >= 0 ? stored : QString::fromLatin1(kEnglish);
}

// Saves what the next run should pick up, then asks the event loop to end.
void CSysBaseConfig::restart(const QString& userName)
{
    CFuncWidgetManager::instance()->storeMonitorPages();
    // Read back: the value this Apply has just stored.
    const QString folder = userFolder(userName);
    // The preview is saved only when there is a user folder to hold it and the user wants it
    // resumed.
    if (!folder.isEmpty() && userSetting(userName, kResumePreviewKey, false).toBool())
        savePreview(folder);
    // Only requests the end: control returns through onApply() first, and then exec() returns this
    // code to its caller, which can tell a restart from a normal exit by it.
    QCoreApplication::exit(kRestartExitCode);
}

// Opens the chooser at the field's current folder, or at "/home" when the field is empty. The
// callers take an empty result as no choice and leave their field alone.
QString CSysBaseConfig::chooseFolder(const QLineEdit* field)
{
    const QString start = field->text().isEmpty() ? QStringLiteral("/home") : field->text();
    return kit::chooseFolder(this, tr("Open Directory"), start);
}

// Changes the field only; the folder takes effect with Apply.
void CSysBaseConfig::onOpenFilePath()
{
    const QString folder = chooseFolder(m_picturePath);
    if (!folder.isEmpty())
        m_picturePath->setText(folder);
}

void CSysBaseConfig::onOpenDownloadFilePath()
{
    const QString folder = chooseFolder(m_downloadPath);
    if (folder.isEmpty())
        return;
    // A path of exactly the maximum length passes. The size counts UTF-16 units, not bytes, and a
    // refused path leaves the previous one in the field.
    if (folder.size() > kMaxDownloadPathLength) {
        showMessage(tr("Download path is too long, please reset the download path"));
        return;
    }
    m_downloadPath->setText(folder);
}

// Resets the form and stores the two limits at once: index 0 means 30 days and 30000 alarms.
// Leaving the form without Apply therefore keeps these two but drops the other defaults.
void CSysBaseConfig::onSettingDefault()
{
    const QString userName = loggedInUserName();
    m_logDays->setCurrentIndex(0);
    m_alarmMaximum->setCurrentIndex(0);
    const int days = logDaysForIndex(0);
    const int maximum = alarmMaximumForIndex(0);
    // The two limits are the only values Default stores; the rest waits for Apply.
    const bool written = setUserSettings(userName, {{kLogDaysKey, days}, {kAlarmMaximumKey, maximum}});
    CSqlLogManager::instance()->setLogSavingDays(days);
    m_alarmList->setMaxAlarmInfoNum(maximum);

    const QString folder = userFolder(userName);
    // Without a user folder both paths stay as they are, since "/pictures" alone would point at
    // the file system's root.
    if (!folder.isEmpty()) {
        m_picturePath->setText(folder + QStringLiteral("/pictures"));
        m_downloadPath->setText(folder + QStringLiteral("/downloads"));
    }
    // Searches by displayed text, so the name goes through tr() just as it did when the item was
    // added. If it is not listed, the first item is taken.
    const int chinese = m_language->findText(tr("SimpChinese"), Qt::MatchExactly | Qt::MatchCaseSensitive);
    m_language->setCurrentIndex(chinese >= 0 ? chinese : 0);
    // Unticking a box can only untick others, so the order does not matter here. Unticking auto
    // capture also disables the interval field.
    for (QCheckBox* box : {m_autoCapture, m_autoStart, m_resumePreview, m_autoStream, m_showWizard,
                           m_autoLogin, m_rememberPassword})
        box->setChecked(false);
    // Apply reads the interval even while the field is disabled, so it needs a number here.
    m_captureInterval->setText(QStringLiteral("60"));
    if (!written)
        showMessage(tr("Save Failed!"));
}

void CSysBaseConfig::onShowWizard() {}

// Auto login and auto start both depend on the remembered password, so losing it switches them
// off; ticking it demands nothing of them.
void CSysBaseConfig::onCheckRememberPswStateChanged(int state)
{
    if (state == Qt::Checked)
        return;
    m_autoStart->setChecked(false);
    m_autoLogin->setChecked(false);
}

// Auto start requires auto login and cannot stay on without it. Ticking auto login leaves the
// other boxes as they are.
void CSysBaseConfig::onCheckAutoLoginStateChanged(int state)
{
    if (state != Qt::Checked)
        m_autoStart->setChecked(false);
}

// Ticking auto start pulls in the two settings it needs, while unticking it leaves them on. The
// slots cannot call each other endlessly: the ones triggered here return at once on a ticked box,
// and setting an unchanged state emits nothing.
void CSysBaseConfig::onCheckAutoStartAppStateChanged(int state)
{
    if (state != Qt::Checked)
        return;
    m_rememberPassword->setChecked(true);
    m_autoLogin->setChecked(true);
}

// The interval can be edited only while auto capture is ticked; its text is kept when the box is
// unticked.
void CSysBaseConfig::onAutoCaptureStateChanged(int state)
{
    m_captureInterval->setEnabled(state == Qt::Checked);
}
