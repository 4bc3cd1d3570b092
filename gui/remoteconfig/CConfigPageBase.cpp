#include "gui/remoteconfig/CConfigPageBase.h"

#include "gui/app/FuncWidgetManager.h"
#include "gui/app/GlobalLogic.h"
#include "gui/app/KeptBuffers.h"
#include "gui/remoteconfig/CDeviceConfigWidget.h"
#include "gui/widgets/BoundedNumber.h"
#include "gui/widgets/FancyMessageBox.h"
#include "platform/configrecords/ConfigAreas.h"

#include <QComboBox>
#include <QShowEvent>
#include <cstring>

SConfigTarget ConfigTarget;

namespace {

// The names of the result toasts are the areas' own; a type without a row has none.
QString pageName(int type, bool save)
{
    const configareas::Area* area = configareas::area(type);
    const char* text = !area ? nullptr : save ? area->saveName : area->readName;
    return text ? CConfigPageBase::tr(text) : QString();
}

constexpr int kRecordType = 35;
constexpr int kResultTimeTooShort = -40;
constexpr int kChannelFlags = 128;

} // namespace

CConfigPageBase::CConfigPageBase(QWidget* parent) : CLoadingWidget(parent)
{
    connect(this, &CConfigPageBase::getConfig, this, &CConfigPageBase::onReadAsked);
}

CConfigPageBase::~CConfigPageBase()
{
    // A read not answered yet may still be written into the buffer by the library's thread.
    if (m_readPending && m_buffer)
        CKeptBuffers::keep(std::unique_ptr<char[]>(m_buffer));
    else
        delete[] m_buffer;
    m_buffer = nullptr;
}

void CConfigPageBase::onReadAsked(int, char* buffer, int)
{
    if (buffer && buffer == m_buffer)
        m_readPending = true;
}

void CConfigPageBase::onReadAnswered(const char* buffer)
{
    if (buffer && buffer == m_buffer)
        m_readPending = false;
}

void CConfigPageBase::setConfigType(int type, char** record, int length)
{
    if (!record)
        return;
    // Once only: the library may hold the first buffer's address in a request.
    if (!m_buffer) {
        m_buffer = new char[size_t(qMax(length, 0))]();
        m_configType = type;
        m_length = length;
    }
    *record = m_buffer;
}

QString CConfigPageBase::updateResultText(int type, int result)
{
    return pageName(type, false) + " " + tr("Get Config") + " " + CGlobalLogic::errorString(result);
}

QString CConfigPageBase::savedResultText(int type, int result)
{
    if (type == kRecordType && result == kResultTimeTooShort)
        return tr("this time  must be greater than 0 seconds");
    return pageName(type, true) + " " + tr("Save Config") + " " + CGlobalLogic::errorString(result);
}

void CConfigPageBase::onUpdateConfig(int nType, long, int, char*)
{
    if (nType != m_configType)
        return;
    m_recordLoaded = true;
    setEnabled(true);
}

QString CConfigPageBase::notLoadedText()
{
    return tr("The device's settings have not been read; nothing was saved");
}

bool CConfigPageBase::refuseUntilLoaded()
{
    if (m_recordLoaded)
        return false;
    showMessage(notLoadedText());
    return true;
}

bool CConfigPageBase::refuseOutOfBounds()
{
    const QString refusal = kit::boundedNumberRefusal(this);
    if (refusal.isEmpty())
        return false;
    showMessage(refusal);
    return true;
}

void CConfigPageBase::onSaveConfig()
{
    // Whatever a page wrote into its record, no number outside its field's bounds goes out.
    if (refuseOutOfBounds())
        return;
    emit saveConfig(m_configType, m_buffer, m_length);
}

void CConfigPageBase::onNotifyUpdateResult(int nType, int nResult)
{
    if (nType != m_configType)
        return;
    m_recordLoaded = false;
    setEnabled(true);
    showMessage(updateResultText(nType, nResult));
}

void CConfigPageBase::onNotifySavedResult(int nType, int nResult)
{
    if (nType == m_configType)
        showMessage(savedResultText(nType, nResult));
}

void CConfigPageBase::showEvent(QShowEvent* event)
{
    CLoadingWidget::showEvent(event);
    if (event->type() != QEvent::Show)
        return;
    setDisabled(true);
    // The main panel waits without the overlay.
    if (m_configType == 0)
        emit hideLoading();
    connectToWindow();
    m_recordLoaded = false;
    emit getConfig(m_configType, m_buffer, m_length);
}

void CConfigPageBase::connectToWindow()
{
    auto* window = qobject_cast<CDeviceConfigWidget*>(
        CFuncWidgetManager::instance()->getWidget(FuncWidget_DeviceConfig));
    if (!window)
        return;
    // Disconnected first, so a page shown again keeps exactly one of each.
    disconnect(this, &CConfigPageBase::getConfig, window, &CDeviceConfigWidget::onGetDeviceConfig);
    disconnect(this, &CConfigPageBase::saveConfig, window, &CDeviceConfigWidget::onSaveDeviceConfig);
    disconnect(window, &CDeviceConfigWidget::updateConfig, this, &CConfigPageBase::onUpdateConfig);
    disconnect(window, &CDeviceConfigWidget::readAnswered, this, &CConfigPageBase::onReadAnswered);
    disconnect(window, &CDeviceConfigWidget::notifySaveConfigResult, this,
               &CConfigPageBase::onNotifySavedResult);
    disconnect(window, &CDeviceConfigWidget::notifyUpdateConfigResult, this,
               &CConfigPageBase::onNotifyUpdateResult);
    connect(this, &CConfigPageBase::getConfig, window, &CDeviceConfigWidget::onGetDeviceConfig);
    connect(this, &CConfigPageBase::saveConfig, window, &CDeviceConfigWidget::onSaveDeviceConfig);
    connect(window, &CDeviceConfigWidget::readAnswered, this, &CConfigPageBase::onReadAnswered);
    connect(window, &CDeviceConfigWidget::updateConfig, this, &CConfigPageBase::onUpdateConfig);
    connect(window, &CDeviceConfigWidget::notifySaveConfigResult, this,
            &CConfigPageBase::onNotifySavedResult);
    connect(window, &CDeviceConfigWidget::notifyUpdateConfigResult, this,
            &CConfigPageBase::onNotifyUpdateResult);
}

bool CConfigPageBase::comboFlagsToBuffer(char* flags, QComboBox* box)
{
    if (!flags)
        return false;
    std::memset(flags, 0, kChannelFlags);
    if (!box)
        return false;
    bool any = false;
    const int count = qMin(box->count(), kChannelFlags);
    for (int i = 0; i < count; ++i) {
        flags[i] = char(flags[i] | char(box->itemData(i, Qt::UserRole).toInt() & 0xFF));
        if (static_cast<signed char>(flags[i]) > 0)
            any = true;
    }
    return any;
}

int toNetworkOrder(int value)
{
    const auto v = static_cast<quint32>(value);
    return static_cast<int>(((v & 0xFFu) << 24) | ((v & 0xFF00u) << 8) | ((v >> 8) & 0xFF00u) | (v >> 24));
}
