#include "gui/widgets/FancyMessageBox.h"

#include "gui/widgets/ScreenPlacement.h"
#include "gui/widgets/WindowStacking.h"

#include <QApplication>
#include <QCursor>
#include <QFontMetrics>
#include <QLinearGradient>
#include <QMutex>
#include <QPainter>
#include <QPointer>
#include <QPropertyAnimation>
#include <QTextLayout>
#include <QTextOption>
#include <QThread>
#include <algorithm>
#include <cmath>

namespace {
QMutex g_instanceLock;
FancyMessageBox* g_instance = nullptr;

QFont toastFont(QFont font)
{
    font.setWeight(QFont::Bold); // 75 in the old scale
    font.setPointSize(10);
    return font;
}

// Lines wrap at a word where one fits, else anywhere: a long path still stays inside the toast.
QTextOption wrappedCentred()
{
    QTextOption option(Qt::AlignCenter);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    return option;
}

// The height of text laid out in lines of width.
int wrappedHeight(const QString& text, const QFont& font, int width)
{
    QTextLayout layout(text, font);
    layout.setTextOption(wrappedCentred());
    layout.beginLayout();
    qreal height = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        height += line.height();
    }
    layout.endLayout();
    return int(std::ceil(height));
}

bool onGuiThread()
{
    return qApp && QThread::currentThread() == qApp->thread();
}

// A worker reporting before the toast exists must not create a widget in its own thread: the
// text goes to the GUI thread, which creates the toast there and shows it.
void deliverOnGuiThread(const QString& text)
{
    if (!qApp)
        return;
    QMetaObject::invokeMethod(
        qApp, [text] { showMessage(text); }, Qt::QueuedConnection);
}
} // namespace

FancyMessageBox::FancyMessageBox(QWidget* parent) : QLabel(parent)
{
    setUp();
}

FancyMessageBox::FancyMessageBox(const QString& text, QWidget* parent) : QLabel(text, parent)
{
    setUp();
}

void FancyMessageBox::setUp()
{
    // A toast tells, it never takes the keyboard: what the user types while it shows (a password
    // into the login dialog) stays with the window the user types in.
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                   Qt::WindowDoesNotAcceptFocus);
    setAttribute(Qt::WA_ShowWithoutActivating);
    // An opaque window of the screen's own depth, which paints every pixel of itself and fades as
    // a whole window. A see-through window has a depth of its own: without a compositing manager
    // the X server shows it black until the program has painted it, a black box for a moment
    // before every text.
    setFixedHeight(kLineHeight);
    // Over every window of the program, full-screen video too (whose "Press ESC" it tells), and
    // never the window a manager hands the keyboard to.
    kit::floatOverTheProgram(this);

    // Whole at once for 2700 ms, out in the last 300 ms. It does not fade in: a compositing manager
    // shows a window of little opacity as nothing, and a toast that tells what to do now (leave
    // full screen with Escape) must be read as it comes.
    m_animation = new QPropertyAnimation(this, "opacity", this);
    m_animation->setDuration(3000);
    m_animation->setStartValue(1.0);
    m_animation->setKeyValueAt(0.9, 1.0);
    m_animation->setEndValue(0.0);

    connect(m_animation, &QPropertyAnimation::finished, this, &FancyMessageBox::onFadeFinished);
    connect(this, &FancyMessageBox::signal_message, this, &FancyMessageBox::slot_message, Qt::AutoConnection);
}

FancyMessageBox* FancyMessageBox::instance()
{
    QMutexLocker lock(&g_instanceLock);
    if (!g_instance && onGuiThread())
        g_instance = new FancyMessageBox();
    return g_instance;
}

FancyMessageBox* FancyMessageBox::instanceIfCreated()
{
    QMutexLocker lock(&g_instanceLock);
    return g_instance;
}

void FancyMessageBox::releaseInstance()
{
    FancyMessageBox* toast = nullptr;
    {
        QMutexLocker lock(&g_instanceLock);
        toast = g_instance;
        g_instance = nullptr;
    }
    delete toast;
}

double FancyMessageBox::opacity() const
{
    return windowOpacity();
}

void FancyMessageBox::setOpacity(double value)
{
    // Without a compositing manager the window system shows the toast at once, whole.
    setWindowOpacity(value);
}

void FancyMessageBox::restartFade()
{
    if (m_animation->state() == QAbstractAnimation::Running)
        m_animation->stop();
    // Mapped as it is to be seen.
    setOpacity(m_animation->startValue().toDouble());
    show();
    m_animation->start(QAbstractAnimation::KeepWhenStopped);
}

bool FancyMessageBox::held() const
{
    // A text shown in full is up, or texts wait for their turn: a new one joins them.
    return m_animation->state() == QAbstractAnimation::Running && (m_inFull || !m_waiting.isEmpty());
}

void FancyMessageBox::slot_message(QString text)
{
    if (held()) {
        m_waiting.append({text, false});
        return;
    }
    display(text, false);
}

void FancyMessageBox::showInFull(const QString& text)
{
    if (held()) {
        m_waiting.append({text, true});
        return;
    }
    display(text, true);
}

void FancyMessageBox::dismiss()
{
    m_waiting.clear();
    m_inFull = false;
    m_animation->stop();
    putAway();
}

void FancyMessageBox::putAway()
{
    hide();
    // The next text comes in a new window of the server's. A compositing manager (marco) showed a
    // window mapped again after it had faded out as nothing: mapped, on top and painted, the screen
    // showed what lay under it, so every toast after the first of a run went unseen. A new window
    // is taken on as the first one was.
    destroy();
}

void FancyMessageBox::onFadeFinished()
{
    m_inFull = false;
    putAway();
    if (m_waiting.isEmpty())
        return;
    const Waiting next = m_waiting.takeFirst();
    display(next.text, next.inFull);
}

void FancyMessageBox::display(const QString& text, bool inFull)
{
    m_inFull = inFull;
    setText(text);
    // One line as wide as the text where the screen has room for it; else as wide as the screen
    // allows, the text wrapped into as many lines as it takes, every word of it shown.
    const QFont font = toastFont(this->font());
    const QRect area = screenArea();
    const int widest = std::max(kPadding * 4, area.width() - 2 * kScreenMargin);
    const int wanted = QFontMetrics(font).horizontalAdvance(text) + kPadding;
    QSize size(wanted, kLineHeight);
    if (wanted > widest) {
        size.setWidth(widest);
        size.setHeight(std::max(kLineHeight, wrappedHeight(text, font, widest - kPadding) + kPadding));
    }
    setFixedSize(size.boundedTo(area.size()));
    placeOverAnchor();
    restartFade();
    emit messageShown(text);
}

QRect FancyMessageBox::screenArea() const
{
    const QWidget* anchor = kit::messageAnchorWindow(this);
    return kit::screenAreaAt(anchor ? anchor->frameGeometry().center() : QCursor::pos());
}

void FancyMessageBox::placeOverAnchor()
{
    // A top-level tool window left to itself opens at the screen's corner, far from the window
    // the operator works in: the toast sits centred near the bottom of the window that raised it.
    const QWidget* anchor = kit::messageAnchorWindow(this);
    const QRect area = anchor ? anchor->frameGeometry() : kit::screenAreaAt(QCursor::pos());
    const int gap = std::min(60, area.height() / 6);
    const QPoint topLeft(area.x() + (area.width() - width()) / 2, area.bottom() + 1 - gap - height());
    move(kit::fitOnScreen(QRect(topLeft, size())).topLeft());
}

void FancyMessageBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(QColor("#7f7f7f"));
    QLinearGradient gradient(0, 0, 0, height());
    gradient.setColorAt(0, QColor("#aaaaaa"));
    gradient.setColorAt(1, QColor("#646464"));
    painter.setBrush(gradient);
    painter.drawRect(QRect(QPoint(0, 0), QPoint(width() - 1, height() - 1)));

    painter.setPen(QColor("#dedede"));
    painter.setFont(toastFont(painter.font()));
    if (height() <= kLineHeight &&
        QFontMetrics(painter.font()).horizontalAdvance(text()) + kPadding <= width())
        painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text());
    else
        painter.drawText(QRectF(rect().adjusted(kPadding / 2, kPadding / 2, -kPadding / 2, -kPadding / 2)),
                         text(), wrappedCentred());
}

void FancyMessageBox::showEvent(QShowEvent*) {}

void showMessage(const QString& text)
{
    FancyMessageBox* toast = FancyMessageBox::instance();
    if (!toast) {
        deliverOnGuiThread(text);
        return;
    }
    if (QThread::currentThread() != toast->thread()) {
        emit toast->signal_message(text);
        return;
    }
    toast->slot_message(text);
}

void showMessageInFull(const QString& text)
{
    FancyMessageBox* toast = FancyMessageBox::instance();
    if (!toast || QThread::currentThread() != toast->thread()) {
        if (qApp)
            QMetaObject::invokeMethod(
                qApp, [text] { showMessageInFull(text); }, Qt::QueuedConnection);
        return;
    }
    toast->showInFull(text);
}

void postMessage(const QString& text)
{
    FancyMessageBox* toast = FancyMessageBox::instance();
    if (!toast) {
        deliverOnGuiThread(text);
        return;
    }
    emit toast->signal_message(text);
}
