/*
 * Edits a linkage block through a grid of rows, keeping pending changes in the list items. fill()
 * loads the items; choosing one moves its state into the toggle or the PTZ fields, and editing
 * those puts the new state back into the chosen item. writeBack() finally stores the items in a
 * block. The steps are linked by Qt signals, so the handlers also run while fill() is rebuilding
 * the lists and have to cope with an index of -1. Two flags per row, one set by the page and one
 * by fill(), decide what is visible and thereby what gets saved.
 */
#include "gui/remoteconfig/alarm/CAlarmLinkage.h"
#include "gui/remoteconfig/FormKit.h"

#include "gui/remoteconfig/CConfigPageBase.h"
#include "gui/widgets/FancyMessageBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QToolButton>
#include <algorithm>

namespace {

// Also the length of the action list, whose index is the stored Opr value; the names in
// ptzActionName follow the same order.
constexpr int kPtzOprs = 4; // None, Preset, Cruise, Pattern

// Cruise (2) with parameter 7 packs to 2 * 65536 + 7 = 131079. The unsigned arithmetic wraps
// instead of overflowing. A parameter must stay below 65536 or it would spill into the action; the
// edit field's range ends at 255.
int32_t ptzData(int32_t opr, int32_t param)
{
    return int32_t(uint32_t(opr) * 65536u + uint32_t(param));
}

// Looks at the whole mask, including entries beyond those listed. Bytes are read as signed, so 1
// to 127 count as linked, while 200 reads as -56 and does not.
uint8_t anyLinked(const uint8_t* mask)
{
    return std::any_of(mask, mask + kLinkageMaskEntries, [](uint8_t b) { return int8_t(b) > 0; }) ? 1 : 0;
}

} // namespace

// The page's class name becomes the translation context, and it has to be set before the first
// text() call below. When a page creates the section in its own constructor, metaObject() names
// the class whose constructor is running, not a class derived from it.
CAlarmLinkage::CAlarmLinkage(QWidget* page, const QString& periodButtonName)
    : QWidget(page), m_context(QString::fromLatin1(page ? page->metaObject()->className() : "CAlarmLinkage"))
{
    setObjectName("alarmLinkage");
    m_grid = new QGridLayout(this);
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setHorizontalSpacing(10);
    m_grid->setVerticalSpacing(12);

    // Period.
    m_rowWidgets[PeriodRow] << addLabel("labelPeriod", "Period");
    m_periodButton = new QToolButton(this);
    m_periodButton->setObjectName(periodButtonName);
    m_periodButton->setText(text("Setting"));
    m_periodButton->setFixedSize(80, 25);
    m_rowWidgets[PeriodRow] << m_periodButton;
    m_grid->addWidget(m_rowWidgets[PeriodRow][0], PeriodRow, 0);
    m_grid->addWidget(m_periodButton, PeriodRow, 1, Qt::AlignLeft);

    // Interval (the alarm input page's own field).
    QLabel* intervalLabel = addLabel("label", "Interval");
    m_interval =
        formkit::numberEdit(this, "lineEditInterval", 0, 600, intervalLabel->text(), 0, formkit::Menu::Own);
    m_interval->setMaximumWidth(80);
    QLabel* intervalUnit = addLabel("label_2", "Seconds");
    m_rowWidgets[IntervalRow] << intervalLabel << m_interval << intervalUnit;
    m_grid->addWidget(intervalLabel, IntervalRow, 0);
    m_grid->addWidget(m_interval, IntervalRow, 1);
    m_grid->addWidget(intervalUnit, IntervalRow, 2);

    m_alarmOut = addMaskRow(AlarmOutRow, "AlarmOut", "AlarmOut");
    // The field's range begins at 0; the lower limit of 10 is enforced in writeBack(). The same
    // holds for the record delay.
    m_alarmOutDelay = addDelay(AlarmOutRow, "AlarmOut", 3000);
    m_record = addMaskRow(RecordRow, "Record", "Record");
    m_recordDelay = addDelay(RecordRow, "Record", 300);
    m_snapshot = addMaskRow(SnapshotRow, "Snapshot", "Snapshot");
    m_tour = addMaskRow(TourRow, "Tour", "Tour");

    // PTZ.
    QLabel* ptzLabel = addLabel("labelPTZLink", "PTZ Activation");
    m_ptzChannel = new QComboBox(this);
    m_ptzChannel->setObjectName("comboBoxPTZActivitionChannel");
    m_ptzChannel->setMinimumWidth(130);
    m_ptzOpr = new QComboBox(this);
    m_ptzOpr->setObjectName("comboBoxPTZActionOpr");
    m_ptzOpr->setFixedWidth(80);
    m_ptzParam = formkit::numberEdit(this, "lineEditPTZActivitionParam", 0, 255, ptzLabel->text(), 0,
                                     formkit::Menu::Own);
    m_ptzParam->setFixedWidth(80);
    // m_ptzParam is left out on purpose: its visibility also depends on the chosen action, and
    // applyRowVisibility() would show it next to "None".
    m_rowWidgets[PtzRow] << ptzLabel << m_ptzChannel << m_ptzOpr;
    m_grid->addWidget(ptzLabel, PtzRow, 0);
    m_grid->addWidget(m_ptzChannel, PtzRow, 1);
    m_grid->addWidget(m_ptzOpr, PtzRow, 2);
    m_grid->addWidget(m_ptzParam, PtzRow, 3);

    // The actions, two pairs a line.
    struct Pair
    {
        Row row;
        const char* label;
        const char* combo;
        const char* title;
    };
    const Pair pairs[] = {
        {WriteLogPair, "labelWriteLog", "comboBoxWriteLog", "Write Log"},
        {ShowMessagePair, "labelShowMessage", "comboBoxShowMessage", "Show Message"},
        {SendEmailPair, "labelSendEmail", "comboBoxSendEmail", "Send Email"},
        {BuzzerPair, "labelBuzzer", "comboBoxBuzzer", "Buzzer"},
        {FtpPair, "labelFTP", "comboBoxFTP", "FTP"},
        {MobileMsgPair, "labelMobileMsg", "comboBoxMobileMsg", "MobileMsg"},
        {PhoneReportPair, "labelPMS", "comboBoxPhoneReport", "Phone Report"},
        {MultiMediaPair, "labelMultiMedia", "comboBoxMultiMedia", "MultiMedia"},
    };
    // Rows up to PtzRow use their enum value as grid row; the pairs are placed by their position
    // in the table. Entry 5 (MobileMsg) lands in grid row 6 + 1 + 5 / 2 = 9, column 3, with its
    // combo box in column 4. Inserting a row before PtzRow in the enum moves everything below it.
    for (int i = 0; i < int(std::size(pairs)); ++i)
        addActionPair(pairs[i].row, PtzRow + 1 + i / 2, (i % 2) * 3, pairs[i].label, pairs[i].combo,
                      pairs[i].title);
    m_grid->setColumnStretch(6, 1);

    for (int r = 0; r < RowCount; ++r) {
        m_allowed[r] = r != IntervalRow && r != MobileMsgPair && r != MultiMediaPair;
        m_fillShows[r] = true;
    }
    m_ptzParam->hide();
    applyRowVisibility();

    // Parented to the page rather than the section, so searches for child controls from the
    // section do not reach into the dialog.
    m_period = new CAlarmPeriod(page ? page : this);

    connect(m_alarmOut.list, &QComboBox::currentIndexChanged, this,
            &CAlarmLinkage::onAlarmOutChannelSelected);
    connect(m_record.list, &QComboBox::currentIndexChanged, this, &CAlarmLinkage::onRecordChannelSelected);
    connect(m_snapshot.list, &QComboBox::currentIndexChanged, this,
            &CAlarmLinkage::onSnapshotChannelSelected);
    connect(m_tour.list, &QComboBox::currentIndexChanged, this, &CAlarmLinkage::onTourChannelSelected);
    connect(m_alarmOut.toggle, &QCheckBox::stateChanged, this, &CAlarmLinkage::onAlarmOutEnableStatusChanged);
    connect(m_record.toggle, &QCheckBox::stateChanged, this, &CAlarmLinkage::onRecordEnableStatusChanged);
    connect(m_snapshot.toggle, &QCheckBox::stateChanged, this, &CAlarmLinkage::onSnapshotEnableStatusChanged);
    connect(m_tour.toggle, &QCheckBox::stateChanged, this, &CAlarmLinkage::onTourEnableStatusChanged);
    connect(m_ptzChannel, &QComboBox::currentIndexChanged, this,
            &CAlarmLinkage::onPTZActivitionChannelSelected);
    connect(m_ptzOpr, &QComboBox::currentIndexChanged, this, &CAlarmLinkage::onPTZActiveOprSelected);
    connect(m_ptzParam, &QLineEdit::textEdited, this, &CAlarmLinkage::onPTZActivitionParamEdit);
    connect(m_periodButton, &QToolButton::clicked, this, &CAlarmLinkage::onBtnPeriodSetting);
    connect(m_period, &CAlarmPeriod::getAlarmPeriod, this, &CAlarmLinkage::onGetAlarmPeriod);
}

// The temporary Latin-1 copy lives until the full expression ends, which covers the translate
// call.
QString CAlarmLinkage::text(const char* source) const
{
    return QCoreApplication::translate(m_context.toLatin1().constData(), source);
}

QLabel* CAlarmLinkage::addLabel(const char* name, const char* source)
{
    auto* label = new QLabel(text(source), this);
    label->setObjectName(name);
    return label;
}

// The prefix yields the object names: "Record" gives labelRecord, comboBoxRecordChannel and
// checkBoxEnableRecord. Adding the widgets to m_rowWidgets is what makes them follow the row's
// visibility.
CAlarmLinkage::MaskRow CAlarmLinkage::addMaskRow(Row row, const char* prefix, const char* title)
{
    MaskRow mask;
    QLabel* label = addLabel(qPrintable(QString("label%1").arg(prefix)), title);
    mask.list = new QComboBox(this);
    mask.list->setObjectName(QString("comboBox%1Channel").arg(prefix));
    mask.list->setMinimumWidth(130);
    mask.toggle = new QCheckBox(text("Enable"), this);
    mask.toggle->setObjectName(QString("checkBoxEnable%1").arg(prefix));
    mask.toggle->setLayoutDirection(Qt::RightToLeft); // "Enable" before the box
    m_rowWidgets[row] << label << mask.list << mask.toggle;
    m_grid->addWidget(label, row, 0);
    m_grid->addWidget(mask.list, row, 1);
    m_grid->addWidget(mask.toggle, row, 2);
    return mask;
}

// Sits in columns 3 to 5 beside the mask row and joins the same widget list, so the delay shows
// and hides with its row.
QLineEdit* CAlarmLinkage::addDelay(Row row, const char* prefix, int top)
{
    QLabel* label = addLabel(qPrintable(QString("labelDelay%1").arg(prefix)), "Delay");
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QLineEdit* field = formkit::numberEdit(this, qPrintable(QString("lineEdit%1Delay").arg(prefix)), 0, top,
                                           label->text(), 0, formkit::Menu::Own);
    field->setFixedWidth(80);
    QLabel* unit = addLabel(qPrintable(QString("labelSecond%1").arg(prefix)), "Seconds");
    m_rowWidgets[row] << label << field << unit;
    m_grid->addWidget(label, row, 3);
    m_grid->addWidget(field, row, 4);
    m_grid->addWidget(unit, row, 5);
    return field;
}

void CAlarmLinkage::addActionPair(Row row, int gridRow, int gridColumn, const char* labelName,
                                  const char* comboName, const char* title)
{
    QLabel* label = addLabel(labelName, title);
    label->setMinimumWidth(90);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    auto* combo = new QComboBox(this);
    combo->setObjectName(comboName);
    combo->setMinimumWidth(80);
    // OFF comes before ON so that the index equals the stored flag, 0 or 1; fill() and writeBack()
    // rely on this order.
    combo->addItem(text("OFF"));
    combo->addItem(text("ON"));
    m_actions[row] = combo;
    m_rowWidgets[row] << label << combo;
    m_grid->addWidget(label, gridRow, gridColumn);
    m_grid->addWidget(combo, gridRow, gridColumn + 1);
}

void CAlarmLinkage::setRowAllowed(Row row, bool allowed)
{
    if (row < 0 || row >= RowCount)
        return;
    m_allowed[row] = allowed;
    applyRowVisibility();
}

// The page's choice and the result of the last fill are kept apart, so a new record cannot bring
// back a row the page has turned off. writeBack() asks this instead of the widgets, whose
// isVisible() would also be false whenever the page itself is hidden.
bool CAlarmLinkage::isRowShown(Row row) const
{
    return row >= 0 && row < RowCount && m_allowed[row] && m_fillShows[row];
}

void CAlarmLinkage::applyRowVisibility()
{
    for (int r = 0; r < RowCount; ++r) {
        for (QWidget* w : m_rowWidgets[r])
            w->setVisible(isRowShown(Row(r)));
    }
    // Hides the parameter field but does not show it again; that is left to
    // onPTZActiveOprSelected, which knows the action.
    if (!isRowShown(PtzRow))
        m_ptzParam->hide();
}

// Numbers are shown from 1: index 0 reads "Channel1", or "Channel1 Enable" when linked, before
// translation.
QString CAlarmLinkage::maskItemText(int index, bool linked) const
{
    QString item = QString("%1%2").arg(text("Channel")).arg(index + 1);
    if (linked)
        item += QLatin1Char(' ') + text("Enable");
    return item;
}

QString CAlarmLinkage::ptzActionName(int opr) const
{
    static const char* names[kPtzOprs] = {"None", "Preset", "Cruise", "Pattern"};
    return text(opr >= 0 && opr < kPtzOprs ? names[opr] : names[0]);
}

// Index 2 with Preset and number 5 reads "Channel3-Preset-5"; with "None" the number is left out.
// An action outside the table also reads "None" but keeps its number.
QString CAlarmLinkage::ptzItemText(int index, int opr, const QString& number) const
{
    if (opr == 0)
        return QString("%1%2-%3").arg(text("Channel")).arg(index + 1).arg(ptzActionName(opr));
    return QString("%1%2-%3-%4").arg(text("Channel")).arg(index + 1).arg(ptzActionName(opr), number);
}

// The mask must hold at least count entries, which fill() ensures by clamping. Clearing signals
// index -1, which unchecks the toggle; rewriteChosen then finds no current item and changes
// nothing.
void CAlarmLinkage::fillMaskRow(const MaskRow& row, const uint8_t* mask, int count)
{
    row.list->clear();
    // The first item added is chosen at once, which shows its state in the toggle.
    for (int i = 0; i < count; ++i)
        row.list->addItem(maskItemText(i, mask[i] != 0), mask[i] != 0);
    row.list->setCurrentIndex(count > 0 ? 0 : -1);
}

void CAlarmLinkage::fill(EVENT_LINKAGE_INFO* block, int videoChannels, int alarmOutputs)
{
    if (!block)
        return;
    // From here on the period dialog's OK writes into this block. A null block returned earlier,
    // leaving the former one in place.
    m_block = block;
    // The block has room for 128 channels or outputs in a mask and 64 channels of PTZ actions.
    const int masks = std::clamp(videoChannels, 0, kLinkageMaskEntries);
    const int outputs = std::clamp(alarmOutputs, 0, kLinkageMaskEntries);
    const int ptz = std::clamp(videoChannels, 0, kLinkagePtzEntries);

    // These depend on the record's counts: a tour needs at least two channels.
    m_fillShows[AlarmOutRow] = alarmOutputs > 0;
    m_fillShows[TourRow] = videoChannels > 1;
    applyRowVisibility();

    fillMaskRow(m_alarmOut, block->AlarmOutMask, outputs);
    m_alarmOutDelay->setText(QString::number(block->AlarmOutDelay));
    fillMaskRow(m_record, block->RecordMask, masks);
    m_recordDelay->setText(QString::number(block->RecordDelay));
    fillMaskRow(m_snapshot, block->SnapshotMask, masks);
    fillMaskRow(m_tour, block->TourMask, masks);

    // The actions must be listed before the channels, because adding the first channel selects it
    // and immediately picks its action. On a refill, adding "None" still rewrites the old chosen
    // channel item, which is cleared just below.
    m_ptzOpr->clear();
    for (int opr = 0; opr < kPtzOprs; ++opr)
        m_ptzOpr->addItem(ptzActionName(opr));
    // If the first channel's action is "None", the action index stays 0 and no signal follows, so
    // the field has to be hidden here.
    m_ptzParam->hide();
    m_ptzChannel->clear();
    for (int i = 0; i < ptz; ++i) {
        const PTZ_LINK& link = block->PTZActivition[i];
        m_ptzChannel->addItem(ptzItemText(i, link.Opr, QString::number(link.Param)),
                              ptzData(link.Opr, link.Param));
    }
    m_ptzChannel->setCurrentIndex(ptz > 0 ? 0 : -1);

    const struct
    {
        Row row;
        uint8_t value;
    } flags[] = {{WriteLogPair, block->WriteLog},
                 {ShowMessagePair, block->ShowMessage},
                 {SendEmailPair, block->SendEmail},
                 {BuzzerPair, block->Buzzer},
                 {FtpPair, block->FTP},
                 {MobileMsgPair, block->MobileMsg},
                 {PhoneReportPair, block->PhoneReport},
                 {MultiMediaPair, block->MultiMedia}};
    // A flag above 1 has no matching entry and leaves the list without a current item. For a
    // switch that writeBack() stores, that comes back as 1: a loaded 5 shows nothing and is saved
    // as 1.
    for (const auto& f : flags)
        m_actions[f.row]->setCurrentIndex(f.value <= 1 ? f.value : -1);

    m_period->setAlarmPeriod(&block->Period, true);
}

bool CAlarmLinkage::writeBack(EVENT_LINKAGE_INFO* block)
{
    if (!block)
        return false;
    auto listSaved = [&](Row row) { return isRowShown(row) || m_saveHiddenLists; };
    // The enable byte is derived from the mask just written, not kept from the loaded block;
    // unlinking the last channel sets it to 0.
    auto writeMask = [&](Row row, const MaskRow& list, uint8_t* mask, uint8_t* enable) {
        if (!listSaved(row))
            return;
        CConfigPageBase::comboFlagsToBuffer(reinterpret_cast<char*>(mask), list.list);
        *enable = anyLinked(mask);
    };
    struct DelayCheck
    {
        Row row;
        QLineEdit* field;
        int32_t* target;
        int bottom;
        int top;
        const char* below;
        const char* above;
    };
    auto writeDelay = [&](const DelayCheck& c) {
        // Asks isRowShown and not listSaved, so a hidden delay passes unchecked even when hidden
        // lists are saved.
        if (!isRowShown(c.row))
            return true;
        *c.target = c.field->text().toInt(nullptr, 10);
        // Both limits are allowed: for the alarm output 10 and 3000 pass, 9 and 3001 do not. Empty
        // or non-numeric text converts to 0 and so fails here.
        if (*c.target < c.bottom) {
            showMessage(text(c.below));
            return false;
        }
        if (*c.target > c.top) {
            showMessage(text(c.above));
            return false;
        }
        return true;
    };

    // Each mask is stored before its delay is checked, and a failed check ends the work, leaving
    // later rows, the PTZ table and the switches untouched.
    writeMask(AlarmOutRow, m_alarmOut, block->AlarmOutMask, &block->AlarmOutEnable);
    if (!writeDelay({AlarmOutRow, m_alarmOutDelay, &block->AlarmOutDelay, 10, 3000,
                     "The time of alarmout delay must be more than the 10!",
                     "The time of alarmout delay must be less than the 3000!"}))
        return false;
    writeMask(RecordRow, m_record, block->RecordMask, &block->RecordEnable);
    if (!writeDelay({RecordRow, m_recordDelay, &block->RecordDelay, 10, 300,
                     "The time of record delay must be more than the 10!",
                     "The time of record delay must be less than the 300!"}))
        return false;
    writeMask(SnapshotRow, m_snapshot, block->SnapshotMask, &block->SnapshotEnable);
    writeMask(TourRow, m_tour, block->TourMask, &block->TourEnable);

    if (listSaved(PtzRow)) {
        const int count = std::min(m_ptzChannel->count(), kLinkagePtzEntries);
        for (int i = 0; i < count; ++i) {
            // Reverses ptzData: 131079 gives action 2 and parameter 7.
            const int32_t data = m_ptzChannel->itemData(i).toInt();
            block->PTZActivition[i].Opr = data >> 16;
            block->PTZActivition[i].Param = data & 0xFFFF;
        }
    }
    // Set on each successful write, with no control behind it.
    block->AlwaysOn = 1;

    const struct
    {
        Row row;
        uint8_t* target;
    } switches[] = {{ShowMessagePair, &block->ShowMessage},
                    {SendEmailPair, &block->SendEmail},
                    {WriteLogPair, &block->WriteLog},
                    {PhoneReportPair, &block->PhoneReport},
                    {FtpPair, &block->FTP},
                    {BuzzerPair, &block->Buzzer}};
    for (const auto& s : switches) {
        // Index 0 is OFF; any other index, including -1 for no choice, is stored as 1.
        if (listSaved(s.row))
            *s.target = m_actions[s.row]->currentIndex() != 0 ? 1 : 0;
    }
    return true;
}

// If the toggle changes, rewriteChosen runs at once. The list has already moved to the new index
// by then, so the item merely gets its own state again.
void CAlarmLinkage::showChosen(const MaskRow& row, int index)
{
    row.toggle->setChecked(index >= 0 && row.list->itemData(index).toBool());
}

// Text and data change together, since the text is what the user sees and the data is what gets
// saved. Neither call changes the current index, so no loop arises.
void CAlarmLinkage::rewriteChosen(const MaskRow& row, int state)
{
    const int index = row.list->currentIndex();
    if (index < 0)
        return;
    const bool linked = state == Qt::Checked;
    row.list->setItemText(index, maskItemText(index, linked));
    row.list->setItemData(index, linked);
}

void CAlarmLinkage::onAlarmOutChannelSelected(int index)
{
    showChosen(m_alarmOut, index);
}

void CAlarmLinkage::onRecordChannelSelected(int index)
{
    showChosen(m_record, index);
}

void CAlarmLinkage::onSnapshotChannelSelected(int index)
{
    showChosen(m_snapshot, index);
}

void CAlarmLinkage::onTourChannelSelected(int index)
{
    showChosen(m_tour, index);
}

void CAlarmLinkage::onAlarmOutEnableStatusChanged(int state)
{
    rewriteChosen(m_alarmOut, state);
}

void CAlarmLinkage::onRecordEnableStatusChanged(int state)
{
    rewriteChosen(m_record, state);
}

void CAlarmLinkage::onSnapshotEnableStatusChanged(int state)
{
    rewriteChosen(m_snapshot, state);
}

void CAlarmLinkage::onTourEnableStatusChanged(int state)
{
    rewriteChosen(m_tour, state);
}

void CAlarmLinkage::onPTZActivitionChannelSelected(int index)
{
    if (index < 0)
        return;
    const uint32_t data = uint32_t(m_ptzChannel->itemData(index).toInt());
    // Set here because onPTZActiveOprSelected does not run when the new channel has the same
    // action as the previous one. setText does not emit textEdited, so the edit handler stays out
    // of it.
    m_ptzParam->setText(QString::number(data & 0xFFFF));
    const uint32_t opr = data / 65536;
    // An action outside the list clears the choice; the handler then returns early and the item
    // keeps its stored value.
    m_ptzOpr->setCurrentIndex(opr < uint32_t(kPtzOprs) ? int(opr) : -1);
}

void CAlarmLinkage::onPTZActiveOprSelected(int index)
{
    const int channel = m_ptzChannel->currentIndex();
    if (index < 0 || channel < 0)
        return;
    m_ptzParam->setVisible(index != 0 && isRowShown(PtzRow));
    // The number is taken from the item, so changing the action keeps it: Preset 5 (65541) becomes
    // Cruise 5 (131077). Under "None" the data is just 5, and choosing an action again brings the
    // number back.
    const int number = int(uint32_t(m_ptzChannel->itemData(channel).toInt()) & 0xFFFF);
    m_ptzParam->setText(QString::number(number));
    m_ptzChannel->setItemText(channel, ptzItemText(channel, index, QString::number(number)));
    m_ptzChannel->setItemData(channel, ptzData(index, number));
}

void CAlarmLinkage::onPTZActivitionParamEdit(QString typed)
{
    const int channel = m_ptzChannel->currentIndex();
    const int opr = m_ptzOpr->currentIndex();
    if (channel < 0 || opr < 0)
        return;
    m_ptzChannel->setItemText(
        channel, QString("%1%2-%3-%4").arg(text("Channel")).arg(channel + 1).arg(ptzActionName(opr), typed));
    // Runs on each keystroke. An emptied field stores parameter 0, while the item text shows what
    // was typed.
    m_ptzChannel->setItemData(channel, ptzData(opr, typed.toInt(nullptr, 10)));
}

void CAlarmLinkage::onBtnPeriodSetting()
{
    // Reloading from the block discards changes left in the dialog without OK. Before the first
    // fill there is no block and null is passed.
    m_period->setAlarmPeriod(m_block ? &m_block->Period : nullptr, true);
    if (m_periodModal)
        m_period->exec();
    else
        m_period->show();
}

void CAlarmLinkage::onGetAlarmPeriod()
{
    // The period goes straight into the block and writeBack() does not handle it, so it leaves
    // with the next save. The size is that of the target, and the dialog's alarmPeriod must have
    // the same layout.
    if (m_block)
        std::memcpy(&m_block->Period, &m_period->alarmPeriod, sizeof m_block->Period);
}
