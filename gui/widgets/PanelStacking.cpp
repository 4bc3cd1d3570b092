#include "gui/widgets/PanelStacking.h"

#include "gui/widgets/KitEnvironment.h"
#include "gui/widgets/ScreenPlacement.h"
#include "gui/widgets/ServerWindow.h"

#include <QApplication>
#include <QEvent>
#include <QList>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <algorithm>

namespace kit {
namespace {

constexpr const char* kPanel = "kitPanel";
// Room left between a panel and one it opens beside.
constexpr int kPanelGap = 4;

// Every panel, in the order it was last brought forward: the last one in front of the others.
QList<QPointer<QWidget>>& panelsInOrder()
{
    static QList<QPointer<QWidget>> panels;
    return panels;
}

void bringForward(QWidget* panel)
{
    QList<QPointer<QWidget>>& panels = panelsInOrder();
    panels.removeIf([panel](const QPointer<QWidget>& p) { return !p || p == panel; });
    panels.append(panel);
}

// The window a panel serves: the top-level window of its parent as it is shown (the main window,
// or the window a page was torn off into), else the program's main window.
QWidget* servedWindow(const QWidget* panel)
{
    QWidget* parent = panel->parentWidget();
    QWidget* served = parent ? parent->window() : nullptr;
    if (served && served->isVisible() && served != panel)
        return served;
    QWidget* main = mainWindow();
    return main && main->window() != panel ? main->window() : nullptr;
}

bool servesShownPanel(const QWidget* window)
{
    for (const QPointer<QWidget>& panel : panelsInOrder()) {
        if (panel && panel->isVisible() && servedWindow(panel) == window)
            return true;
    }
    return false;
}

// Raises the shown panels again, in their order, once the event that raised the window they serve
// is over; not over a modal dialog, nor while a menu is open (again when it has closed).
class Restacker : public QObject
{
public:
    static Restacker* instance()
    {
        static auto* restacker = new Restacker;
        return restacker;
    }

    void schedule(int ms = 0)
    {
        if (!m_timer.isActive() || ms == 0)
            m_timer.start(ms);
    }

private:
    Restacker()
    {
        m_timer.setSingleShot(true);
        connect(&m_timer, &QTimer::timeout, this, &Restacker::restack);
        // Managers raise the window at the press itself: every press and activation of a served
        // window is looked at, wherever in it the user clicks.
        qApp->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if ((type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick ||
             type == QEvent::WindowActivate) &&
            watched->isWidgetType()) {
            QWidget* top = static_cast<QWidget*>(watched)->window();
            if (isPanel(top)) {
                // The manager raises a pressed panel over the others.
                if (type != QEvent::WindowActivate)
                    bringForward(top);
            } else if (servesShownPanel(top)) {
                schedule();
            }
        }
        return QObject::eventFilter(watched, event);
    }

    void restack()
    {
        if (QApplication::activeModalWidget())
            return;
        if (QApplication::activePopupWidget()) {
            schedule(100);
            return;
        }
        const QList<QPointer<QWidget>> panels = panelsInOrder();
        for (const QPointer<QWidget>& panel : panels) {
            QWidget* served = panel && panel->isVisible() ? servedWindow(panel) : nullptr;
            if (served && served->isVisible() && !served->isMinimized())
                panel->raise();
        }
    }

    QTimer m_timer;
};

// On the panel's show event, before the window is mapped: the manager meets it as it is to be. On
// its parent's hide and show: the panel goes with its page and comes back where it was.
class PanelWatch : public QObject
{
public:
    explicit PanelWatch(QWidget* panel) : QObject(panel), m_panel(panel)
    {
        panel->installEventFilter(this);
        if (QWidget* parent = panel->parentWidget()) {
            m_parent = parent;
            parent->installEventFilter(this);
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_panel && event->type() == QEvent::Show) {
            beforeTheMap();
            bringForward(m_panel);
        } else if (watched == m_parent && m_parent && !event->spontaneous()) {
            if (event->type() == QEvent::Hide && m_panel->isVisible()) {
                m_place = placeOnServer(m_panel);
                m_panel->hide();
                m_hiddenWithParent = true;
            } else if (event->type() == QEvent::Show && m_hiddenWithParent) {
                m_hiddenWithParent = false;
                m_panel->move(m_place);
                m_panel->show();
                // Several panels come back in the order they had.
                Restacker::instance()->schedule();
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void beforeTheMap()
    {
        QWindow* handle = m_panel->windowHandle();
        if (!handle)
            return;
        QWidget* served = servedWindow(m_panel);
        if (served && served->windowHandle() && served->windowHandle() != handle)
            handle->setTransientParent(served->windowHandle());
        addStatesBeforeTheMap(handle, {"_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"});
    }

    QWidget* m_panel;
    QPointer<QWidget> m_parent;
    QPoint m_place;
    bool m_hiddenWithParent = false;
};

} // namespace

void keepPanelWithItsWindow(QWidget* panel)
{
    if (!panel)
        return;
    // A tool window: Qt writes WM_TRANSIENT_FOR for it (for a plain top-level window with a parent
    // it writes none, and a manager then drops the panel behind the window at its first click).
    panel->setWindowFlags((panel->windowFlags() & ~Qt::WindowType_Mask) | Qt::Tool | Qt::FramelessWindowHint);
    panel->setProperty(kPanel, true);
    new PanelWatch(panel);
    Restacker::instance();
}

void showPanel(QWidget* panel)
{
    if (!panel)
        return;
    panel->show();
    panel->raise();
    bringForward(panel);
    // Once the server has it: where it landed is looked at again, as the grid may have laid its
    // cells out anew in between.
    QTimer::singleShot(0, panel, [panel] {
        if (!panel->isVisible())
            return;
        const QRect here(placeOnServer(panel), panel->frameGeometry().size());
        const QRect clear = besideOtherPanels(panel, here);
        if (clear != here)
            panel->move(clear.topLeft());
    });
}

bool isPanel(const QWidget* window)
{
    return window && window->property(kPanel).toBool();
}

QRect besideOtherPanels(const QWidget* panel, const QRect& wanted)
{
    const QWidget* served = servedWindow(panel);
    QList<QRect> others;
    for (const QPointer<QWidget>& other : panelsInOrder()) {
        if (other && other != panel && other->isVisible() && servedWindow(other) == served)
            others << QRect(placeOnServer(other), other->frameGeometry().size());
    }
    const auto clear = [&](const QRect& place) {
        if (!screenAreaAt(place.center()).contains(place))
            return false;
        for (const QRect& other : others) {
            if (other.intersects(place))
                return false;
        }
        return true;
    };
    if (clear(wanted))
        return wanted;
    for (const QRect& other : others) {
        if (!other.intersects(wanted))
            continue;
        const QRect area = screenAreaAt(other.center());
        // Beside the panel, moved along its side into the screen's work area where it sticks out.
        const auto alongY = [&](int x) {
            const int y =
                std::clamp(wanted.y(), area.top(), std::max(area.top(), area.bottom() + 1 - wanted.height()));
            return QRect(QPoint(x, y), wanted.size());
        };
        const auto alongX = [&](int y) {
            const int x =
                std::clamp(wanted.x(), area.left(), std::max(area.left(), area.right() + 1 - wanted.width()));
            return QRect(QPoint(x, y), wanted.size());
        };
        for (const QRect& place :
             {alongY(other.right() + 1 + kPanelGap), alongY(other.left() - kPanelGap - wanted.width()),
              alongX(other.bottom() + 1 + kPanelGap), alongX(other.top() - kPanelGap - wanted.height())}) {
            if (clear(place))
                return place;
        }
    }
    return wanted;
}

} // namespace kit
