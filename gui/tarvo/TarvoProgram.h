#pragma once
// The program's life from the application object on: translations, the single-instance guard,
// skin, library, login, main window, the event loop, and the orderly way out (main window, then
// the library, then the settings), starting the program again on exit code 799.
#include "PelkoClient.h"
#include "gui/app/GlobalLogic.h"

#include <QString>
#include <QStringList>
#include <functional>

class QApplication;
class QWidget;

// The parts of the program that start-up drives but that live elsewhere. Each is optional: an
// empty one means that part is not in this build and its step does nothing.
struct TarvoServices
{
    std::function<void()> createLogStore;            // on the GUI thread, before the login
    std::function<void()> openLogStore;              // the logged-in user's file, after the login
    std::function<int(const Pelko_LogInfo&)> addLog; // the local log store's queue
    std::function<void()> releaseLogStore;           // released with the facade
    // Fills in the facade's hooks that the parts above do not cover (the open-window records).
    std::function<void(CGlobalLogic::Hooks& hooks)> facadeHooks;
    std::function<void(const QString& dir)> setSoundDir;
    std::function<void()> createModels; // the item-model manager (makes the facade)
    std::function<void()> releaseModels;
    std::function<void()> loadViewProjects;
    // "Monitor/ResumePreview": reopen the windows of the last run, and write them at the end.
    std::function<void(const QString& userDir, QWidget* mainWindow)> loadPreview;
    std::function<void(const QString& userDir)> savePreview;
    std::function<void(QWidget* mainWindow)> autoStartTour;
    std::function<void(QWidget* mainWindow)> showWizard;
    // The item models' count of unprocessed alarms to the desktop alarm tip.
    std::function<void(QWidget* tip)> connectAlarmTip;
    // The update checker whose verdict shows the tab strip's update button; none when empty.
    std::function<QObject*()> versionInfo;
    std::function<void(bool on, int seconds)> autoCapture;
    std::function<void()> releaseAutoCapture;
    // How the next instance is started on exit code 799; QProcess::startDetached when empty.
    std::function<bool(const QString& program, const QStringList& arguments)> startDetached;
    // The command line after the program's path, as it was given (Qt's own options included): the
    // next instance on exit code 799 gets it again, so it starts on the same world and display.
    QStringList arguments;
    // How long the start waits for a restore that works on the users' folders to end.
    int restoreWaitMs = 60000;
    // Told each step of start-up and shut-down by name, in order (for tests and debugging).
    std::function<void(const QString& step)> trace;
};

// The services this build has.
TarvoServices defaultTarvoServices();

// Hands the page factory the creators of the pages the areas of this build make.
void registerAreaPages();

// Runs the program on an application object that already exists; returns 0 in every case.
int runTarvo(QApplication& app, const QString& executablePath, const QString& applicationName,
             TarvoServices services);

// "--world <file>": the device world the library's stand-ins serve; it must be named before the
// library starts. Returns the file's absolute path, or empty when the option is absent.
QString worldOption(const QStringList& arguments);
