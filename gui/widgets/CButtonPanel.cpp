/*
 * Builds a titled group of picture buttons with a tip line below them, and reports a click on any
 * of them as one btnClicked signal carrying the button's id. Buttons sit in a wrapping row until
 * setFixedColumns moves them, for good, into a grid; addButton places later ones in whichever
 * layout is in use. Each button swaps its own icon on mouse events, while the panel watches the
 * same buttons through an event filter to fill and clear the tip.
 */
#include "gui/widgets/CButtonPanel.h"
#include "gui/widgets/FlowLayout.h"

#include "gui/widgets/KitEnvironment.h"

#include <QButtonGroup>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {
// Ids of buttons added without one, shared by every panel.
int g_nextButtonId = 1;
} // namespace

CFunToolButton::CFunToolButton(QWidget* parent) : QToolButton(parent) {}

void CFunToolButton::setPictures(const QString& normal, const QString& hover, const QString& pressed)
{
    m_normal = normal;
    m_hover = hover;
    m_pressed = pressed;
    // An empty normal picture turns the swapping off and leaves the icon set through setIcon in
    // place.
    m_usePictures = !normal.isEmpty();
    if (m_usePictures)
        setIcon(QIcon(m_normal));
}

// The base handler is not called, so a mouse press does not start Qt's own click handling; the
// release handler below reports the click instead.
void CFunToolButton::mousePressEvent(QMouseEvent* event)
{
    if (m_usePictures && isEnabled() && event->button() == Qt::LeftButton)
        setIcon(QIcon(m_pressed));
}

// Emits the button's own signal rather than clicked(), so the panel's QButtonGroup does not report
// the same mouse click a second time. A negative id keeps the button silent.
void CFunToolButton::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && m_id >= 0)
        emit btnClicked(m_id);
}

void CFunToolButton::enterEvent(QEnterEvent* event)
{
    QToolButton::enterEvent(event);
    if (m_usePictures && isEnabled())
        setIcon(QIcon(m_hover));
}

void CFunToolButton::leaveEvent(QEvent* event)
{
    QToolButton::leaveEvent(event);
    if (m_usePictures && isEnabled())
        setIcon(QIcon(m_normal));
}

CButtonPanel::CButtonPanel(QWidget* parent) : QWidget(parent)
{
    setObjectName("ButtonPannel");
    m_group = new QButtonGroup(this);
    auto* outer = new QHBoxLayout(this);
    outer->addSpacing(20);
    m_box = new QGroupBox(this);
    m_box->setObjectName("ButtonPanelGroup");
    outer->addWidget(m_box);
    outer->addSpacing(20);

    m_column = new QVBoxLayout(m_box);
    m_row = new FlowLayout(0, 20, 10);
    m_column->addLayout(m_row);
    m_tip = new QLabel(m_box);
    m_tip->setObjectName("ButtonPannelTip");
    // The fixed height keeps the layout still when the tip text appears and goes.
    m_tip->setFixedHeight(30);
    m_tip->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_column->addWidget(m_tip);

    // A wrapping row keeps its buttons at its start by itself: the filler stays out of it.
    m_filler = new QFrame(m_box);
    m_filler->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_filler->hide();

    // This path carries clicks that Qt raises itself, such as a call to click(); mouse clicks
    // arrive through the connection made in addButton.
    connect(m_group, &QButtonGroup::idClicked, this, &CButtonPanel::btnClicked);
}

int CButtonPanel::addButton(const QString& text, const QString& tip, const QIcon& icon, int id, QSize size,
                            const QString& picture)
{
    auto* button = new CFunToolButton(m_box);
    QString shown = text;
    // A text of more than 14 characters breaks at its first space from index 5 on: "Device
    // Management" breaks after "Device", at index 6. Without such a space it stays on one line.
    if (shown.size() > 14) {
        const int space = shown.indexOf(' ', 5);
        if (space >= 0)
            shown.insert(space, '\n');
    }
    button->setText(shown);
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setIcon(icon);
    if (!picture.isEmpty()) {
        const QString base = kit::skinPath() + "/buttons/" + picture;
        // Replaces the icon set just above, so the icon argument shows only when no picture name
        // is given.
        button->setPictures(base + ".png", base + "_hover.png", base + "_pressed.png");
    }
    // Leaves 40 pixels each way for the text and margins: a 150 by 115 button gets a 110 by 75
    // icon.
    button->setIconSize(size - QSize(40, 40));
    button->setFixedSize(size);
    button->setObjectName("PannelButton");
    button->installEventFilter(this);
    button->setWhatsThis(tip);
    button->setContentsMargins(0, 20, 0, 0);
    if (m_grid) {
        m_grid->setContentsMargins(0, 30, 0, 0);
        // The button joins the group only further down, so the group's present size is the new
        // button's index.
        placeInGrid(button, int(m_group->buttons().size()));
    } else {
        m_row->setContentsMargins(0, 30, 0, 0);
        m_row->addWidget(button);
    }

    // The id is settled before it goes to both the button and the group, so button(id) and the
    // signal agree on it.
    if (id == -1)
        id = g_nextButtonId++;
    button->setId(id);
    connect(button, &CFunToolButton::btnClicked, this, &CButtonPanel::btnClicked);
    m_group->addButton(button, id);
    return id;
}

int CButtonPanel::addButton(const QString& text, const QString& tip, const QIcon& icon, int id, int width,
                            int height, const QString& picture)
{
    return addButton(text, tip, icon, id, QSize(width, height), picture);
}

// Expects a page that has no layout yet. The caller gets the column layout through the pointer and
// the scrolled widget as the result.
QWidget* CButtonPanel::scrollingColumn(QWidget* page, QVBoxLayout** column)
{
    auto* outer = new QVBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(page);
    scroll->setObjectName(QStringLiteral("ButtonPanelScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    // Where the page is narrower than a fixed grid of buttons, the grid scrolls rather than cut.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto* inner = new QWidget(scroll);
    inner->setObjectName(QStringLiteral("ButtonPanelColumn"));
    *column = new QVBoxLayout(inner);
    // The layout is already on the widget at this point, as QScrollArea requires; the scroll area
    // takes ownership of the widget.
    scroll->setWidget(inner);
    outer->addWidget(scroll);
    return inner;
}

void CButtonPanel::setFixedColumns(int columns)
{
    // Only the first valid call has an effect. A count below 1 is refused because placeInGrid
    // divides by it.
    if (columns < 1 || m_grid)
        return;
    m_columns = columns;
    m_grid = new QGridLayout;
    m_grid->setContentsMargins(m_row->contentsMargins());
    m_grid->setHorizontalSpacing(20);
    m_grid->setVerticalSpacing(10);
    // The grid keeps its own size at the group's top left: its cells do not spread with the width.
    m_grid->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The group lists its buttons in the order they were added, so they keep that order in the
    // grid.
    const QList<QAbstractButton*> buttons = m_group->buttons();
    for (int i = 0; i < buttons.size(); ++i) {
        m_row->removeWidget(buttons.at(i));
        placeInGrid(buttons.at(i), i);
    }
    m_column->removeItem(m_row);
    // removeItem only detaches the row, so it is deleted here, after its buttons have been taken
    // out; from now on addButton must take the grid branch.
    delete m_row;
    m_row = nullptr;
    m_column->insertLayout(0, m_grid);
}

// Fills the grid row by row: with 4 columns, index 5 lands in row 1, column 1. A hidden button
// keeps its cell's space, so the others do not shift.
void CButtonPanel::placeInGrid(QAbstractButton* button, int index)
{
    QSizePolicy policy = button->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    button->setSizePolicy(policy);
    m_grid->addWidget(button, index / m_columns, index % m_columns);
}

void CButtonPanel::setTitle(const QString& title)
{
    m_box->setTitle(title);
}

void CButtonPanel::setButtonHidden(int id, bool hidden)
{
    // An id that no button has is ignored.
    if (QAbstractButton* b = m_group->button(id))
        b->setHidden(hidden);
}

QAbstractButton* CButtonPanel::button(int id) const
{
    return m_group->button(id);
}

bool CButtonPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (auto* button = qobject_cast<CFunToolButton*>(watched)) {
        if (event->type() == QEvent::Enter)
            m_tip->setText(button->whatsThis());
        else if (event->type() == QEvent::Leave)
            m_tip->clear();
    }
    // The tip only observes: the event still goes on to the button, whose enter and leave handlers
    // change the picture.
    return QWidget::eventFilter(watched, event);
}
