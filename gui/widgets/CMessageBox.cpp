#include "gui/widgets/CMessageBox.h"

#include "gui/widgets/KitEnvironment.h"
#include "gui/widgets/ServerWindow.h"
#include "gui/widgets/WindowStacking.h"

#include <QApplication>
#include <QBitmap>
#include <QEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QRegion>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>

namespace {
CMessageBox::AnswerHook& answerHook()
{
    static CMessageBox::AnswerHook hook;
    return hook;
}

// The area the backdrop covers: the parent's window on screen, or, with no parent, the primary
// screen's work area.
QRect parentArea(QWidget* parent)
{
    if (parent)
        return QRect(parent->mapToGlobal(QPoint(0, 0)), parent->size());
    if (QScreen* screen = QGuiApplication::primaryScreen())
        return screen->availableGeometry();
    return QRect(0, 0, 800, 600);
}
QPixmap standardIcon(QMessageBox::Icon icon, QWidget* widget)
{
    QStyle::StandardPixmap which;
    switch (icon) {
    case QMessageBox::Information:
        which = QStyle::SP_MessageBoxInformation;
        break;
    case QMessageBox::Warning:
        which = QStyle::SP_MessageBoxWarning;
        break;
    case QMessageBox::Critical:
        which = QStyle::SP_MessageBoxCritical;
        break;
    case QMessageBox::Question:
        which = QStyle::SP_MessageBoxQuestion;
        break;
    default:
        return QPixmap();
    }
    QStyle* style = widget->style();
    const int size = style->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, widget);
    return style->standardIcon(which, nullptr, widget).pixmap(size, size);
}
} // namespace

CMessageBox::CMessageBox(QMessageBox::Icon icon, const QString& title, const QString& text,
                         QDialogButtonBox::StandardButtons buttons, QWidget* parent, bool centreOnParent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), m_centreOnParent(centreOnParent)
{
    buildContent(title, text);
    m_iconLabel->setPixmap(standardIcon(icon, this));
    place();
    m_buttonBox->setStandardButtons(buttons);
}

CMessageBox::CMessageBox(QWidget* parent) : QDialog(parent)
{
    setGeometry(parentArea(parent));
    buildContent(QString(), QString());
}

CMessageBox::~CMessageBox()
{
    m_customButtons.clear();
}

void CMessageBox::buildContent(const QString& title, const QString& text)
{
    // A window of the dialog kind: the window manager keeps it over the backdrop it belongs to,
    // which is mapped after it and would otherwise be stacked over it (a dimmed sheet, no box).
    m_boxFrame = new QFrame(this, Qt::Dialog | Qt::FramelessWindowHint);
    m_boxFrame->installEventFilter(this);
    m_boxFrame->setMinimumWidth(250);

    m_textLabel = new QLabel(m_boxFrame);
    m_textLabel->setObjectName("qt_msgbox_label");
    m_textLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_textLabel->setOpenExternalLinks(true);
    m_textLabel->setContentsMargins(2, 0, 30, 0);
    m_textLabel->setIndent(9);

    m_iconLabel = new QLabel(m_boxFrame);
    m_iconLabel->setObjectName("msgboxex_icon_label");
    m_iconLabel->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

    m_buttonBox = new QDialogButtonBox(m_boxFrame);
    m_buttonBox->setObjectName("msgbox_buttonbox");
    m_buttonBox->setCenterButtons(true);
    connect(m_buttonBox, &QDialogButtonBox::clicked, this, &CMessageBox::_q_buttonClicked);

    auto* grid = new QGridLayout(m_boxFrame);
    grid->addWidget(m_iconLabel, 0, 0, Qt::AlignTop);
    grid->addWidget(m_textLabel, 0, 1);
    grid->setRowStretch(1, 100);
    auto* line = new QFrame(m_boxFrame);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    grid->addWidget(line, 2, 0, 1, 2);
    grid->addWidget(m_buttonBox, 3, 0, 1, 2);
    grid->setSizeConstraint(QLayout::SetNoConstraint);

    if (!title.isEmpty() || !text.isEmpty()) {
        setWindowTitle(title);
        m_textLabel->setText(text);
        const bool rich = m_textLabel->textFormat() == Qt::RichText ||
                          (m_textLabel->textFormat() == Qt::AutoText && Qt::mightBeRichText(text));
        m_textLabel->setWordWrap(rich);
    }

    setModal(true);
    setWindowOpacity(0.5);
}

void CMessageBox::place()
{
    const QRect area = parentArea(parentWidget());
    QLayout* layout = m_boxFrame->layout();
    layout->invalidate();
    layout->activate();
    if (!m_boxFrame->isVisible())
        m_boxFrame->adjustSize();
    // A plain text wider than the box may grow (two thirds of the screen) wraps instead of being
    // cut off; known once the shown frame has its final fonts.
    if (m_boxFrame->isVisible() && !m_textLabel->wordWrap() &&
        m_textLabel->width() < m_textLabel->sizeHint().width()) {
        m_textLabel->setWordWrap(true);
        layout->invalidate();
        layout->activate();
    }
    // A text taller than the room the box has (a report of many lines) scrolls inside it: every
    // line is there, and the buttons stay on the screen.
    const int room = textRoom(area);
    const int tall = layout->hasHeightForWidth() ? layout->totalHeightForWidth(m_boxFrame->width())
                                                 : layout->totalSizeHint().height();
    if (!m_textArea && tall > room)
        scrollText();
    if (m_textArea)
        fitTextArea(room);
    // A wrapped text needs the height for the width it got, or its last lines are cut off.
    if (layout->hasHeightForWidth()) {
        const int needed = layout->totalHeightForWidth(m_boxFrame->width());
        if (needed > m_boxFrame->height())
            m_boxFrame->resize(m_boxFrame->width(), needed);
    }
    if (m_centreOnParent) {
        const QSize frame = m_boxFrame->size();
        setGeometry(QRect(QPoint(area.x() + (area.width() - frame.width()) / 2,
                                 area.y() + (area.height() - frame.height()) / 2),
                          frame));
    } else {
        setGeometry(area);
    }
}

int CMessageBox::textRoom(const QRect& area) const
{
    QScreen* screen = QGuiApplication::screenAt(area.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const int height = screen ? qMin(area.height(), screen->availableGeometry().height()) : area.height();
    return qMax(height - 2 * kRoomMargin, 120);
}

void CMessageBox::scrollText()
{
    auto* grid = static_cast<QGridLayout*>(m_boxFrame->layout());
    const int textWidth = m_textLabel->sizeHint().width();
    grid->removeWidget(m_textLabel);
    m_textArea = new QScrollArea(m_boxFrame);
    m_textArea->setObjectName(QStringLiteral("msgbox_text_area"));
    m_textArea->setFrameShape(QFrame::NoFrame);
    m_textArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_textArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_textArea->setWidgetResizable(true);
    // The box paints its own light face; the text lies on it as before.
    m_textArea->setAutoFillBackground(false);
    m_textArea->viewport()->setAutoFillBackground(false);
    m_textLabel->setAutoFillBackground(false);
    m_textArea->setWidget(m_textLabel);
    // As wide as the text was to be, beside the scroll bar.
    m_textArea->setMinimumWidth(textWidth + m_textArea->verticalScrollBar()->sizeHint().width());
    grid->addWidget(m_textArea, 0, 1);
}

void CMessageBox::fitTextArea(int room)
{
    // As high as the room leaves once the icon, the line and the buttons have theirs (buttons come
    // after construction, so this is done at every placing).
    QLayout* layout = m_boxFrame->layout();
    const int least = 3 * m_textLabel->fontMetrics().height();
    m_textArea->setFixedHeight(least);
    layout->invalidate();
    layout->activate();
    const QSize others = layout->totalSizeHint() - QSize(0, least);
    m_textArea->setFixedHeight(qMax(room - others.height(), least));
    layout->invalidate();
    layout->activate();
    m_boxFrame->resize(qMax(m_boxFrame->width(), layout->totalSizeHint().width()),
                       layout->totalSizeHint().height());
}

void CMessageBox::centreFrame()
{
    const QRect backdrop = geometry();
    m_boxFrame->move(backdrop.x() + (backdrop.width() - m_boxFrame->width()) / 2,
                     backdrop.y() + (backdrop.height() - m_boxFrame->height()) / 2);
}

int CMessageBox::showMessageBox(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                                const QString& text, const QString& button0, const QString& button1,
                                const QString& button2, int /*defaultButton*/, int /*escapeButton*/,
                                bool centre)
{
    // Callers pass the active window or the page they belong to. One that is not shown (the
    // active window just closed, such as a dialog the question follows) gives way to a window that
    // is: the active window, else the main window; without one the box covers the primary screen.
    if (!parent || !parent->isVisible())
        parent = kit::ownerWindow(parent);
    CMessageBox box(icon, title, text, QDialogButtonBox::NoButton, parent, centre);
    box.addButton(button0.isEmpty() ? QDialogButtonBox::tr("OK") : button0, QMessageBox::ActionRole);
    if (!button1.isEmpty())
        box.addButton(button1, QMessageBox::ActionRole);
    if (!button2.isEmpty())
        box.addButton(button2, QMessageBox::ActionRole);
    return box.exec();
}

int CMessageBox::warning(QWidget* parent, const QString& title, const QString& text, const QString& button0,
                         const QString& button1, const QString& button2, int defaultButton, int escapeButton,
                         bool centre)
{
    return showMessageBox(parent, QMessageBox::Warning, title, text, button0, button1, button2, defaultButton,
                          escapeButton, centre);
}

int CMessageBox::question(QWidget* parent, const QString& title, const QString& text, const QString& button0,
                          const QString& button1, const QString& button2, int defaultButton, int escapeButton,
                          bool centre)
{
    return showMessageBox(parent, QMessageBox::Question, title, text, button0, button1, button2,
                          defaultButton, escapeButton, centre);
}

QString CMessageBox::richText(const QString& pattern, const QStringList& names)
{
    QString result = pattern;
    for (const QString& name : names)
        result = result.arg(name.toHtmlEscaped());
    if (!Qt::mightBeRichText(result))
        result = "<p>" + result + "</p>";
    return result;
}

QPushButton* CMessageBox::addButton(const QString& text, QMessageBox::ButtonRole role)
{
    auto* button = new QPushButton(text);
    m_buttonBox->addButton(button, static_cast<QDialogButtonBox::ButtonRole>(role));
    m_customButtons.append(button);
    return button;
}

void CMessageBox::addButton(QAbstractButton* button, QMessageBox::ButtonRole role)
{
    if (!button)
        return;
    m_buttonBox->addButton(button, static_cast<QDialogButtonBox::ButtonRole>(role));
    m_customButtons.append(button);
}

void CMessageBox::removeButton(QAbstractButton* button)
{
    m_customButtons.removeAll(button);
    m_buttonBox->removeButton(button);
}

void CMessageBox::setIconPixmap(const QPixmap& pixmap)
{
    m_iconLabel->setPixmap(pixmap);
}

void CMessageBox::setAnswerHook(AnswerHook hook)
{
    answerHook() = std::move(hook);
}

void CMessageBox::_q_buttonClicked(QAbstractButton* button)
{
    m_clickedButton = button;
    int result = m_customButtons.indexOf(button);
    if (result < 0) {
        const QDialogButtonBox::StandardButton standard = m_buttonBox->standardButton(button);
        result = standard != QDialogButtonBox::NoButton ? int(standard) : -1;
    }
    done(result);
}

void CMessageBox::done(int result)
{
    // The keyboard goes back to the backdrop before the box goes, so that a window manager hands
    // it on to the window the box belongs to as the backdrop goes, as it does for any dialog.
    if (m_boxFrame->isVisible() && m_boxFrame->isActiveWindow())
        activateWindow();
    m_boxFrame->hide();
    QDialog::done(result);
}

// Leaving the box without a button must not read as the first button, which every caller
// takes as "Yes".
void CMessageBox::reject()
{
    done(-1);
}

bool CMessageBox::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_boxFrame) {
        switch (event->type()) {
        case QEvent::Paint: {
            QPainter painter(m_boxFrame);
            painter.setBrush(QColor("#f4f4f4"));
            painter.drawRoundedRect(m_boxFrame->rect().adjusted(0, 0, -1, -1), 5, 5, Qt::AbsoluteSize);
            break;
        }
        case QEvent::Resize: {
            const QSize size = m_boxFrame->size();
            QBitmap mask(size);
            mask.fill(Qt::color0);
            QPainter painter(&mask);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::color1);
            painter.setBrush(Qt::color1);
            QPainterPath path;
            const int w = size.width(), h = size.height();
            path.moveTo(6, 0);
            path.lineTo(w - 6, 0);
            path.arcTo(w - 12, 0, 12, 12, 90, -90);
            path.lineTo(w, h - 6);
            path.arcTo(w - 12, h - 12, 12, 12, 0, -90);
            path.lineTo(6, h);
            path.arcTo(0, h - 12, 12, 12, 270, -90);
            path.lineTo(0, 6);
            path.arcTo(0, 0, 12, 12, 180, -90);
            path.closeSubpath();
            painter.drawPath(path);
            painter.end();
            m_boxFrame->setMask(mask);
            break;
        }
        case QEvent::KeyPress: {
            // The box frame is its own window and holds the focus, so the keys arrive here.
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Escape) {
                reject();
                return true;
            }
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                pressFocusedButton();
                return true;
            }
            break;
        }
        case QEvent::Close:
            if (isVisible()) {
                reject();
                return true;
            }
            break;
        default:
            break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// The backdrop passes the keyboard on to the box whenever it gets it (a window manager activates
// the modal backdrop as it maps it), and answers the keys the box would while it has them.
void CMessageBox::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && m_boxFrame->isVisible())
        m_boxFrame->activateWindow();
}

void CMessageBox::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        pressFocusedButton();
        return;
    }
    QDialog::keyPressEvent(event);
}

void CMessageBox::pressFocusedButton()
{
    // The box's focus widget: the one with the focus, or that gets it when the box has the keys.
    const QList<QAbstractButton*> buttons = m_buttonBox->buttons();
    QAbstractButton* target = nullptr;
    for (QAbstractButton* button : buttons) {
        if (button == m_boxFrame->focusWidget())
            target = button;
    }
    if (!target)
        target = !m_customButtons.isEmpty() ? m_customButtons.first() : buttons.value(0);
    if (target && m_boxFrame->isVisible())
        target->click();
}

void CMessageBox::paintEvent(QPaintEvent*)
{
    // The window opacity only dims where a compositor blends windows; without one the backdrop
    // would be an opaque black sheet over the window it belongs to. So, without one, it shows its
    // own darkened picture of what it covers, which looks as the compositor's dimming does.
    QPainter painter(this);
    if (!m_covered.isNull()) {
        painter.drawPixmap(m_coveredAt - mapToGlobal(QPoint(0, 0)), m_covered);
        painter.fillRect(rect(), QColor(0, 0, 0, 128));
    } else {
        painter.fillRect(rect(), Qt::black);
    }
}

void CMessageBox::takeCoveredPicture()
{
    m_covered = QPixmap();
    // A compositing manager blends the backdrop over the live window beneath: a picture taken now
    // would lie over what that window shows later, every figure that changes meanwhile (an alarm
    // count, the CPU load) read over its old one. The backdrop then dims with black alone.
    if (kit::compositorRuns())
        return;
    if (QWidget* parent = parentWidget()) {
        m_covered = parent->grab();
        m_coveredAt = parent->mapToGlobal(QPoint(0, 0));
    } else if (QScreen* screen = QGuiApplication::screenAt(geometry().center())) {
        m_covered = screen->grabWindow(0, geometry().x() - screen->geometry().x(),
                                       geometry().y() - screen->geometry().y(), width(), height());
        m_coveredAt = geometry().topLeft();
    }
}

void CMessageBox::leaveOutsideDrawnWindows(QWidget* parent)
{
    // Windows that others draw into (the video windows) are not in the window's picture: under
    // the backdrop they would stand still as black holes. The backdrop leaves them out, so they
    // go on showing what is drawn into them while the box is open.
    QRegion shown(rect());
    for (const QWidget* child : parent->findChildren<QWidget*>()) {
        if (!child->testAttribute(Qt::WA_PaintOnScreen) || !child->internalWinId() || !child->isVisible())
            continue;
        shown -= QRect(mapFromGlobal(child->mapToGlobal(QPoint(0, 0))), child->size());
    }
    if (shown == QRegion(rect()))
        clearMask();
    else
        setMask(shown);
}

void CMessageBox::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    centreFrame();
}

void CMessageBox::showEvent(QShowEvent*)
{
    // Buttons come after construction, so the box's size and with it the placement are only
    // final now.
    place();
    centreFrame();
    takeCoveredPicture();
}

void CMessageBox::setVisible(bool visible)
{
    const bool wasVisible = isVisible();
    QDialog::setVisible(visible);
    if (!visible || wasVisible || !isVisible())
        return;
    // The frame is shown once the backdrop is mapped: a window manager then takes it as the
    // backdrop's dialog and keeps it over it. Shown before, it would lie under the backdrop (a
    // dimmed sheet with no box).
    m_boxFrame->show();
    // Shown, the frame's widgets have their final fonts and sizes; a wrapped text may need more
    // height than was known before.
    place();
    centreFrame();
    if (QWidget* parent = parentWidget())
        leaveOutsideDrawnWindows(parent);
    // The first button has the focus: Enter answers with it.
    const QList<QAbstractButton*> buttons = m_buttonBox->buttons();
    if (QAbstractButton* first = !m_customButtons.isEmpty() ? m_customButtons.first() : buttons.value(0))
        first->setFocus(Qt::ActiveWindowFocusReason);
    m_boxFrame->activateWindow();
    if (answerHook()) {
        QPointer<CMessageBox> self(this);
        QTimer::singleShot(0, this, [self] {
            // A copy: the hook may replace itself while it runs.
            const AnswerHook hook = answerHook();
            if (self && self->isVisible() && hook)
                hook(self);
        });
    }
}
