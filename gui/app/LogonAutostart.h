#pragma once
// Starting the program when the user logs on to the desktop. On Linux this is the freedesktop
// autostart entry <config home>/autostart/<application name>.desktop, where the config home is
// $XDG_CONFIG_HOME (an absolute path) or ~/.config; its Exec line starts the executable by its
// quoted path. The entry counts as ours only when it starts exactly this executable, so an entry
// another program left under the same name, or one that names another path, reads as absent.
#include <QString>
#include <QStringList>

class LogonAutostart
{
public:
    // The running program: QCoreApplication's application name and executable path.
    LogonAutostart();
    LogonAutostart(QString applicationName, QString executablePath);

    // The folder the desktop reads autostart entries from.
    static QString autostartFolder();
    QString entryPath() const;

    // True when the entry exists, is not hidden and starts this executable without arguments.
    bool startsThisProgram() const;
    // Writes the entry (the folder is made when missing); false when it could not be written.
    bool install() const;
    // Removes an entry of this name, whoever wrote it; true when none is left.
    bool remove() const;

    // The Exec value that starts the program: the path quoted and escaped as the desktop entry
    // format asks, so blanks, quotes, "$", "%" and backslashes in the path survive.
    static QString execValue(const QString& executablePath);
    // The arguments an Exec value stands for (string escapes, quoting and "%%" undone); empty for
    // a value that is not well formed.
    static QStringList execArguments(const QString& value);

private:
    QString m_applicationName;
    QString m_executablePath;
};
