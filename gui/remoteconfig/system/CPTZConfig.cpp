#include "gui/remoteconfig/system/CPTZConfig.h"
#include "gui/remoteconfig/FormKit.h"

#include "gui/remoteconfig/system/SerialForm.h"
#include "gui/widgets/FancyMessageBox.h"

#include <QComboBox>
#include <QDebug>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QShowEvent>
#include <QToolButton>
#include <cstring>

namespace {

constexpr int kPtzType = 42;

bool channelInRecord(int channel)
{
    return channel >= 0 && channel < configrecords::kPtzChannels;
}

} // namespace

void CPTZConfig::Form::setupUi(QWidget* page)
{
    page->setObjectName("CPTZConfig");
    page->resize(600, 400);
    grid = new QGridLayout(page);
    grid->setContentsMargins(40, 40, 40, 40);
    grid->setVerticalSpacing(15);
    label = formkit::label(page, "label", QString());
    comboBoxProtocol = formkit::choiceBox(page, "comboBoxProtocol", {}, 160);
    label_2 = formkit::label(page, "label_2", QString());
    lineEditAddress = formkit::lineEdit(page, "lineEditAddress", 0, formkit::Menu::Own);
    lineEditAddress->setMaxLength(4);
    label_3 = formkit::label(page, "label_3", QString());
    comboBoxBaudRate = formkit::choiceBox(page, "comboBoxBaudRate", {}, 160);
    label_4 = formkit::label(page, "label_4", QString());
    comboBoxDataBits = formkit::choiceBox(page, "comboBoxDataBits", {}, 160);
    label_5 = formkit::label(page, "label_5", QString());
    comboBoxStopBits = formkit::choiceBox(page, "comboBoxStopBits", {}, 160);
    label_6 = formkit::label(page, "label_6", QString());
    comboBoxPartity = formkit::choiceBox(page, "comboBoxPartity", {}, 160);
    const std::pair<QLabel*, QWidget*> rows[] = {{label, comboBoxProtocol},   {label_2, lineEditAddress},
                                                 {label_3, comboBoxBaudRate}, {label_4, comboBoxDataBits},
                                                 {label_5, comboBoxStopBits}, {label_6, comboBoxPartity}};
    int row = 0;
    for (const auto& r : rows) {
        grid->addWidget(r.first, row, 0);
        grid->addWidget(r.second, row, 1);
        ++row;
    }
    grid->setRowStretch(7, 1);
    grid->setColumnStretch(2, 1);
    const formkit::Buttons buttons =
        formkit::applyOkCancel(page, CPTZConfig::tr("Apply"), CPTZConfig::tr("OK"), CPTZConfig::tr("Cancel"));
    toolButtonApply = buttons.apply;
    toolButtonOK = buttons.ok;
    toolButtonCancel = buttons.cancel;
    grid->addLayout(buttons.row, 8, 0, 1, 3);
    retranslateUi(page);
}

void CPTZConfig::Form::retranslateUi(QWidget*)
{
    label->setText(CPTZConfig::tr("Protocol"));
    label_2->setText(CPTZConfig::tr("Address"));
    label_3->setText(CPTZConfig::tr("Baud Rate"));
    label_4->setText(CPTZConfig::tr("Data Bits"));
    label_5->setText(CPTZConfig::tr("Stop Bits"));
    label_6->setText(CPTZConfig::tr("Parity"));
}

CPTZConfig::CPTZConfig(QWidget* parent) : CConfigPageBase(parent)
{
    setConfigType(kPtzType, &m_record, int(sizeof(configrecords::PTZ_CONFIG_INFO)));
    m_ui.setupUi(this);
    serialform::fillSerialBoxes(m_ui.comboBoxBaudRate, m_ui.comboBoxDataBits, m_ui.comboBoxStopBits,
                                m_ui.comboBoxPartity,
                                {tr("None"), tr("Odd"), tr("Even"), tr("Mark"), tr("Space")});
    connect(m_ui.toolButtonOK, &QToolButton::clicked, this, &CPTZConfig::onOK);
    connect(m_ui.toolButtonApply, &QToolButton::clicked, this, &CPTZConfig::onApply);
    connect(m_ui.toolButtonCancel, &QToolButton::clicked, this, &CPTZConfig::returnToMainPanel);
    connect(m_ui.lineEditAddress, &QLineEdit::textChanged, this, &CPTZConfig::onAddressChanged);
}

void CPTZConfig::showEvent(QShowEvent* event)
{
    if (event->type() == QEvent::Show)
        m_loadedFor.clear();
    CConfigPageBase::showEvent(event);
}

void CPTZConfig::onUpdateConfig(int nType, long lDeviceID, int nChannel, char* pConfig)
{
    if (nType != configType() || lDeviceID != ConfigTarget.lDeviceID || nChannel != ConfigTarget.nChannel)
        return;
    // The record has no place for this channel: nothing to show or save.
    if (!channelInRecord(nChannel))
        return;
    const configrecords::PTZChannelRecord& c = m_record->channels[nChannel];
    const char* own = c.protocol;
    const size_t ownLength = strnlen(own, sizeof c.protocol);
    m_ui.comboBoxProtocol->clear();
    const int count = qBound(0, int(m_record->protocolCount), configrecords::kPtzProtocols);
    int current = -1;
    for (int i = 0; i < count; ++i) {
        const char* name = m_record->protocols[i];
        const size_t length = strnlen(name, configrecords::kSerialNameSize);
        m_ui.comboBoxProtocol->addItem(QString::fromLocal8Bit(name, int(length)));
        if (length == ownLength && std::memcmp(name, own, length) == 0)
            current = i;
    }
    m_ui.comboBoxProtocol->setCurrentIndex(current);
    m_ui.lineEditAddress->setText(QString::number(c.address));
    serialform::showSerial(m_ui.comboBoxBaudRate, m_ui.comboBoxDataBits, m_ui.comboBoxStopBits,
                           m_ui.comboBoxPartity, c.baudRate, c.dataBits, c.stopBits, c.parity);
    m_loadedFor.accept(lDeviceID, nChannel);
    CConfigPageBase::onUpdateConfig(nType, lDeviceID, nChannel, pConfig);
}

void CPTZConfig::onSaveConfig()
{
    if (!m_loadedFor.matchesBinding() || !channelInRecord(ConfigTarget.nChannel)) {
        refuseNotLoaded();
        return;
    }
    configrecords::PTZChannelRecord& c = m_record->channels[ConfigTarget.nChannel];
    if (m_ui.comboBoxProtocol->currentIndex() >= 0) {
        const QByteArray name = m_ui.comboBoxProtocol->currentText().toLocal8Bit();
        configrecords::putNameField(c.protocol, sizeof c.protocol, name.constData(), size_t(name.size()));
    }
    c.address = m_ui.lineEditAddress->text().toInt();
    serialform::readSerial(m_ui.comboBoxBaudRate, m_ui.comboBoxDataBits, m_ui.comboBoxStopBits,
                           m_ui.comboBoxPartity, &c.baudRate, &c.dataBits, &c.stopBits, &c.parity);
    CConfigPageBase::onSaveConfig();
}

void CPTZConfig::onNotifyUpdateResult(int nType, int nResult)
{
    CConfigPageBase::onNotifyUpdateResult(nType, nResult);
    if (nType == configType() && !channelInRecord(ConfigTarget.nChannel))
        setEnabled(false);
}

void CPTZConfig::onAddressChanged(QString text)
{
    const int value = text.toInt();
    if (value > 255)
        m_ui.lineEditAddress->setText("255");
    else if (value < 0)
        m_ui.lineEditAddress->setText("1");
}

void CPTZConfig::onOK()
{
    onSaveConfig();
    emit returnToMainPanel();
}

void CPTZConfig::onApply()
{
    onSaveConfig();
}
