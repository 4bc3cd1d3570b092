/*
 * Shows a device's general settings in a form and writes the form back into the same record,
 * m_record. The constructor builds the widgets and fills the fixed lists; onUpdateConfig fills in
 * the values and rebuilds the language and video standard lists from the record. onSaveConfig
 * works only after such a fill for the bound device and channel. Values the form cannot express,
 * such as an unlisted time zone, stay in the record as loaded. The daylight saving points have no
 * field here: a dialog edits them directly in the record.
 */
#include "gui/remoteconfig/system/CSystemConfig.h"
#include "gui/remoteconfig/FormKit.h"

#include "gui/remoteconfig/channel/CDSTSettingDlg.h"
#include "gui/widgets/FancyMessageBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QTimeEdit>
#include <QToolButton>
#include <cstring>

namespace {

constexpr int kGeneralType = 37;

struct TimeZone
{
    const char* label;
    // Hours times 100 plus minutes, signed as a whole: -330 stands for three and a half hours
    // behind UTC.
    int hhmm;
};

// The row number is never stored: the offset is, by way of storedMinutes, so rows can be inserted
// freely. kTimeZones has to grow with them, and a bound larger than the list would leave entries
// with a null label.
const TimeZone kTimeZoneRows[CSystemConfig::kTimeZones] = {
    {QT_TRANSLATE_NOOP("CSystemConfig", "[UTC-12:00]"), -1200},
    {QT_TRANSLATE_NOOP("CSystemConfig", "[UTC-11:00]"), -1100},
    {QT_TRANSLATE_NOOP("CSystemConfig", "[UTC-10:00]"), -1000},
    {QT_TRANSLATE_NOOP("CSystemConfig", "[UTC-09:00]"), -900},
    {QT_TRANSLATE_NOOP("CSystemConfig", "[UTC-08:00]"), -800},
    {QT_TRANSLATE_NOOP("CSystemConfig", "[UTC-07:00]"), -700},
    {QT_TRANSLATE_NOOP("CSystemConfig", "[UTC-06:00]"), -600},
    {QT_TRANSLATE_NOOP("CSystemConfig", "[UTC-05:00]"), -500},
    {QT_TRANSLATE_NOOP("CSystemConfig", "[UTC-04:00]"), -400},
    {QT_TRANSLATE_NOOP("CSystemConfig", "[UTC-03:30]"), -330},
    {QT_TRANSLATE_NOOP("CSystemConfig", "[UTC-03:00]"), -300},
    {QT_TRANSLATE_NOOP("CSystemConfig", "[UTC-02:00]"), -200},
    {QT_TRANSLATE_NOOP("CSystemConfig", "[UTC-01:00]"), -100},
    {QT_TRANSLATE_NOOP("CSystemConfig", "[UTC+00:00]"), 0},
    {QT_TRANSLATE_NOOP("CSystemConfig", "[UTC+01:00]"), 100},
    {QT_TRANSLATE_NOOP("CSystemConfig", "[UTC+02:00]"), 200},
    {QT_TRANSLATE_NOOP("CSystemConfig", "[UTC+03:00]"), 300},
    {QT_TRANSLATE_NOOP("CSystemConfig", "[UTC+03:30]"), 330},
    {QT_TRANSLATE_NOOP("CSystemConfig", "[UTC+04:00]"), 400},
    {QT_TRANSLATE_NOOP("CSystemConfig", "[UTC+04:30]"), 430},
    {QT_TRANSLATE_NOOP("CSystemConfig", "[UTC+05:00]"), 500},
    {QT_TRANSLATE_NOOP("CSystemConfig", "[UTC+05:30]"), 530},
    {QT_TRANSLATE_NOOP("CSystemConfig", "[UTC+05:45]"), 545},
    {QT_TRANSLATE_NOOP("CSystemConfig", "[UTC+06:00]"), 600},
    {QT_TRANSLATE_NOOP("CSystemConfig", "[UTC+06:30]"), 630},
    {QT_TRANSLATE_NOOP("CSystemConfig", "[UTC+07:00]"), 700},
    {QT_TRANSLATE_NOOP("CSystemConfig", "[UTC+08:00]"), 800},
    {QT_TRANSLATE_NOOP("CSystemConfig", "[UTC+09:00]"), 900},
    {QT_TRANSLATE_NOOP("CSystemConfig", "[UTC+09:30]"), 930},
    {QT_TRANSLATE_NOOP("CSystemConfig", "[UTC+10:00]"), 1000},
    {QT_TRANSLATE_NOOP("CSystemConfig", "[UTC+11:00]"), 1100},
    {QT_TRANSLATE_NOOP("CSystemConfig", "[UTC+12:00]"), 1200},
    {QT_TRANSLATE_NOOP("CSystemConfig", "[UTC+13:00]"), 1300},
};

// The index is the language code kept in the record, so "Italian" is code 3, and the order must
// not change. The spelling matters too: onUpdateConfig compares these names byte for byte with
// those the device lists.
const char* const kLanguageNames[CSystemConfig::kLanguages] = {
    QT_TRANSLATE_NOOP("CSystemConfig", "English"),     QT_TRANSLATE_NOOP("CSystemConfig", "SimpChinese"),
    QT_TRANSLATE_NOOP("CSystemConfig", "TradChinese"), QT_TRANSLATE_NOOP("CSystemConfig", "Italian"),
    QT_TRANSLATE_NOOP("CSystemConfig", "Spanish"),     QT_TRANSLATE_NOOP("CSystemConfig", "Japanese"),
    QT_TRANSLATE_NOOP("CSystemConfig", "Russian"),     QT_TRANSLATE_NOOP("CSystemConfig", "French"),
    QT_TRANSLATE_NOOP("CSystemConfig", "German"),      QT_TRANSLATE_NOOP("CSystemConfig", "Portugal"),
    QT_TRANSLATE_NOOP("CSystemConfig", "Turkey"),      QT_TRANSLATE_NOOP("CSystemConfig", "Poland"),
    QT_TRANSLATE_NOOP("CSystemConfig", "Romanian"),    QT_TRANSLATE_NOOP("CSystemConfig", "Hungarian"),
    QT_TRANSLATE_NOOP("CSystemConfig", "Finnish"),     QT_TRANSLATE_NOOP("CSystemConfig", "Estonian"),
    QT_TRANSLATE_NOOP("CSystemConfig", "Korean"),      QT_TRANSLATE_NOOP("CSystemConfig", "Farsi"),
    QT_TRANSLATE_NOOP("CSystemConfig", "Dansk"),       QT_TRANSLATE_NOOP("CSystemConfig", "Thai"),
    QT_TRANSLATE_NOOP("CSystemConfig", "Greek"),       QT_TRANSLATE_NOOP("CSystemConfig", "Vietnamese"),
    QT_TRANSLATE_NOOP("CSystemConfig", "Ukrainian"),   QT_TRANSLATE_NOOP("CSystemConfig", "Brazilian"),
    QT_TRANSLATE_NOOP("CSystemConfig", "Hebrew"),      QT_TRANSLATE_NOOP("CSystemConfig", "Indonesian"),
    QT_TRANSLATE_NOOP("CSystemConfig", "Arabic"),      QT_TRANSLATE_NOOP("CSystemConfig", "Swedish"),
    QT_TRANSLATE_NOOP("CSystemConfig", "Czech"),       QT_TRANSLATE_NOOP("CSystemConfig", "Bulgarian"),
    QT_TRANSLATE_NOOP("CSystemConfig", "Slovakia"),    QT_TRANSLATE_NOOP("CSystemConfig", "Dutch"),
};

// A text field of the record, up to its first NUL or its end.
QString textOf(const char* field, size_t size)
{
    // strnlen stops at the field's size, so a name that fills its field without a closing NUL is
    // not read past the end.
    return QString::fromLocal8Bit(field, int(strnlen(field, size)));
}

// The row of a list, or no current row when the value is outside it.
void selectRow(QComboBox* combo, int row)
{
    // Works as a pair with rowOr: a value without a row shows as no selection, and the save then
    // leaves that value in the record alone.
    combo->setCurrentIndex(row >= 0 && row < combo->count() ? row : -1);
}

// The current row, or the loaded value when the list has none.
int32_t rowOr(const QComboBox* combo, int32_t loaded)
{
    return combo->currentIndex() >= 0 ? combo->currentIndex() : loaded;
}

} // namespace

const char* CSystemConfig::timeZoneLabel(int row)
{
    return row >= 0 && row < kTimeZones ? kTimeZoneRows[row].label : "";
}

// A row outside the table gives 0, the same value as the UTC+00:00 row, so the result alone does
// not tell the two apart.
int CSystemConfig::timeZoneData(int row)
{
    return row >= 0 && row < kTimeZones ? kTimeZoneRows[row].hhmm : 0;
}

const char* CSystemConfig::languageName(int code)
{
    return code >= 0 && code < kLanguages ? kLanguageNames[code] : "";
}

// Turns an hhmm offset into the record's form: minutes with the sign reversed, positive west of
// UTC. For 530 this is -(5 * 60 + 30) = -330; for -330 it is 3 * 60 + 30 = 210.
int CSystemConfig::storedMinutes(int hhmm)
{
    const int sign = hhmm < 0 ? -1 : 1;
    const int a = hhmm * sign;
    return -sign * ((a / 100) * 60 + a % 100);
}

// Widgets are created with empty texts where retranslateUi supplies them, so that call has to stay
// last, when every label exists. The combo boxes start empty too and get their items from the
// constructor or from a record.
void CSystemConfig::Form::setupUi(QWidget* page)
{
    page->setObjectName("CSystemConfig");
    page->resize(855, 504);
    grid = new QGridLayout(page);
    grid->setContentsMargins(40, 40, 40, 40);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(15);
    labelTimeZone = formkit::label(page, "labelTimeZone", QString());
    comboBoxTimeZone = formkit::choiceBox(page, "comboBoxTimeZone", {});
    comboBoxTimeZone->setMinimumWidth(280);
    grid->addWidget(labelTimeZone, 0, 0);
    grid->addWidget(comboBoxTimeZone, 0, 1, 1, 3);

    label_2 = formkit::label(page, "label_2", QString());
    dateEditDate = new QDateEdit(page);
    dateEditDate->setObjectName("dateEditDate");
    dateEditDate->setMaximumWidth(100);
    timeEditTime = new QTimeEdit(page);
    timeEditTime->setObjectName("timeEditTime");
    timeEditTime->setMaximumWidth(100);
    checkBoxDST = new QCheckBox(page);
    checkBoxDST->setObjectName("checkBoxDST");
    toolButtonDSTSetting = new QToolButton(page);
    toolButtonDSTSetting->setObjectName("toolButtonDSTSetting");
    toolButtonDSTSetting->setMaximumSize(60, 30);
    grid->addWidget(label_2, 1, 0);
    grid->addWidget(dateEditDate, 1, 1);
    grid->addWidget(timeEditTime, 1, 2);
    grid->addWidget(checkBoxDST, 1, 3);
    grid->addWidget(toolButtonDSTSetting, 1, 4);

    label_3 = formkit::label(page, "label_3", QString());
    comboBoxDateFormat = formkit::choiceBox(page, "comboBoxDateFormat", {});
    comboBoxDateFormat->setMaximumWidth(120);
    label_4 = formkit::label(page, "label_4", QString());
    comboBoxDateSeparator = formkit::choiceBox(page, "comboBoxDateSeparator", {});
    comboBoxDateSeparator->setMaximumWidth(120);
    label_5 = formkit::label(page, "label_5", QString());
    comboBoxTimeFormat = formkit::choiceBox(page, "comboBoxTimeFormat", {});
    label_6 = formkit::label(page, "label_6", QString());
    comboBoxLanguage = formkit::choiceBox(page, "comboBoxLanguage", {});
    label_7 = formkit::label(page, "label_7", QString());
    comboBoxOprWhenDiskFull = formkit::choiceBox(page, "comboBoxOprWhenDiskFull", {});
    label_8 = formkit::label(page, "label_8", QString());
    comboBoxVideoStandard = formkit::choiceBox(page, "comboBoxVideoStandard", {});
    const std::pair<QLabel*, QComboBox*> rows[] = {
        {label_3, comboBoxDateFormat}, {label_4, comboBoxDateSeparator},   {label_5, comboBoxTimeFormat},
        {label_6, comboBoxLanguage},   {label_7, comboBoxOprWhenDiskFull}, {label_8, comboBoxVideoStandard}};
    // The six pairs take grid rows 2 to 7. The standby time, the stretch and the buttons have
    // fixed rows 8, 9 and 10, so one more pair here means moving those down.
    int row = 2;
    for (const auto& r : rows) {
        grid->addWidget(r.first, row, 0);
        grid->addWidget(r.second, row, 1);
        ++row;
    }
    label_9 = formkit::label(page, "label_9", QString());
    lineEditStandbyTime = formkit::numberEdit(page, "lineEditStandbyTime", 0, 60,
                                              CSystemConfig::tr("Standby Time"), 0, formkit::Menu::Own);
    lineEditStandbyTime->setMaximumWidth(120);
    label_10 = formkit::label(page, "label_10", QString());
    grid->addWidget(label_9, 8, 0);
    grid->addWidget(lineEditStandbyTime, 8, 1);
    grid->addWidget(label_10, 8, 2);
    grid->setRowStretch(9, 1);

    const formkit::Buttons buttons = formkit::applyOkCancel(
        page, CSystemConfig::tr("Apply"), CSystemConfig::tr("OK"), CSystemConfig::tr("Cancel"));
    toolButtonApply = buttons.apply;
    toolButtonOK = buttons.ok;
    toolButtonCancel = buttons.cancel;
    grid->addLayout(buttons.row, 10, 0, 1, 5);
    // The empty sixth column takes up spare width, which keeps the fields together on the left.
    grid->setColumnStretch(5, 1);
    retranslateUi(page);
}

// Sets the labels, the DST box and its Setting button. The list items and the texts of Apply, OK
// and Cancel are given where those are created and are not renewed here.
void CSystemConfig::Form::retranslateUi(QWidget*)
{
    labelTimeZone->setText(CSystemConfig::tr("TimeZone"));
    label_2->setText(CSystemConfig::tr("System Time"));
    checkBoxDST->setText(CSystemConfig::tr("DST"));
    toolButtonDSTSetting->setText(CSystemConfig::tr("Setting"));
    label_3->setText(CSystemConfig::tr("Date Format"));
    label_4->setText(CSystemConfig::tr("Date Separator"));
    label_5->setText(CSystemConfig::tr("Time Format"));
    label_6->setText(CSystemConfig::tr("Language"));
    label_7->setText(CSystemConfig::tr("Operation When Disk Full"));
    label_8->setText(CSystemConfig::tr("Video Standard"));
    label_9->setText(CSystemConfig::tr("Standby Time"));
    label_10->setText(CSystemConfig::tr("Minutes"));
}

CSystemConfig::CSystemConfig(QWidget* parent) : CConfigPageBase(parent)
{
    // m_record is handed over by address to be pointed at the page's buffer; the other methods
    // read and write the settings through it.
    setConfigType(kGeneralType, &m_record, int(sizeof(configrecords::GENERAL_CONFIG_INFO)));
    m_ui.setupUi(this);
    // Each item carries its hhmm offset as data, and onSaveConfig reads that instead of the row
    // number.
    for (int row = 0; row < kTimeZones; ++row)
        m_ui.comboBoxTimeZone->addItem(tr(kTimeZoneRows[row].label), kTimeZoneRows[row].hhmm);
    // In this list and the three below, the row number itself is the stored value: "-" is
    // separator 1. New entries can therefore only go at the end.
    m_ui.comboBoxDateFormat->addItems({tr("YYMMDD"), tr("MMDDYY"), tr("DDMMYY")});
    m_ui.comboBoxDateSeparator->addItems({".", "-", "/"});
    m_ui.comboBoxTimeFormat->addItems({tr("24H"), tr("12H")});
    m_ui.comboBoxOprWhenDiskFull->addItems({tr("StopRecord"), tr("OverWrite")});

    connect(m_ui.toolButtonOK, &QToolButton::clicked, this, &CSystemConfig::onOK);
    connect(m_ui.toolButtonCancel, &QToolButton::clicked, this, &CSystemConfig::returnToMainPanel);
    connect(m_ui.toolButtonApply, &QToolButton::clicked, this, &CSystemConfig::onApply);
    connect(m_ui.toolButtonDSTSetting, &QToolButton::clicked, this, &CSystemConfig::onBtnDstSetting);
    connect(m_ui.checkBoxDST, &QCheckBox::stateChanged, this, &CSystemConfig::onEnableDst);
    // A zone the operator picks is written even when the device's value matched no row.
    connect(m_ui.comboBoxTimeZone, &QComboBox::activated, this, [this] { m_zoneKnown = true; });
    // These signals also fire when code sets a new value, which is why onUpdateConfig blocks them
    // while it fills the editors.
    connect(m_ui.dateEditDate, &QDateEdit::dateChanged, this, [this] { m_clockEdited = true; });
    connect(m_ui.timeEditTime, &QTimeEdit::timeChanged, this, [this] { m_clockEdited = true; });
    // A click leaves the cursor in a full part of the date or time, where a typed digit has no
    // room: the part clicked is selected, so that typing replaces it, as after Tab.
    for (QDateTimeEdit* editor :
         {static_cast<QDateTimeEdit*>(m_ui.dateEditDate), static_cast<QDateTimeEdit*>(m_ui.timeEditTime)})
        editor->findChild<QLineEdit*>()->installEventFilter(this);
}

// Acts on a release over the inner line edit of either editor and then passes the event on to the
// base class, so the click keeps its usual effect.
bool CSystemConfig::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        for (QDateTimeEdit* editor : {static_cast<QDateTimeEdit*>(m_ui.dateEditDate),
                                      static_cast<QDateTimeEdit*>(m_ui.timeEditTime)}) {
            if (watched != editor->findChild<QLineEdit*>())
                continue;
            // The press has put the cursor where the click was.
            editor->setSelectedSection(editor->currentSection());
        }
    }
    return CConfigPageBase::eventFilter(watched, event);
}

// Showing the page withdraws the permission to save until a fresh answer arrives, so values from
// an earlier visit cannot be sent. It is cleared before the base class's handler, so that an
// answer accepted from then on counts.
void CSystemConfig::showEvent(QShowEvent* event)
{
    if (event->type() == QEvent::Show)
        m_loadedFor.clear();
    CConfigPageBase::showEvent(event);
}

// Takes the values from m_record; pConfig is only passed on to the base class. An answer for
// another code, device or channel is dropped before anything in the form changes.
void CSystemConfig::onUpdateConfig(int nType, long lDeviceID, int nChannel, char* pConfig)
{
    if (nType != configType() || lDeviceID != ConfigTarget.lDeviceID || nChannel != ConfigTarget.nChannel)
        return;
    // The change points have no field: those the user set in the dialog since a failed read go
    // back into the record read again, as the fields' values go back into the form.
    if (keepingTypedValues() && m_pointsEdited) {
        m_record->dstStart = m_keptStart;
        m_record->dstEnd = m_keptEnd;
    }
    // Cleared on every accepted answer, whether or not points were put back, so kept points go
    // into one read at most.
    m_pointsEdited = false;
    const configrecords::GENERAL_CONFIG_INFO& r = *m_record;

    // The zone is shown only if the device offers it and does not withhold it. While the list is
    // hidden, onSaveConfig leaves the zone in the record untouched.
    m_ui.comboBoxTimeZone->setHidden(!(r.timeZoneOffered != 0 && r.timeZoneWithheld == 0));
    // isHidden tells whether this widget itself was hidden; isVisible would also be false as long
    // as the page is not on screen.
    m_ui.labelTimeZone->setHidden(m_ui.comboBoxTimeZone->isHidden());
    // Stays false if no row matches. The list then still shows its earlier row, and this flag
    // keeps a save from writing that row over the device's value. A stored -330, for instance,
    // selects the row with 530.
    m_zoneKnown = false;
    for (int row = 0; row < kTimeZones; ++row) {
        if (storedMinutes(kTimeZoneRows[row].hhmm) == r.timeZone) {
            m_ui.comboBoxTimeZone->setCurrentIndex(row);
            m_zoneKnown = true;
            break;
        }
    }

    m_ui.checkBoxDST->setChecked(r.dst != 0);
    // Set directly as well, because setChecked emits no signal when the box already has that
    // state, and onEnableDst would then not run.
    m_ui.toolButtonDSTSetting->setEnabled(r.dst != 0);

    const QDate date(r.year, r.month, r.day);
    const QTime time(r.hour, r.minute, r.second);
    {
        // With the signals blocked, filling the editors does not pass for an edit by the operator.
        // A date or time that is not valid leaves its editor as it was.
        const QSignalBlocker blockDate(m_ui.dateEditDate);
        const QSignalBlocker blockTime(m_ui.timeEditTime);
        if (date.isValid())
            m_ui.dateEditDate->setDate(date);
        if (time.isValid())
            m_ui.timeEditTime->setTime(time);
    }
    m_clockEdited = false;
    // UTC here only means a clock without daylight saving jumps: the device's date and time are
    // counted on as plain numbers, whatever zone this computer is in. If either part is invalid
    // the value is null, and a save then writes the clock only after an edit.
    m_readClock = date.isValid() && time.isValid() ? QDateTime(date, time, Qt::UTC) : QDateTime();
    // Measures the time since the read, which onSaveConfig adds to the clock that was read.
    m_sinceRead.start();

    selectRow(m_ui.comboBoxDateFormat, r.dateFormat);
    selectRow(m_ui.comboBoxDateSeparator, r.dateSeparator);
    selectRow(m_ui.comboBoxTimeFormat, r.timeFormat);

    m_ui.comboBoxLanguage->clear();
    // The count comes from the device, so it is held between 0 and the size of the array before it
    // is used as a loop limit.
    const int languages = qBound(0, int(r.languageCount), configrecords::kGeneralLanguages);
    for (int i = 0; i < languages; ++i) {
        const char* name = r.languages[i];
        const size_t length = strnlen(name, configrecords::kGeneralNameSize);
        for (int code = 0; code < kLanguages; ++code) {
            // Length and bytes must both agree, so a name that merely begins like a known one does
            // not match. Names not in the table get no row, which is why the code goes along as
            // item data: row and code can differ.
            if (std::strlen(kLanguageNames[code]) == length &&
                std::memcmp(kLanguageNames[code], name, length) == 0) {
                m_ui.comboBoxLanguage->addItem(tr(kLanguageNames[code]), code);
                break;
            }
        }
    }
    // The language is looked up by its code, as the rows follow the device's own order.
    const int language = m_ui.comboBoxLanguage->findData(r.language);
    if (language >= 0)
        m_ui.comboBoxLanguage->setCurrentIndex(language);

    selectRow(m_ui.comboBoxOprWhenDiskFull, r.diskFullAction);

    m_ui.comboBoxVideoStandard->clear();
    const int standards = qBound(0, int(r.videoStandardCount), configrecords::kGeneralStandards);
    // Every name within the count gets a row, known or not, because here the row number is the
    // value stored in the record.
    for (int i = 0; i < standards; ++i) {
        const QString name = textOf(r.videoStandards[i], configrecords::kGeneralNameSize);
        m_ui.comboBoxVideoStandard->addItem(tr(name.toUtf8().constData()));
    }
    selectRow(m_ui.comboBoxVideoStandard, r.videoStandard);

    m_ui.lineEditStandbyTime->setText(QString::number(r.standbyMinutes));

    // From here on onSaveConfig accepts a save, as long as the page stays bound to this device and
    // channel.
    m_loadedFor.accept(lDeviceID, nChannel);
    CConfigPageBase::onUpdateConfig(nType, lDeviceID, nChannel, pConfig);
}

void CSystemConfig::onSaveConfig()
{
    // Without a record read for the present binding, the buffer may hold another device's values
    // or none, so nothing is written or sent.
    if (!m_loadedFor.matchesBinding()) {
        refuseNotLoaded();
        return;
    }
    configrecords::GENERAL_CONFIG_INFO& r = *m_record;
    // The zone is written only if the list is shown and its row is known to be meant: matched on
    // loading or picked by the operator.
    if (!m_ui.comboBoxTimeZone->isHidden() && m_zoneKnown && m_ui.comboBoxTimeZone->currentIndex() >= 0)
        r.timeZone = storedMinutes(m_ui.comboBoxTimeZone->currentData().toInt());
    r.dst = m_ui.checkBoxDST->isChecked() ? 1 : 0;

    // An edited clock is stored as typed. Otherwise the clock that was read is moved on by the
    // whole seconds since then: read at 23:59:50 and saved 15.4 seconds later, it becomes 00:00:05
    // on the next day. Storing it unchanged would send a time that is already past. With neither,
    // the record keeps its clock fields.
    QDateTime clock;
    if (m_clockEdited)
        clock = QDateTime(m_ui.dateEditDate->date(), m_ui.timeEditTime->time(), Qt::UTC);
    else if (m_readClock.isValid())
        clock = m_readClock.addSecs(m_sinceRead.elapsed() / 1000);
    if (clock.isValid()) {
        r.year = clock.date().year();
        r.month = clock.date().month();
        r.day = clock.date().day();
        r.hour = clock.time().hour();
        r.minute = clock.time().minute();
        r.second = clock.time().second();
    }

    r.dateFormat = rowOr(m_ui.comboBoxDateFormat, r.dateFormat);
    r.dateSeparator = rowOr(m_ui.comboBoxDateSeparator, r.dateSeparator);
    r.timeFormat = rowOr(m_ui.comboBoxTimeFormat, r.timeFormat);
    // An empty language list has no current row, and the loaded code then stays.
    if (m_ui.comboBoxLanguage->currentIndex() >= 0)
        r.language = m_ui.comboBoxLanguage->currentData().toInt();
    r.diskFullAction = rowOr(m_ui.comboBoxOprWhenDiskFull, r.diskFullAction);
    r.videoStandard = rowOr(m_ui.comboBoxVideoStandard, r.videoStandard);
    bool number = false;
    const int standby = m_ui.lineEditStandbyTime->text().toInt(&number);
    // An empty standby field, or one that is no number, is stored as 0.
    r.standbyMinutes = number ? standby : 0;
    CConfigPageBase::onSaveConfig();
}

void CSystemConfig::onBtnDstSetting()
{
    configrecords::GENERAL_CONFIG_INFO& r = *m_record;
    // Both change points take the record's year before the dialog gets them, so they lie in the
    // year of the device's clock.
    r.dstEnd.year = r.year;
    r.dstStart.year = r.year;
    CDSTSettingDlg dialog(window());
    dialog.setDSTPoints(&r.dstStart, &r.dstEnd);
    if (dialog.exec() != QDialog::Accepted)
        return;
    dialog.onSaveConfig();
    dialog.getDSTPoints(&r.dstStart, &r.dstEnd);
    // After a failed read, the next answer replaces the record and would take these points with
    // it. The copies let onUpdateConfig put them back.
    if (readFailed()) {
        m_pointsEdited = true;
        m_keptStart = r.dstStart;
        m_keptEnd = r.dstEnd;
    }
}

// Only switches the Setting button; the record's own flag is written from the box in onSaveConfig.
void CSystemConfig::onEnableDst(int state)
{
    m_ui.toolButtonDSTSetting->setEnabled(state == Qt::Checked);
}

void CSystemConfig::onOK()
{
    onSaveConfig();
    emit returnToMainPanel();
}

void CSystemConfig::onApply()
{
    onSaveConfig();
}
