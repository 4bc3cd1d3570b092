#pragma once
// What the widget kit's tests share: the registry that lets main() run every test class,
// the sample skin's folder, and synthetic mouse input with explicit global positions (the
// offscreen platform has no real pointer).
#include <QApplication>
#include <QMouseEvent>
#include <QObject>
#include <QWidget>
#include <functional>
#include <vector>

namespace kittest {

using Factory = std::function<QObject*()>;
std::vector<Factory>& registry();

struct Registration
{
    explicit Registration(Factory f) { registry().push_back(std::move(f)); }
};

// Folder of the sample skin written for this test run.
QString skinDir();

inline void sendMouse(QWidget* widget, QEvent::Type type, QPoint local, QPoint global, Qt::MouseButton button,
                      Qt::MouseButtons buttons)
{
    QMouseEvent event(type, QPointF(local), QPointF(global), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// Press at a widget point, move by the offsets in turn, release; all global positions follow
// from the press, however the widget moves meanwhile.
inline void drag(QWidget* widget, QPoint at, const std::vector<QPoint>& offsets,
                 Qt::MouseButton button = Qt::LeftButton)
{
    const QPoint global0 = widget->mapToGlobal(at);
    sendMouse(widget, QEvent::MouseButtonPress, at, global0, button, button);
    QPoint global = global0;
    for (const QPoint& offset : offsets) {
        global = global0 + offset;
        sendMouse(widget, QEvent::MouseMove, widget->mapFromGlobal(global), global, Qt::NoButton, button);
    }
    sendMouse(widget, QEvent::MouseButtonRelease, widget->mapFromGlobal(global), global, button,
              Qt::NoButton);
}

inline void hover(QWidget* widget, QPoint at)
{
    sendMouse(widget, QEvent::MouseMove, at, widget->mapToGlobal(at), Qt::NoButton, Qt::NoButton);
}

// The colour the widget shows at a point, read back from grab().
inline QColor pixelAt(QWidget* widget, QPoint at)
{
    return widget->grab().toImage().pixelColor(at);
}

inline bool near(const QColor& a, const QColor& b, int tolerance = 12)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

} // namespace kittest

#define KIT_TEST(Class) static const kittest::Registration registration_##Class([] { return new Class; })
