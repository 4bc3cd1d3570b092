/*
 * Shows the device's serial port settings in a form and writes the edited values back into the
 * record it shares with its base class. Showing the page clears the loaded mark; an answer for the
 * bound device and channel fills the boxes and sets the mark again, and until then a save is
 * refused. Edits live in the boxes alone, so nothing typed reaches the record before a save. Apply
 * and OK take the same save path; OK then also asks to leave the page.
 */
#include "gui/remoteconfig/channel/cuartconfig.h"
#include "gui/remoteconfig/FormKit.h"

#include "gui/remoteconfig/system/SerialForm.h"
#include "gui/widgets/FancyMessageBox.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QShowEvent>
#include <QToolButton>
#include <cstring>

namespace {

constexpr int kUartType = 65;

// The context in each macro must stay the class name: the macro only marks the word for
// translators, and the constructor's tr() looks it up under that class.
const char* const kFunctions[] = {
    QT_TRANSLATE_NOOP("cuartconfig", "None"), QT_TRANSLATE_NOOP("cuartconfig", "GPS"),
    QT_TRANSLATE_NOOP("cuartconfig", "General"), QT_TRANSLATE_NOOP("cuartconfig", "Ranging"),
    QT_TRANSLATE_NOOP("cuartconfig", "Transparent")};

} // namespace

// Builds the labels blank and the boxes empty. retranslateUi(), called last, sets the label texts;
// the boxes stay empty until the constructor fills them, which it can do only after this call.
void cuartconfig::Form::setupUi(QWidget* page)
{
    page->setObjectName("cuartconfig");
    page->resize(600, 400);
    grid = new QGridLayout(page);
    grid->setContentsMargins(40, 40, 40, 40);
    grid->setVerticalSpacing(15);
    label = formkit::label(page, "label", QString());
    comboBoxFunction = formkit::choiceBox(page, "comboBoxFunction", {}, 160);
    label_2 = formkit::label(page, "label_2", QString());
    comboBoxBaudRate = formkit::choiceBox(page, "comboBoxBaudRate", {}, 160);
    label_3 = formkit::label(page, "label_3", QString());
    comboBoxDataBits = formkit::choiceBox(page, "comboBoxDataBits", {}, 160);
    label_4 = formkit::label(page, "label_4", QString());
    comboBoxStopBits = formkit::choiceBox(page, "comboBoxStopBits", {}, 160);
    label_5 = formkit::label(page, "label_5", QString());
    comboBoxPartity = formkit::choiceBox(page, "comboBoxPartity", {}, 160);
    const std::pair<QLabel*, QComboBox*> rows[] = {{label, comboBoxFunction},
                                                   {label_2, comboBoxBaudRate},
                                                   {label_3, comboBoxDataBits},
                                                   {label_4, comboBoxStopBits},
                                                   {label_5, comboBoxPartity}};
    int row = 0;
    for (const auto& r : rows) {
        grid->addWidget(r.first, row, 0);
        grid->addWidget(r.second, row, 1);
        ++row;
    }
    // After the five rows `row` is 5: that empty row takes the spare height, and the buttons go to
    // row 6 across all three columns.
    grid->setRowStretch(row, 1);
    grid->setColumnStretch(2, 1);
    const formkit::Buttons buttons = formkit::applyOkCancel(page, cuartconfig::tr("Apply"),
                                                            cuartconfig::tr("OK"), cuartconfig::tr("Cancel"));
    toolButtonApply = buttons.apply;
    toolButtonOK = buttons.ok;
    toolButtonCancel = buttons.cancel;
    grid->addLayout(buttons.row, row + 1, 0, 1, 3);
    retranslateUi(page);
}

void cuartconfig::Form::retranslateUi(QWidget*)
{
    label->setText(cuartconfig::tr("Function"));
    label_2->setText(cuartconfig::tr("Baudrate"));
    label_3->setText(cuartconfig::tr("Data Bits"));
    label_4->setText(cuartconfig::tr("Stop Bits"));
    label_5->setText(cuartconfig::tr("Parity"));
}

cuartconfig::cuartconfig(QWidget* parent) : CConfigPageBase(parent)
{
    // m_record starts as null and is set only through the address given here; load and save both
    // go through it.
    setConfigType(kUartType, &m_record, int(sizeof(configrecords::UART_CONFIG_INFO)));
    m_ui.setupUi(this);
    // Each item keeps the device's word beside the shown translation.
    for (const char* word : kFunctions)
        m_ui.comboBoxFunction->addItem(tr(word), QString::fromLatin1(word));
    serialform::fillSerialBoxes(m_ui.comboBoxBaudRate, m_ui.comboBoxDataBits, m_ui.comboBoxStopBits,
                                m_ui.comboBoxPartity,
                                {tr("None"), tr("Odd"), tr("Even"), tr("Mark"), tr("Space")});
    connect(m_ui.toolButtonOK, &QToolButton::clicked, this, &cuartconfig::onOK);
    connect(m_ui.toolButtonApply, &QToolButton::clicked, this, &cuartconfig::onApply);
    connect(m_ui.toolButtonCancel, &QToolButton::clicked, this, &cuartconfig::returnToMainPanel);
}

void cuartconfig::showEvent(QShowEvent* event)
{
    // Cleared ahead of the base class's handling, so that an answer coming in during that handling
    // would still count as loaded.
    if (event->type() == QEvent::Show)
        m_loadedFor.clear();
    CConfigPageBase::showEvent(event);
}

void cuartconfig::onUpdateConfig(int nType, long lDeviceID, int nChannel, char* pConfig)
{
    if (nType != configType() || lDeviceID != ConfigTarget.lDeviceID || nChannel != ConfigTarget.nChannel)
        return;
    const configrecords::UART_CONFIG_INFO& r = *m_record;
    // strnlen() stops at the end of the field, so a word that fills it without a NUL is read no
    // further.
    const QString word = QString::fromLocal8Bit(r.function, int(strnlen(r.function, sizeof r.function)));
    // findData() gives -1 for a word the list lacks, which leaves the box blank.
    m_ui.comboBoxFunction->setCurrentIndex(m_ui.comboBoxFunction->findData(word));
    serialform::showSerial(m_ui.comboBoxBaudRate, m_ui.comboBoxDataBits, m_ui.comboBoxStopBits,
                           m_ui.comboBoxPartity, r.baudRate, r.dataBits, r.stopBits, r.parity);
    m_loadedFor.accept(lDeviceID, nChannel);
    CConfigPageBase::onUpdateConfig(nType, lDeviceID, nChannel, pConfig);
}

void cuartconfig::onSaveConfig()
{
    if (!m_loadedFor.matchesBinding()) {
        refuseNotLoaded();
        return;
    }
    configrecords::UART_CONFIG_INFO& r = *m_record;
    // A blank box means the device sent a word the list lacks; the record then keeps that word
    // instead of getting an empty one.
    if (m_ui.comboBoxFunction->currentIndex() >= 0) {
        const QByteArray word = m_ui.comboBoxFunction->currentData().toString().toLocal8Bit();
        configrecords::putNameField(r.function, sizeof r.function, word.constData(), size_t(word.size()));
    }
    serialform::readSerial(m_ui.comboBoxBaudRate, m_ui.comboBoxDataBits, m_ui.comboBoxStopBits,
                           m_ui.comboBoxPartity, &r.baudRate, &r.dataBits, &r.stopBits, &r.parity);
    CConfigPageBase::onSaveConfig();
}

void cuartconfig::onOK()
{
    onSaveConfig();
    emit returnToMainPanel();
}

void cuartconfig::onApply()
{
    onSaveConfig();
}
