#pragma once
// What the widget kit needs from the program around it: the skin folder and colours, one
// setting, the device name shown in upgrade toasts and the main window. gui/app fills these
// at start-up; until then every accessor answers the program's own default, so the kit works
// (and is testable) on its own.
#include <QColor>
#include <QString>
#include <functional>

class QWidget;

namespace kit {

// Folder of the current skin, without a trailing slash. Default: <application dir>/skin/default.
QString skinPath();
void setSkinPathProvider(std::function<QString()> provider);

// Colour of a skin colour role. Default: dark blue, the colour of a role the skin does not fill.
QColor skinColor(int role);
void setSkinColorProvider(std::function<QColor(int)> provider);

// "GUI/hasframe": windows use the system frame. Default false.
bool hasFrame();
void setHasFrameProvider(std::function<bool()> provider);

// The name of a managed device, empty for an unknown id.
QString deviceName(long deviceId);
void setDeviceNameProvider(std::function<QString(long)> provider);

// The program's main window, the parent of last resort for modal boxes. Default: none.
QWidget* mainWindow();
void setMainWindowProvider(std::function<QWidget*()> provider);

// The application directory: PELKO_APP_DIR when set (tests, the demo), else the program's folder.
QString applicationDirectory();

} // namespace kit
