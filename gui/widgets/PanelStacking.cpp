#include "gui/widgets/PanelStacking.h"

#include "gui/widgets/KitEnvironment.h"
#include "gui/widgets/ServerWindow.h"

#include <QEvent>
#include <QWidget>
#include <QWindow>

namespace kit {
namespace {

constexpr const char* kPanel = "kitPanel";

// On the panel's show event, before the window is mapped: the manager meets it as it is to be.
class PanelWatch : public QObject
{
public:
    explicit PanelWatch(QWidget* panel) : QObject(panel), m_panel(panel) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_panel && event->type() == QEvent::Show)
            beforeTheMap();
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget* servedWindow() const
    {
        QWidget* parent = m_panel->parentWidget();
        QWidget* served = parent ? parent->window() : nullptr;
        if (served && served->isVisible() && served != m_panel)
            return served;
        QWidget* main = mainWindow();
        return main && main->window() != m_panel ? main->window() : nullptr;
    }

    void beforeTheMap()
    {
        QWindow* handle = m_panel->windowHandle();
        if (!handle)
            return;
        QWidget* served = servedWindow();
        if (served && served->windowHandle() && served->windowHandle() != handle)
            handle->setTransientParent(served->windowHandle());
        addStatesBeforeTheMap(handle, {"_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"});
    }

    QWidget* m_panel;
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
    panel->installEventFilter(new PanelWatch(panel));
}

bool isPanel(const QWidget* window)
{
    return window && window->property(kPanel).toBool();
}

} // namespace kit
