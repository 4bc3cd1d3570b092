/*
 * Funnels the file choosers and detached starts through two replaceable functions. The three
 * choosers each fill a ChooserRequest and meet in choose(), which asks the chooser hook or else
 * opens a QFileDialog. startDetached() does the same for programs with the launcher hook, and
 * showInFileManager() builds on it, but without a hook it runs its first call as a watched
 * QProcess to learn the outcome. The hooks and the answer time are shared by the whole process and
 * read at each call.
 */
#include "gui/widgets/Choosers.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>
#include <QUrl>
#include <memory>

namespace kit {

namespace {

// How long the file manager may take to answer before the folder is opened instead.
constexpr int kFileManagerAnswerMs = 2000;
int g_fileManagerAnswerMs = kFileManagerAnswerMs;

// Returned by reference so that setChooserHook() can assign through it. The static is built on
// first use, so it is ready whichever caller comes first.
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
        // Called through a copy: a hook that sets or clears the chooser hook while it runs would
        // otherwise destroy the function being executed.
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
    // Reached only when kind holds none of the enumerators; the caller sees it as a cancel.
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
    // setProcessEnvironment() replaces the whole environment, so the entries are laid over a copy
    // of this program's own; without it the child would lose PATH and the rest.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const QString& entry : start.environment) {
        // Splits at the first equals sign: "A=b=c" sets A to "b=c". An entry with no equals sign,
        // or with one in front, is skipped; of two entries with one name the later wins.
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
    // With --print-reply dbus-send waits for the answer, so its exit code tells whether the call
    // worked.
    const ProcessStart showItems{QStringLiteral("dbus-send"),
                                 {QStringLiteral("--session"), QStringLiteral("--print-reply"),
                                  QStringLiteral("--dest=org.freedesktop.FileManager1"),
                                  QStringLiteral("--type=method_call"),
                                  QStringLiteral("/org/freedesktop/FileManager1"),
                                  QStringLiteral("org.freedesktop.FileManager1.ShowItems"),
                                  QStringLiteral("array:string:") + url, QStringLiteral("string:")},
                                 QString()};
    const ProcessStart openFolder{QStringLiteral("xdg-open"), {info.absolutePath()}, QString()};
    // The freedesktop file manager call selects the file; without a file manager on the session
    // bus it fails at once and the folder is opened instead.
    if (launcherHook())
        return startDetached(showItems) || startDetached(openFolder);
    // The call is not waited for here: a file manager that is slow to start would stop the
    // program meanwhile. Its answer, or none in time, decides on the folder.
    auto* call = new QProcess(QCoreApplication::instance());
    // The lambda is copied into both connections; the shared pointer gives the copies one flag, so
    // the folder opens once at most even if an error and an end are both reported.
    auto settled = std::make_shared<bool>(false);
    auto settle = [call, settled, openFolder](bool shown) {
        if (*settled)
            return;
        *settled = true;
        if (!shown)
            startDetached(openFolder);
        // Runs inside a signal of call itself, so the object may only be deleted later, from the
        // event loop.
        call->deleteLater();
    };
    QObject::connect(call, &QProcess::finished, call, [settle](int code, QProcess::ExitStatus status) {
        settle(status == QProcess::NormalExit && code == 0);
    });
    // A program that cannot be started never emits finished, so a missing dbus-send is settled
    // here.
    QObject::connect(call, &QProcess::errorOccurred, call, [call, settle](QProcess::ProcessError error) {
        // A call that ran and was ended (its time was up) still reports its end through finished.
        if (error == QProcess::FailedToStart || call->state() == QProcess::NotRunning)
            settle(false);
    });
    // With call as context the timer does nothing once call is deleted. A kill ends the process
    // abnormally, which the finished handler takes as no answer.
    QTimer::singleShot(g_fileManagerAnswerMs, call, [call] {
        if (call->state() != QProcess::NotRunning)
            call->kill();
    });
    call->setStandardOutputFile(QProcess::nullDevice());
    call->setStandardErrorFile(QProcess::nullDevice());
    // Started only after the connections are made, so that an early failure is not missed.
    call->start(showItems.program, showItems.arguments);
    return true;
}

void setFileManagerAnswerMs(int ms)
{
    g_fileManagerAnswerMs = ms > 0 ? ms : kFileManagerAnswerMs;
}

void setLauncherHook(LauncherHook hook)
{
    launcherHook() = std::move(hook);
}

} // namespace kit
