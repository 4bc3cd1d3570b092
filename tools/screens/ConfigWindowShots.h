#pragma once
// The device configuration window on the demo world, as the pictures of its pages need it: the
// administrator logged in, the tree's models filled, the device the pictures show online, and the
// window made by the page factory, styled with the program's skin, sized and shown. The session
// ends (window, models, facade) when the object goes.
#include <QSize>
#include <QString>
#include <functional>

class CDeviceConfigWidget;
class ScreenBook;

class ConfigWindowShots
{
public:
    // area names the picture of a failed login ("<area>-login-failed"); device finds or adds the
    // device the pictures show, by default the demo recorder in the group "Site".
    ConfigWindowShots(ScreenBook& book, const QString& area, QSize size,
                      const std::function<long()>& device = {});
    ~ConfigWindowShots();
    ConfigWindowShots(const ConfigWindowShots&) = delete;
    ConfigWindowShots& operator=(const ConfigWindowShots&) = delete;

    bool loggedIn() const { return m_loggedIn; }
    // Null when the login failed or the factory made no window.
    CDeviceConfigWidget* window() const { return m_window; }
    long device() const { return m_device; }
    const QString& sheet() const { return m_sheet; }

private:
    bool m_loggedIn = false;
    CDeviceConfigWidget* m_window = nullptr;
    long m_device = 0;
    QString m_sheet;
};
