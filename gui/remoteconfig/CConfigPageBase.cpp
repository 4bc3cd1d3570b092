#include "gui/remoteconfig/CConfigPageBase.h"

#include "gui/app/FuncWidgetManager.h"
#include "gui/app/GlobalLogic.h"
#include "gui/app/KeptBuffers.h"
#include "gui/remoteconfig/CDeviceConfigWidget.h"
#include "gui/widgets/BoundedNumber.h"
#include "gui/widgets/FancyMessageBox.h"
#include "platform/configrecords/ConfigAreas.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDial>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QSlider>
#include <QSpinBox>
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
    // Another page's answer of the same type may come first: only the page's own answer ends
    // the failed read.
    if (m_readPending)
        return;
    const bool keep = keepingTypedValues();
    m_rereading = false;
    m_readFailed = false;
    showReadFailed(false);
    m_failedForm.clear();
    if (!keep)
        return;
    // The device's values are in the form now; what the user changed goes back over them.
    restore(m_typed);
    m_typed.clear();
    if (m_onceRead == OnceRead::Save) {
        m_onceRead = OnceRead::Nothing;
        // After the page has finished filling its form.
        QMetaObject::invokeMethod(
            this, [this] { onSaveConfig(); }, Qt::QueuedConnection);
    }
}

QString CConfigPageBase::notLoadedText()
{
    return tr("The device's settings have not been read; nothing was saved");
}

QString CConfigPageBase::readingAgainText(OnceRead then)
{
    return then == OnceRead::Save
               ? tr("The device's settings have not been read; they are read again, then saved")
               : tr("The device's settings have not been read; they are read again");
}

bool CConfigPageBase::refuseUntilLoaded(OnceRead then)
{
    if (m_recordLoaded)
        return false;
    refuseNotLoaded(then);
    return true;
}

void CConfigPageBase::refuseNotLoaded(OnceRead then)
{
    if (!m_readFailed || m_readPending || !isVisible()) {
        showMessage(notLoadedText());
        return;
    }
    // What the user changed since the failure, kept for when the record is in.
    m_typed.clear();
    for (const FieldValue& now : fieldValues()) {
        for (const FieldValue& before : m_failedForm) {
            if (before.field == now.field) {
                if (!(before == now))
                    m_typed << now;
                break;
            }
        }
    }
    m_rereading = true;
    m_onceRead = then;
    showMessage(readingAgainText(then));
    showReadFailed(false);
    setDisabled(true);
    emit getConfig(m_configType, m_buffer, m_length);
}

bool CConfigPageBase::FieldValue::operator==(const FieldValue& other) const
{
    return field == other.field && value == other.value && text == other.text && data == other.data;
}

QList<CConfigPageBase::FieldValue> CConfigPageBase::fieldValues() const
{
    QList<FieldValue> values;
    for (QWidget* w : findChildren<QWidget*>()) {
        // The page's own fields: not those of a page inside it, nor of its overlays.
        const QWidget* owner = w->parentWidget();
        while (owner && !qobject_cast<const CConfigPageBase*>(owner))
            owner = owner->parentWidget();
        if (owner != this || (m_noticeBox && (w == m_noticeBox || m_noticeBox->isAncestorOf(w))) ||
            overlay()->isAncestorOf(w))
            continue;
        FieldValue v;
        v.field = w;
        if (auto* combo = qobject_cast<QComboBox*>(w)) {
            v.value = combo->currentIndex();
            v.text = combo->currentText();
            v.data = combo->currentData();
        } else if (auto* clock = qobject_cast<QDateTimeEdit*>(w)) {
            v.value = clock->dateTime();
        } else if (auto* spin = qobject_cast<QSpinBox*>(w)) {
            v.value = spin->value();
        } else if (auto* real = qobject_cast<QDoubleSpinBox*>(w)) {
            v.value = real->value();
        } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
            // The editors of spin boxes and lists are theirs.
            if (edit->isReadOnly() || qobject_cast<QAbstractSpinBox*>(w->parentWidget()) ||
                qobject_cast<QComboBox*>(w->parentWidget()))
                continue;
            v.value = edit->text();
        } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            if (!button->isCheckable())
                continue;
            v.value = button->isChecked();
        } else if (auto* group = qobject_cast<QGroupBox*>(w)) {
            if (!group->isCheckable())
                continue;
            v.value = group->isChecked();
        } else if (qobject_cast<QSlider*>(w) || qobject_cast<QDial*>(w)) {
            v.value = static_cast<QAbstractSlider*>(w)->value();
        } else {
            continue;
        }
        values << v;
    }
    return values;
}

void CConfigPageBase::restore(const QList<FieldValue>& typed)
{
    // As the user gave them: the page hears each as it hears the user's own change.
    for (const FieldValue& v : typed) {
        QWidget* w = v.field.data();
        if (!w)
            continue;
        if (auto* combo = qobject_cast<QComboBox*>(w)) {
            // The list may have been filled anew: the row of the same text and data.
            int row = -1;
            for (int i = 0; i < combo->count() && row < 0; ++i) {
                if (combo->itemText(i) == v.text && combo->itemData(i) == v.data)
                    row = i;
            }
            if (row >= 0 && combo->currentIndex() != row) {
                combo->setCurrentIndex(row);
                emit combo->activated(row);
            }
        } else if (auto* clock = qobject_cast<QDateTimeEdit*>(w)) {
            clock->setDateTime(v.value.toDateTime());
        } else if (auto* spin = qobject_cast<QSpinBox*>(w)) {
            spin->setValue(v.value.toInt());
        } else if (auto* real = qobject_cast<QDoubleSpinBox*>(w)) {
            real->setValue(v.value.toDouble());
        } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
            if (edit->text() != v.value.toString()) {
                edit->setText(v.value.toString());
                emit edit->textEdited(edit->text());
            }
        } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            if (button->isChecked() != v.value.toBool()) {
                if (button->isEnabled())
                    button->click();
                else
                    button->setChecked(v.value.toBool());
            }
        } else if (auto* group = qobject_cast<QGroupBox*>(w)) {
            if (group->isChecked() != v.value.toBool()) {
                group->setChecked(v.value.toBool());
                emit group->clicked(group->isChecked());
            }
        } else if (auto* slider = qobject_cast<QAbstractSlider*>(w)) {
            slider->setValue(v.value.toInt());
        }
    }
}

QString CConfigPageBase::readFailedText()
{
    return tr("The device's settings could not be read: this page does not show them. "
              "Read again asks the device for them.");
}

QString CConfigPageBase::notOfferedText()
{
    return tr("This device does not let the program read or change these settings: set them up with "
              "the device's own tools.");
}

bool CConfigPageBase::settingsOffered(int result) const
{
    return result != PELKO_CLIENT_ERROR_NOT_SUPPORTED;
}

void CConfigPageBase::readAgain()
{
    if (!m_readFailed || m_readPending)
        return;
    m_inReadAgain = true;
    refuseNotLoaded(OnceRead::Nothing);
    m_inReadAgain = false;
}

void CConfigPageBase::showReadFailed(bool failed, int result)
{
    if (!failed) {
        // Gone with the failure: the page holds only its own fields otherwise. The button that asked
        // for the read is still in its click: it goes once the click is through.
        QWidget* box = m_noticeBox;
        m_noticeBox = nullptr;
        if (box) {
            box->hide();
            if (m_inReadAgain)
                box->deleteLater();
            else
                delete box;
        }
        m_notice = nullptr;
        m_readAgain = nullptr;
        return;
    }
    if (!m_noticeBox) {
        m_noticeBox = new QWidget(this);
        m_noticeBox->setObjectName(QStringLiteral("ReadFailedBox"));
        auto* row = new QHBoxLayout(m_noticeBox);
        row->setContentsMargins(0, 0, 0, 0);
        m_notice = new QLabel(m_noticeBox);
        m_notice->setObjectName(QStringLiteral("ReadFailedNotice"));
        m_notice->setWordWrap(true);
        QFont bold = m_notice->font();
        bold.setBold(true);
        m_notice->setFont(bold);
        row->addWidget(m_notice, 1);
        auto* again = new QPushButton(tr("Read again"), m_noticeBox);
        again->setObjectName(QStringLiteral("ReadAgainButton"));
        connect(again, &QPushButton::clicked, this, &CConfigPageBase::readAgain);
        row->addWidget(again, 0, Qt::AlignVCenter);
        m_readAgain = again;
        // In the page's own layout, so that it covers no field: on top of a column of rows (below
        // it where the page asks so), below the rows of a grid.
        if (auto* box = qobject_cast<QBoxLayout*>(layout());
            box &&
            (box->direction() == QBoxLayout::TopToBottom || box->direction() == QBoxLayout::BottomToTop))
            box->insertWidget((box->direction() == QBoxLayout::TopToBottom) != m_noticeBelow ? 0
                                                                                             : box->count(),
                              m_noticeBox);
        else if (auto* grid = qobject_cast<QGridLayout*>(layout()))
            grid->addWidget(m_noticeBox, grid->rowCount(), 0, 1, qMax(1, grid->columnCount()));
        else if (layout())
            layout()->addWidget(m_noticeBox);
    }
    // Reading again cannot help a device that does not offer the settings: it is told what to do.
    const bool offered = settingsOffered(result);
    m_notice->setText(offered ? readFailedText() : notOfferedText());
    m_readAgain->setVisible(offered);
    m_noticeBox->show();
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
    // The form as the failure leaves it: what differs from it later is the user's.
    if (!m_readFailed)
        m_failedForm = fieldValues();
    m_readFailed = true;
    if (m_rereading && m_onceRead == OnceRead::Save)
        showMessage(notLoadedText());
    m_rereading = false;
    m_onceRead = OnceRead::Nothing;
    m_typed.clear();
    showReadFailed(true, nResult);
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
    // A show reads afresh: what was typed into the form before goes with it.
    forgetReadFailure();
    emit getConfig(m_configType, m_buffer, m_length);
}

void CConfigPageBase::forgetReadFailure()
{
    m_recordLoaded = false;
    m_readFailed = false;
    m_rereading = false;
    m_onceRead = OnceRead::Nothing;
    m_failedForm.clear();
    m_typed.clear();
    showReadFailed(false);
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
