#include "gui/widgets/Choosers.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

namespace kit {

namespace {

ChooserHook& chooserHook()
{
    static ChooserHook hook;
    return hook;
}

LauncherHook& launcherHook()
{
    static LauncherHook hook;
    return hook;
}

QString choose(const ChooserRequest& request)
{
    if (chooserHook()) {
        const ChooserHook hook = chooserHook();
        return hook(request);
    }
    switch (request.kind) {
    case ChooserRequest::OpenFile:
        return QFileDialog::getOpenFileName(request.parent, request.caption, request.directory,
                                            request.filter);
    case ChooserRequest::SaveFile:
        return QFileDialog::getSaveFileName(request.parent, request.caption, request.directory,
                                            request.filter);
    case ChooserRequest::Folder:
        return QFileDialog::getExistingDirectory(request.parent, request.caption, request.directory,
                                                 QFileDialog::ShowDirsOnly |
                                                     QFileDialog::DontResolveSymlinks);
    }
    return {};
}

} // namespace

QString chooseOpenFile(QWidget* parent, const QString& caption, const QString& directory,
                       const QString& filter)
{
    return choose({ChooserRequest::OpenFile, parent, caption, directory, filter});
}

QString chooseSaveFile(QWidget* parent, const QString& caption, const QString& proposed,
                       const QString& filter)
{
    return choose({ChooserRequest::SaveFile, parent, caption, proposed, filter});
}

QString chooseFolder(QWidget* parent, const QString& caption, const QString& directory)
{
    return choose({ChooserRequest::Folder, parent, caption, directory, QString()});
}

void setChooserHook(ChooserHook hook)
{
    chooserHook() = std::move(hook);
}

bool startDetached(const ProcessStart& start)
{
    if (launcherHook()) {
        const LauncherHook hook = launcherHook();
        return hook(start);
    }
    if (start.environment.isEmpty())
        return QProcess::startDetached(start.program, start.arguments, start.workingDirectory);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const QString& entry : start.environment) {
        const qsizetype equals = entry.indexOf(QLatin1Char('='));
        if (equals > 0)
            environment.insert(entry.left(equals), entry.mid(equals + 1));
    }
    QProcess process;
    process.setProgram(start.program);
    process.setArguments(start.arguments);
    process.setWorkingDirectory(start.workingDirectory);
    process.setProcessEnvironment(environment);
    return process.startDetached();
}

bool showInFileManager(const QString& filePath)
{
    const QFileInfo info(filePath);
    const QString url = QUrl::fromLocalFile(info.absoluteFilePath()).toString(QUrl::FullyEncoded);
    const ProcessStart showItems{QStringLiteral("dbus-send"),
                                 {QStringLiteral("--session"), QStringLiteral("--print-reply"),
                                  QStringLiteral("--dest=org.freedesktop.FileManager1"),
                                  QStringLiteral("--type=method_call"),
                                  QStringLiteral("/org/freedesktop/FileManager1"),
                                  QStringLiteral("org.freedesktop.FileManager1.ShowItems"),
                                  QStringLiteral("array:string:") + url, QStringLiteral("string:")},
                                 QString()};
    // The freedesktop file manager call selects the file; without a file manager on the session
    // bus it fails at once and the folder is opened instead.
    bool shown = false;
    if (launcherHook()) {
        shown = startDetached(showItems);
    } else {
        QProcess call;
        call.start(showItems.program, showItems.arguments);
        shown =
            call.waitForFinished(2000) && call.exitStatus() == QProcess::NormalExit && call.exitCode() == 0;
        if (call.state() != QProcess::NotRunning) {
            call.kill();
            call.waitForFinished(500);
        }
    }
    return shown || startDetached({QStringLiteral("xdg-open"), {info.absolutePath()}, QString()});
}

void setLauncherHook(LauncherHook hook)
{
    launcherHook() = std::move(hook);
}

} // namespace kit
