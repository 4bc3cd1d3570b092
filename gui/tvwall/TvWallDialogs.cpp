/*
 * Holds the small dialogs, the button bar and the item delegates of the TV-wall page. CInputDialog
 * asks for a scheme name and closes with OK only when its owner does not know the name yet.
 * CDigiChannelCfgPanel builds the form for a digital channel and connects its controls to slots,
 * with drops on its list caught by an event filter. CDecoderFuncBar turns three buttons into
 * signals, and the two delegates draw grid lines and header rows for tree views.
 */
#include "gui/tvwall/TvWallDialogs.h"

#include "gui/app/Skin.h"
#include "gui/tvwall/CDecCofingPanel.h"
#include "gui/widgets/CMessageBox.h"
#include "gui/widgets/CTitleBar.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDropEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QSpacerItem>
#include <QSpinBox>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>
#include <algorithm>

// ---- CInputDialog ------------------------------------------------------------------------------

CInputDialog::CInputDialog(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("CInputDialog"));
    resize(180, 85);
    auto* grid = new QGridLayout(this);
    grid->setSpacing(6);
    grid->setContentsMargins(11, 11, 11, 11);
    m_lbPrompt = new QLabel(this);
    m_lbPrompt->setObjectName(QStringLiteral("lbPrompt"));
    m_leText = new QLineEdit(this);
    m_leText->setObjectName(QStringLiteral("leText"));
    m_btnOK = new QPushButton(tr("OK"), this);
    m_btnOK->setObjectName(QStringLiteral("btnOK"));
    m_btnCancel = new QPushButton(tr("Cancel"), this);
    m_btnCancel->setObjectName(QStringLiteral("btnCancel"));
    grid->addWidget(m_lbPrompt, 0, 0, 1, 2);
    grid->addWidget(m_leText, 1, 0, 1, 2);
    grid->addWidget(m_btnOK, 2, 0);
    grid->addWidget(m_btnCancel, 2, 1);
    // The filter sees each key before the field does, which is what lets eventFilter keep
    // characters out.
    m_leText->installEventFilter(this);
    connect(m_btnOK, &QPushButton::clicked, this, &CInputDialog::accept);
    connect(m_btnCancel, &QPushButton::clicked, this, &CInputDialog::reject);
}

// Runs the dialog modally and returns the field's text even after Cancel, so the caller has to
// look at *ok to tell the two apart; ok may be null. The owner is set before exec() because
// accept() asks it about existing names.
QString CInputDialog::getText(CDecCofingPanel* parent, const QString& title, const QString& label,
                              QLineEdit::EchoMode mode, const QString& text, bool* ok)
{
    CInputDialog dialog(parent);
    dialog.setOwner(parent);
    dialog.setWindowTitle(title);
    dialog.m_lbPrompt->setText(label);
    dialog.m_leText->setEchoMode(mode);
    dialog.m_leText->setText(text);
    const bool accepted = dialog.exec() == QDialog::Accepted;
    if (ok)
        *ok = accepted;
    return dialog.m_leText->text();
}

bool CInputDialog::eventFilter(QObject* watched, QEvent* event)
{
    // Characters a file name cannot hold are not typed into a scheme name.
    if (watched == m_leText && event->type() == QEvent::KeyPress && m_leText->hasFocus()) {
        // The numbers are Qt::Key values, which equal the ASCII codes here: double quote,
        // asterisk, slash, colon, less-than, greater-than, question mark, backslash and vertical
        // bar. Returning true swallows the key.
        switch (static_cast<QKeyEvent*>(event)->key()) {
        case 34:
        case 42:
        case 47:
        case 58:
        case 60:
        case 62:
        case 63:
        case 92:
        case 124:
            return true;
        default:
            break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void CInputDialog::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    // The window manager's caption shows the title beside its icon and its buttons: the dialog
    // is at least as wide as that takes, or "New Scheme" would read "New...eme".
    if (event->type() == QEvent::WindowTitleChange || event->type() == QEvent::FontChange) {
        // The width is measured in bold, which takes more room than the normal font. A title of 90
        // pixels gives 90 + 140 = 230; one of 30 gives 170, so the form's own 180 applies.
        QFont bold = font();
        bold.setBold(true);
        constexpr int kFormWidth = 180;
        constexpr int kCaptionRoom = 140;
        setMinimumWidth(
            std::max(kFormWidth, QFontMetrics(bold).horizontalAdvance(windowTitle()) + kCaptionRoom));
    }
}

// Each refusal returns without calling QDialog::accept(), so the dialog stays open with the typed
// text still in it. Without an owner the check for existing names is skipped.
void CInputDialog::accept()
{
    const QString text = m_leText->text();
    if (text.isEmpty()) {
        CMessageBox::warning(this, tr("Prompt"), tr("Scheme name can't be empty"), tr("OK"));
        return;
    }
    if (m_pOwner && m_pOwner->schemeNameExists(text)) {
        CMessageBox::warning(this, tr("Prompt"), tr("Scheme name has existing"), tr("OK"));
        return;
    }
    QDialog::accept();
}

// ---- CTreeGridDelegate -------------------------------------------------------------------------

CTreeGridDelegate::CTreeGridDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

// Draws just the right and bottom edge of each cell, so neighbours share a single line. The lines
// come first and the base class paints the content over them, with the painter restored so that
// the grey pen does not carry over.
void CTreeGridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const
{
    painter->save();
    QPen pen = painter->pen();
    pen.setColor(Qt::gray);
    painter->setPen(pen);
    const QRect r = option.rect;
    painter->drawLine(r.topRight(), r.bottomRight());
    painter->drawLine(r.bottomLeft(), r.bottomRight());
    painter->restore();
    QStyledItemDelegate::paint(painter, option, index);
}

QSize CTreeGridDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // The extra 2 x 6 pixels keep the text clear of the grid lines.
    return QStyledItemDelegate::sizeHint(option, index) + QSize(2, 6);
}

// ---- CDigiChannelCfgPanel ----------------------------------------------------------------------

CDigiChannelCfgPanel::CDigiChannelCfgPanel(QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("CDigiChannelCfgPanel"));
    setStyleSheet(QStringLiteral("CDigiChannelCfgPanel{border:1px solid black;}"));
    resize(361, 401);
    // The window is frameless, so this widget supplies the caption, and its close signal takes the
    // same way out as the Close button.
    m_titlebar = new CDialogTitle(this);
    m_titlebar->setObjectName(QStringLiteral("m_titlebar"));
    m_titlebar->setGeometry(1, 1, 362, 20);
    m_titlebar->setMinimumHeight(20);
    m_titlebar->setSkinPath(skinPath());
    m_titlebar->setTitleColor(skinColor(5));
    connect(m_titlebar, &CDialogTitle::closed, this, &CDigiChannelCfgPanel::onBtnCancel);

    auto* body = new QWidget(this);
    // The dialog itself has no layout: title bar and body sit at fixed positions, and only the
    // body's contents are laid out by the grid.
    body->setGeometry(10, 30, 350, 390);
    auto* grid = new QGridLayout(body);
    grid->setContentsMargins(0, 0, 0, 0);
    auto* lbChannel = new QLabel(tr("Channel"), body);
    lbChannel->setMinimumWidth(85);
    m_cmbChannel = new QComboBox(body);
    m_cmbChannel->setMinimumWidth(100);
    m_ckbEnable = new QCheckBox(tr("Enable"), body);
    m_ckbTimeSyn = new QCheckBox(tr("TimeSyn"), body);
    m_ckbTimeSyn->hide();
    auto* lbLinkMode = new QLabel(tr("LinkMode"), body);
    m_cmbLinkMode = new QComboBox(body);
    m_cmbLinkMode->setFixedWidth(140);
    // Filled before the signals are connected below, so that choosing the first entry does not
    // call onLinkModeChanged on a half-built form. The same goes for setRange() further down,
    // which lifts the spin box from 0 to 10.
    m_cmbLinkMode->addItems({tr("Single"), tr("Multiple")});
    auto* lbStayTime = new QLabel(tr("StayTime"), body);
    m_sbTourTime = new QSpinBox(body);
    m_sbTourTime->setFixedWidth(80);
    m_sbTourTime->setRange(10, 600);
    auto* lbSecond = new QLabel(tr("Second"), body);
    auto* lbCfgList = new QLabel(tr("ConfigureList"), body);
    auto* line = new QFrame(body);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    m_channelList = new QTreeWidget(body);
    m_channelList->setColumnCount(3);
    m_channelList->setHeaderLabels({tr("No"), tr("ConfigureName"), tr("RemoteChannel")});
    m_channelList->setColumnWidth(0, 40);
    m_channelList->setColumnWidth(1, 140);
    m_channelList->header()->setDefaultAlignment(Qt::AlignCenter);
    // A view does not take ownership of its delegate; the parent given here gets it deleted with
    // the list.
    m_channelList->setItemDelegate(new CTreeGridDelegate(m_channelList));
    m_channelList->setAcceptDrops(true);
    m_channelList->viewport()->setAcceptDrops(true);
    // Drag and drop events of an item view arrive at its viewport, so the filter has to sit there
    // and not on the tree.
    m_channelList->viewport()->installEventFilter(this);

    grid->addWidget(lbChannel, 0, 0, 1, 2);
    grid->addWidget(m_cmbChannel, 0, 2, 1, 2);
    grid->addWidget(m_ckbEnable, 0, 4);
    grid->addWidget(m_ckbTimeSyn, 1, 2);
    grid->addWidget(lbLinkMode, 2, 0);
    grid->addWidget(m_cmbLinkMode, 2, 2, 1, 2);
    grid->addWidget(lbStayTime, 3, 0);
    grid->addWidget(m_sbTourTime, 3, 2);
    grid->addWidget(lbSecond, 3, 3);
    grid->addWidget(lbCfgList, 4, 0);
    grid->addWidget(line, 4, 1, 1, 4);
    grid->addWidget(m_channelList, 5, 0, 1, 5);
    auto* buttons = new QHBoxLayout;
    // The expanding spacer comes first and pushes the buttons to the right; they then stand in the
    // order in which the helper below is called.
    buttons->addItem(new QSpacerItem(13, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    auto button = [&](const QString& text) {
        auto* b = new QPushButton(text, body);
        b->setMinimumSize(60, 21);
        buttons->addWidget(b);
        return b;
    };
    m_btnDelete = button(tr("Delete"));
    m_btnInsert = button(tr("Insert"));
    m_btnUpdate = button(tr("Update"));
    m_btnSave = button(tr("save"));
    m_btnClose = button(tr("Close"));
    grid->addLayout(buttons, 6, 0, 1, 5);

    // Connected last, once every control the slots may touch exists. The two check boxes use
    // clicked, which setChecked() does not emit, so setting them from code calls no slot. The
    // combo boxes and the spin box do signal changes made from code.
    connect(m_cmbChannel, &QComboBox::currentIndexChanged, this,
            &CDigiChannelCfgPanel::onCurrentChannelChanged);
    connect(m_cmbLinkMode, &QComboBox::currentIndexChanged, this, &CDigiChannelCfgPanel::onLinkModeChanged);
    connect(m_channelList, &QTreeWidget::itemClicked, this, &CDigiChannelCfgPanel::onTreeItemClicked);
    connect(m_channelList, &QTreeWidget::itemDoubleClicked, this,
            &CDigiChannelCfgPanel::onTreeItemDoubleClicked);
    connect(m_ckbEnable, &QCheckBox::clicked, this, &CDigiChannelCfgPanel::onEnableChanged);
    connect(m_ckbTimeSyn, &QCheckBox::clicked, this, &CDigiChannelCfgPanel::onTimeCheckChanged);
    // The slot is overloaded, so the version that takes the text has to be named.
    connect(m_sbTourTime, &QSpinBox::textChanged, this,
            qOverload<QString>(&CDigiChannelCfgPanel::onStayTimeChanged));
    connect(m_btnUpdate, &QPushButton::clicked, this, &CDigiChannelCfgPanel::onBtnUpdate);
    connect(m_btnSave, &QPushButton::clicked, this, &CDigiChannelCfgPanel::onBtnSave);
    connect(m_btnClose, &QPushButton::clicked, this, &CDigiChannelCfgPanel::onBtnCancel);
    connect(m_btnDelete, &QPushButton::clicked, this, &CDigiChannelCfgPanel::onBtnDelete);
    connect(m_btnInsert, &QPushButton::clicked, this, &CDigiChannelCfgPanel::onBtnInsert);
}

void CDigiChannelCfgPanel::setDecoder(long) {}

// Both the title bar and the Close button end here, so the dialog result is Rejected either way.
void CDigiChannelCfgPanel::onBtnCancel()
{
    reject();
}

void CDigiChannelCfgPanel::onDropEvent(QDropEvent* event)
{
    event->accept();
}

bool CDigiChannelCfgPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_channelList->viewport()) {
        switch (event->type()) {
        // Enter and move must both be accepted, or Qt delivers no drop. Returning true keeps the
        // tree's own drag handling from seeing the event and refusing it. The cast holds because
        // the enter and move events derive from QDropEvent.
        case QEvent::DragEnter:
        case QEvent::DragMove:
            static_cast<QDropEvent*>(event)->accept();
            return true;
        case QEvent::Drop:
            onDropEvent(static_cast<QDropEvent*>(event));
            return true;
        default:
            break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// ---- CDecoderFuncBar ---------------------------------------------------------------------------

CDecoderFuncBar::CDecoderFuncBar(QWidget* parent) : QFrame(parent)
{
    setFixedSize(300, 52);
    setStyleSheet(QStringLiteral(
        "QToolButton{border:1px solid rgb(61,61,61);background:qlineargradient(spread:pad, x1:0, y1:0, x2:0, "
        "y2:1, stop:0 rgba(50, 50, 50, 255), stop:1 rgba(39, 39, 39, 255));}QToolButton:hover{border:1px "
        "solid rgb(112,112,112);background:qlineargradient(spread:pad, x1:0, y1:0, x2:0, y2:1, stop:0 "
        "rgba(77, 77, 77, 255), stop:1 rgba(52, 52, 52, 255));}"));
    // The index ties each icon to its signal and its place: 0 saves, 1 saves under another name, 2
    // adds a tour plan. A change of order has to be made here, in the connects and in what
    // resizeEvent places.
    const char* icons[3] = {"/icon/PreProgramSave.png", "/icon/PreProgramResave.png",
                            "/icon/AddTourPlan.png"};
    for (int i = 0; i < 3; ++i) {
        m_buttons[i] = new QToolButton(this);
        m_buttons[i]->setFixedSize(42, 42);
        m_buttons[i]->setIconSize(QSize(42, 42));
        m_buttons[i]->setIcon(QIcon(skinPath() + QLatin1String(icons[i])));
    }
    connect(m_buttons[0], &QToolButton::clicked, this, &CDecoderFuncBar::savePreProgram);
    connect(m_buttons[1], &QToolButton::clicked, this, &CDecoderFuncBar::saveAsPreProgram);
    connect(m_buttons[2], &QToolButton::clicked, this, &CDecoderFuncBar::addTourPlan);
}

QSize CDecoderFuncBar::minimumSizeHint() const
{
    return QSize(300, 52);
}

void CDecoderFuncBar::resizeEvent(QResizeEvent* event)
{
    // The places are worked out for the fixed width of 300: the last button ends at 208 + 42 =
    // 250, leaving 50 on the right as on the left, with gaps of 37 between the buttons.
    const int xs[3] = {50, 129, 208};
    for (int i = 0; i < 3; ++i)
        m_buttons[i]->move(xs[i], 0);
    QFrame::resizeEvent(event);
}

void CDecoderFuncBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The outline runs counterclockwise from the upper right. Angles count counterclockwise from
    // three o'clock, and arcTo() first draws a line to the start of its arc. The result is a plate
    // with rounded corners, about 35 to 265 wide at the top and 20 to 280 at the bottom, where the
    // lower corners reach y = 50.
    QPainterPath path(QPointF(265, 25));
    path.arcTo(QRectF(245, 20.5, 20, 10), 0, 90);
    path.lineTo(45, 21);
    path.arcTo(QRectF(35, 20, 20, 10), 90, 90);
    path.lineTo(20, 45);
    path.arcTo(QRectF(20, 40, 10, 10), 180, 90);
    path.lineTo(275, 50);
    path.arcTo(QRectF(270, 40, 10, 10), 270, 90);
    path.closeSubpath();
    QLinearGradient gradient(0, 0, 0, 52);
    gradient.setColorAt(0, QColor(42, 68, 63));
    gradient.setColorAt(1, QColor(25, 25, 25));
    painter.setPen(QPen(Qt::red, 2));
    painter.setBrush(gradient);
    painter.drawPath(path);
}

// ---- SheetDelegate -----------------------------------------------------------------------------

SheetDelegate::SheetDelegate(QTreeView* view, QObject* parent) : QItemDelegate(parent), m_view(view) {}

void SheetDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const
{
    // Child rows get the normal look; only top-level rows are drawn as headers below.
    if (index.parent().isValid()) {
        QItemDelegate::paint(painter, option, index);
        return;
    }
    QColor base(230, 230, 230);
    const QBrush button = option.palette.button();
    // A gradient or texture has no single colour to derive the shades from, so the light grey
    // stays in use for those.
    if (!button.gradient() && button.texture().isNull())
        base = button.color();
    const QRect r = option.rect;
    painter->save();
    QLinearGradient gradient(r.topLeft(), r.bottomLeft());
    gradient.setColorAt(0, base.lighter(102));
    gradient.setColorAt(1, base.darker(106));
    painter->setPen(Qt::NoPen);
    painter->setBrush(gradient);
    painter->drawRect(r);
    // Without a view the index is invalid, which also keeps isExpanded() from being called through
    // a null pointer.
    const QModelIndex above = m_view ? m_view->indexAbove(index) : QModelIndex();
    const bool aboveExpanded = above.isValid() && m_view->isExpanded(above);
    const QColor dark = base.darker(150);
    painter->setPen(base.lighter(130));
    // Below an expanded row the light line moves down a pixel to make room for a dark one. With
    // top 40 the dark line is at 40 and the light one at 41; otherwise the light line is at 40
    // alone.
    const int topY = aboveExpanded ? r.top() + 1 : r.top();
    painter->drawLine(r.left(), topY, r.right(), topY);
    painter->setPen(dark);
    if (aboveExpanded)
        painter->drawLine(r.topLeft(), r.topRight());
    painter->drawLine(r.bottomLeft(), r.bottomRight());
    // Leaves 18 pixels free on the left and 4 on the right, so a row 200 wide has 178 for its
    // text. Longer text is shortened in the middle, which keeps its beginning and end readable.
    const QRect textRect = r.adjusted(18, 0, -4, 0);
    const QString text = option.fontMetrics.elidedText(index.data(Qt::DisplayRole).toString(),
                                                       Qt::ElideMiddle, textRect.width());
    // The view's style draws the text so that a disabled view looks disabled; without a view the
    // header has no text.
    if (m_view)
        m_view->style()->drawItemText(painter, textRect, Qt::AlignCenter, option.palette, m_view->isEnabled(),
                                      text);
    painter->restore();
}

QSize SheetDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    return QItemDelegate::sizeHint(option, index) + QSize(2, 4);
}
