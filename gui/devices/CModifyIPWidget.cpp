/*
 * Lets the user change a found device's address in a small form opened over a table cell. The
 * delegate creates the form and fills it from the row's model roles; onSave checks the port, sends
 * all fields to the library in one call and emits ipSaved when that succeeds. The delegate repeats
 * that signal under the same name, and this is the way the result leaves the editor, since
 * setModelData writes nothing.
 */
#include "gui/devices/CModifyIPWidget.h"

#include "gui/app/GlobalLogic.h"
#include "gui/app/ModelManager.h"
#include "gui/widgets/BoundedNumber.h"
#include "gui/widgets/FancyMessageBox.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QToolButton>

namespace {

// Four dot-separated parts, each 0 to 255.
const char* const kAddressPattern =
    R"(^([1]?\d\d?|2[0-4]\d|25[0-5])\.([1]?\d\d?|2[0-4]\d|25[0-5])\.([1]?\d\d?|2[0-4]\d|25[0-5])\.([1]?\d\d?|2[0-4]\d|25[0-5])$)";

} // namespace

CModifyIPWidget::CModifyIPWidget(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("CModifyIPWidget"));
    resize(168, 154);
    setAutoFillBackground(true);
    auto* grid = new QGridLayout(this);
    grid->setSpacing(2);
    grid->setContentsMargins(2, 2, 2, 2);
    const struct
    {
        const char* labelName;
        const char* text;
        const char* fieldName;
        int maxLength;
        // Points at the member to fill, so one loop can build the form and still set m_ip, m_port
        // and the others.
        QLineEdit** field;
    } rows[] = {{"label", QT_TR_NOOP("IP"), "lineEditIP", 16, &m_ip},
                {"label_6", QT_TR_NOOP("Port"), "lineEditPort", 5, &m_port},
                {"label_2", QT_TR_NOOP("Submask"), "lineEditSubMask", 16, &m_mask},
                {"label_3", QT_TR_NOOP("Gateway"), "lineEditGateway", 16, &m_gateway},
                {"label_4", QT_TR_NOOP("UserName"), "lineEditUserName", 31, &m_user},
                {"label_5", QT_TR_NOOP("Password"), "lineEditPassword", 31, &m_password}};
    int row = 0;
    for (const auto& r : rows) {
        auto* label = new QLabel(tr(r.text), this);
        label->setObjectName(QLatin1String(r.labelName));
        auto* field = new QLineEdit(this);
        field->setObjectName(QLatin1String(r.fieldName));
        field->setMaxLength(r.maxLength);
        *r.field = field;
        grid->addWidget(label, row, 0);
        grid->addWidget(field, row, 1);
        ++row;
    }
    // Each part matches one of three forms: 0 to 199, 200 to 249 or 250 to 255. So 199, 249 and
    // 255 pass, while 256 fits none of them.
    const QRegularExpression address(QString::fromLatin1(kAddressPattern));
    for (QLineEdit* field : {m_ip, m_mask, m_gateway}) {
        field->setInputMask(QStringLiteral("000.000.000.000"));
        field->setValidator(new QRegularExpressionValidator(address, field));
    }
    kit::boundNumber(m_port, 1, 65535, tr("Port"));
    m_user->setText(QStringLiteral("admin"));
    // A device password is never shown on the screen.
    m_password->setEchoMode(QLineEdit::Password);
    m_ok = new QToolButton(this);
    m_ok->setObjectName(QStringLiteral("toolButtonOK"));
    m_ok->setText(tr("OK"));
    m_ok->setMinimumWidth(60);
    // After the loop row is 6, the first free grid row, so the button lands below the six fields.
    grid->addWidget(m_ok, row, 1);
    connect(m_ok, &QToolButton::clicked, this, &CModifyIPWidget::onSave);
}

void CModifyIPWidget::setIP(const QString& ip)
{
    m_ip->setText(ip);
}

QString CModifyIPWidget::ip() const
{
    return m_ip->text();
}

void CModifyIPWidget::setPort(int port)
{
    m_port->setText(QString::number(port));
}

// Text that is not a number gives 0, which lies outside the range of 1 to 65535 set for the field.
int CModifyIPWidget::port() const
{
    return m_port->text().toInt();
}

void CModifyIPWidget::setSubmask(const QString& mask)
{
    m_mask->setText(mask);
}

QString CModifyIPWidget::submask() const
{
    return m_mask->text();
}

void CModifyIPWidget::setGateway(const QString& gateway)
{
    m_gateway->setText(gateway);
}

QString CModifyIPWidget::gateway() const
{
    return m_gateway->text();
}

void CModifyIPWidget::onSave()
{
    // The port goes to the device as it is shown: a number a device can listen on.
    const QString refusal = kit::numberRefusal(m_port);
    if (!refusal.isEmpty()) {
        showMessage(refusal);
        return;
    }
    // The byte arrays are named locals because constData() points into them: they have to live
    // until the library call returns.
    const QByteArray password = m_password->text().toLocal8Bit(), user = m_user->text().toLocal8Bit(),
                     gateway8 = gateway().toLocal8Bit(), mask8 = submask().toLocal8Bit(),
                     ip8 = ip().toLocal8Bit(), key8 = m_key.toLocal8Bit();
    const int result = CGlobalLogic::instance()->modifyIPWithoutLogin(
        key8.constData(), ip8.constData(), port(), mask8.constData(), gateway8.constData(), user.constData(),
        password.constData());
    // Zero and negative results are failures; the form keeps what was typed, so the user can
    // correct it and press OK again.
    if (result <= 0) {
        showMessage(CGlobalLogic::errorString(result));
        return;
    }
    showMessage(tr("Success!"));
    // Sent after success alone, so a listener can take these values as accepted by the library.
    emit ipSaved(m_row, ip(), port(), submask(), gateway());
}

CItemModifyIPDelegate::CItemModifyIPDelegate(QWidget* parent) : QStyledItemDelegate(parent), m_owner(parent)
{
}

QWidget* CItemModifyIPDelegate::createEditor(QWidget*, const QStyleOptionViewItem&, const QModelIndex&) const
{
    // The parent offered by the view is ignored: as a child of the page the form can be larger
    // than the table's viewport without being clipped by it.
    auto* editor = new CModifyIPWidget(m_owner);
    // Forwarding the signal lets the page connect once to the delegate instead of to each editor
    // as it is created.
    connect(editor, &CModifyIPWidget::ipSaved, this, &CItemModifyIPDelegate::ipSaved);
    return editor;
}

void CItemModifyIPDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    auto* widget = qobject_cast<CModifyIPWidget*>(editor);
    if (!widget)
        return;
    // User name and password are not filled in from the row: the form keeps its preset user and an
    // empty password.
    widget->setRow(index.row());
    // Both values go into one arg() call, so a percent sign in the first is not taken for a
    // placeholder. S1 and M1 give S1_M1.
    widget->setKey(QStringLiteral("%1_%2").arg(index.data(ModelRole::CloudId).toString(),
                                               index.data(ModelRole::Mac).toString()));
    widget->setIP(index.data(ModelRole::Address).toString());
    widget->setPort(index.data(ModelRole::Port).toInt());
    widget->setSubmask(index.data(ModelRole::Mask).toString());
    widget->setGateway(index.data(ModelRole::Gateway).toString());
}

// Left empty on purpose of the signal path: closing the editor without a successful save must not
// change the row.
void CItemModifyIPDelegate::setModelData(QWidget*, QAbstractItemModel*, const QModelIndex&) const {}

void CItemModifyIPDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                                 const QModelIndex&) const
{
    const QRect cell = option.rect;
    // With a cell at 300 that is 110 wide, the left edge is 300 - (170 - 110) / 2 = 270, so the
    // editor reaches 30 pixels past the cell on both sides.
    editor->setGeometry(cell.left() - (kEditorWidth - cell.width()) / 2, cell.top(), kEditorWidth,
                        kEditorHeight);
}
