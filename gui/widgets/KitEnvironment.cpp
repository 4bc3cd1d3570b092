/*
 * Lets the widgets ask for paths, colours, names and the main window without depending on the code
 * that knows them. The program installs callbacks through the setters; each getter calls its
 * callback anew, so answers may change over time, and uses a fixed fallback while none is set.
 */
#include "gui/widgets/KitEnvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QWidget>
#include <cstdlib>

namespace kit {
namespace {
struct Providers
{
    std::function<QString()> skinPath;
    std::function<QColor(int)> skinColor;
    std::function<bool()> hasFrame;
    std::function<QString(long)> deviceName;
    std::function<QWidget*()> mainWindow;
};

// Touched only in the GUI thread, like the widgets that read it.
Providers& providers()
{
    // Built at the first call, so a setter may run at any point of start-up.
    static Providers p;
    return p;
}
} // namespace

QString applicationDirectory()
{
    // An unset or empty variable falls through to the executable's directory, which Qt knows only
    // once the application object exists.
    if (const char* dir = std::getenv("PELKO_APP_DIR"); dir && *dir)
        return QDir::cleanPath(QString::fromLocal8Bit(dir));
    return QCoreApplication::applicationDirPath();
}

QString skinPath()
{
    if (providers().skinPath)
        return providers().skinPath();
    return applicationDirectory() + "/skin/default";
}

void setSkinPathProvider(std::function<QString()> provider)
{
    providers().skinPath = std::move(provider);
}

QColor skinColor(int role)
{
    if (providers().skinColor) {
        const QColor c = providers().skinColor(role);
        // An invalid colour from the provider counts as no answer, so callers receive a valid one
        // for every role.
        if (c.isValid())
            return c;
    }
    return QColor(0, 0, 128);
}

void setSkinColorProvider(std::function<QColor(int)> provider)
{
    providers().skinColor = std::move(provider);
}

bool hasFrame()
{
    return providers().hasFrame ? providers().hasFrame() : false;
}

void setHasFrameProvider(std::function<bool()> provider)
{
    providers().hasFrame = std::move(provider);
}

QString deviceName(long deviceId)
{
    return providers().deviceName ? providers().deviceName(deviceId) : QString();
}

void setDeviceNameProvider(std::function<QString(long)> provider)
{
    providers().deviceName = std::move(provider);
}

QWidget* mainWindow()
{
    // Callers must expect null here.
    return providers().mainWindow ? providers().mainWindow() : nullptr;
}

void setMainWindowProvider(std::function<QWidget*()> provider)
{
    providers().mainWindow = std::move(provider);
}

} // namespace kit
