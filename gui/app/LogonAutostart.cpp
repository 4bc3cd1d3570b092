/*
 * Writes, reads back and removes the desktop entry that starts the program at logon. Writing puts
 * two layers on the executable's path: argument quoting first, then the string escapes over it.
 * Reading undoes them in the opposite order, splits the value into arguments and compares these
 * with the path, so execValue() and execArguments() must stay inverse to each other.
 */
#include "gui/app/LogonAutostart.h"

#include "platform/xmlguard/XmlGuard.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

// The desktop entry format's escapes of a string value.
QString escapeString(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c == QLatin1Char('\\'))
            out += QLatin1String("\\\\");
        else if (c == QLatin1Char('\n'))
            out += QLatin1String("\\n");
        else if (c == QLatin1Char('\t'))
            out += QLatin1String("\\t");
        else if (c == QLatin1Char('\r'))
            out += QLatin1String("\\r");
        else
            out += c;
    }
    return out;
}

// Works in one pass from left to right, so an escaped backslash never starts another escape: \\n
// in the file gives a backslash and an n, not a line break. A lone backslash at the end stays as
// it is.
QString unescapeString(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('\\') || i + 1 == text.size()) {
            out += c;
            continue;
        }
        const QChar next = text.at(++i);
        switch (next.unicode()) {
        case 's':
            out += QLatin1Char(' ');
            break;
        case 'n':
            out += QLatin1Char('\n');
            break;
        case 't':
            out += QLatin1Char('\t');
            break;
        case 'r':
            out += QLatin1Char('\r');
            break;
        case '\\':
            out += QLatin1Char('\\');
            break;
        default: // not a string escape: the quoting rules below read it
            out += c;
            out += next;
            break;
        }
    }
    return out;
}

// The writer and the reader share this set, so what one escapes inside double quotes the other
// accepts.
bool quotedEscapable(QChar c)
{
    return c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\');
}

// The keys of the "[Desktop Entry]" group that decide what the entry starts.
struct EntryKeys
{
    bool read = false;
    QString exec;
    bool hidden = false;
};

EntryKeys readEntry(const QString& path)
{
    QByteArray bytes;
    const QByteArray local = QFile::encodeName(path);
    if (!pelko::xmlguard::readRegularFile(local.constData(), pelko::xmlguard::kSmallFileBytes, &bytes)
             .loaded())
        return {};
    EntryKeys keys;
    keys.read = true;
    bool inEntry = false;
    for (const QString& rawLine : QString::fromUtf8(bytes).split(QLatin1Char('\n'))) {
        const QString line = rawLine.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            // Only the group with exactly this header counts; an Exec key in another group, such
            // as that of a desktop action, is passed over.
            inEntry = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        const int equals = line.indexOf(QLatin1Char('='));
        if (!inEntry || equals <= 0)
            continue;
        const QString key = line.left(equals).trimmed();
        const QString value = line.mid(equals + 1).trimmed();
        if (key == QLatin1String("Exec"))
            keys.exec = value;
        else if (key == QLatin1String("Hidden"))
            keys.hidden = value == QLatin1String("true");
    }
    return keys;
}

} // namespace

// Name and path are taken once, here, so the application object must exist and any name of its own
// must be set before.
LogonAutostart::LogonAutostart()
    : LogonAutostart(QCoreApplication::applicationName(), QCoreApplication::applicationFilePath())
{
}

LogonAutostart::LogonAutostart(QString applicationName, QString executablePath)
    : m_applicationName(std::move(applicationName)), m_executablePath(std::move(executablePath))
{
}

QString LogonAutostart::autostartFolder()
{
    // A relative value is not a config home: the desktop ignores it, and so do we.
    const QString configHome = qEnvironmentVariable("XDG_CONFIG_HOME");
    const QString base = !configHome.isEmpty() && QDir::isAbsolutePath(configHome)
                             ? configHome
                             : QDir::homePath() + QStringLiteral("/.config");
    return QDir::cleanPath(base + QStringLiteral("/autostart"));
}

QString LogonAutostart::entryPath() const
{
    return autostartFolder() + QLatin1Char('/') + m_applicationName + QStringLiteral(".desktop");
}

QString LogonAutostart::execValue(const QString& executablePath)
{
    QString quoted = QStringLiteral("\"");
    for (const QChar c : executablePath) {
        if (quotedEscapable(c))
            quoted += QLatin1Char('\\');
        // A single "%" would start a field code in an Exec value, so it is doubled.
        if (c == QLatin1Char('%'))
            quoted += QLatin1Char('%');
        quoted += c;
    }
    quoted += QLatin1Char('"');
    // For the path /opt/a$b the quoting above gives "/opt/a\$b", and the string escapes then
    // double the backslash: "/opt/a\\$b".
    return escapeString(quoted);
}

QStringList LogonAutostart::execArguments(const QString& value)
{
    const QString text = unescapeString(value);
    QStringList arguments;
    QString current;
    // Kept apart from current being empty, so that a quoted empty text "" still counts as an
    // argument.
    bool inArgument = false;
    bool quoted = false;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == QLatin1Char('"')) {
                quoted = false;
            } else if (c == QLatin1Char('\\')) {
                if (i + 1 == text.size() || !quotedEscapable(text.at(i + 1)))
                    return {};
                current += text.at(++i);
            } else {
                current += c;
            }
        } else if (c == QLatin1Char(' ') || c == QLatin1Char('\t')) {
            if (inArgument)
                arguments << current;
            current.clear();
            inArgument = false;
        } else if (c == QLatin1Char('"')) {
            quoted = true;
            inArgument = true;
        } else {
            current += c;
            inArgument = true;
        }
    }
    if (quoted)
        return {};
    if (inArgument)
        arguments << current;
    // Done after the split, on finished arguments. A field code such as %U stays an argument of
    // its own, so an entry that has one does not equal the bare path.
    for (QString& argument : arguments)
        argument.replace(QStringLiteral("%%"), QStringLiteral("%"));
    return arguments;
}

bool LogonAutostart::startsThisProgram() const
{
    const EntryKeys keys = readEntry(entryPath());
    // The whole list is compared, so a further argument, a missing Exec or a malformed one (both
    // give an empty list) makes this false.
    return keys.read && !keys.hidden && execArguments(keys.exec) == QStringList{m_executablePath};
}

bool LogonAutostart::install() const
{
    if (!QDir().mkpath(autostartFolder()))
        return false;
    QSaveFile file(entryPath());
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // Both values go into one arg() call, which fills the places in a single pass; with chained
    // calls a "%2" inside the name would be replaced as well.
    const QString entry = QStringLiteral("[Desktop Entry]\n"
                                         "Type=Application\n"
                                         "Name=%1\n"
                                         "Exec=%2\n"
                                         "X-GNOME-Autostart-enabled=true\n")
                              .arg(escapeString(m_applicationName), execValue(m_executablePath));
    file.write(entry.toUtf8());
    // QSaveFile writes to a temporary file that commit() renames into place, so a failed write
    // leaves an earlier entry as it was. commit() also fails after an error in write(), which is
    // why that result is not tested above.
    return file.commit();
}

bool LogonAutostart::remove() const
{
    const QString path = entryPath();
    QFileInfo info(path);
    // exists() follows a link, so a link whose target is gone reads as missing; the second test
    // catches it, and the link itself is then removed.
    if (!info.exists() && !info.isSymLink())
        return true;
    return QFile::remove(path);
}
