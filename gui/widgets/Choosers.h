#pragma once
// The file and folder choosers and the process starts of every page go through here, so a test
// answers a chooser without a dialog and records a start without running anything.
#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

namespace kit {

struct ChooserRequest
{
    enum Kind
    {
        OpenFile,
        SaveFile,
        Folder
    };
    Kind kind = OpenFile;
    QWidget* parent = nullptr;
    QString caption;
    QString directory; // start folder, or the proposed file for SaveFile
    QString filter;    // empty for Folder
};

// The chosen path; empty when the user cancelled.
QString chooseOpenFile(QWidget* parent, const QString& caption, const QString& directory,
                       const QString& filter);
QString chooseSaveFile(QWidget* parent, const QString& caption, const QString& proposed,
                       const QString& filter);
QString chooseFolder(QWidget* parent, const QString& caption, const QString& directory);

// While set, every chooser asks the hook instead of showing a dialog; an empty answer is a
// cancel. Reset with an empty function.
using ChooserHook = std::function<QString(const ChooserRequest&)>;
void setChooserHook(ChooserHook hook);

struct ProcessStart
{
    QString program;
    QStringList arguments;
    QString workingDirectory;
    // Set in the started program's environment on top of this one's ("NAME=value" each).
    QStringList environment = {};
};

// Starts a program detached, with an argument list and no shell; false when it could not start.
bool startDetached(const ProcessStart& start);
// Shows the file selected in the desktop's file manager (its ShowItems call), or opens the
// folder that holds it when no file manager answers. Nothing waits: the file manager's answer
// comes in later turns of the event loop, and the folder is opened then if need be. False when
// a hook refused both starts.
bool showInFileManager(const QString& filePath);
// How long the file manager may take to answer (2000 ms; 0 or less sets that again).
void setFileManagerAnswerMs(int ms);

// While set, starts are handed to the hook instead (its answer is the start's result).
using LauncherHook = std::function<bool(const ProcessStart&)>;
void setLauncherHook(LauncherHook hook);

} // namespace kit
