#pragma once
// A backup folder as Backup writes it and the restore program reads it: the user's data files
// (*.db, *.ini, *.xml, letter case aside) at its top, the user's map pictures (*.jpg, *.png, *.bmp)
// in "maps", a marker naming the user whose data it holds, and the list of the files the backup
// wrote ("maps/<name>" for a picture), one a line. A later backup into the folder removes only the
// names of that list, and a restore takes exactly those names when the list is there: anything
// else in the folder (a stick's desktop.ini, another program's files) is not the backup's.
#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>

namespace pelko::backupfolder {

inline QString markerFileName()
{
    return QStringLiteral("TarvoBackup.owner");
}

inline QString listFileName()
{
    return QStringLiteral("TarvoBackup.files");
}

// The list is a few names a file; anything larger was not written by Backup.
constexpr qint64 kListBytes = qint64(1) << 20;

inline QStringList dataPatterns()
{
    return {QStringLiteral("*.db"), QStringLiteral("*.ini"), QStringLiteral("*.xml")};
}

inline QStringList picturePatterns()
{
    return {QStringLiteral("*.jpg"), QStringLiteral("*.png"), QStringLiteral("*.bmp")};
}

namespace detail {

inline bool isPlainName(const QString& name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\n')) &&
           !name.contains(QLatin1Char('\r')) && !name.contains(QChar(0));
}

inline bool hasKind(const QString& name, const QStringList& patterns)
{
    for (const QString& pattern : patterns) {
        const QString ending = pattern.mid(1); // ".db"
        if (name.size() > ending.size() && name.endsWith(ending, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

} // namespace detail

// Whether name, as a file of the folder's top, is one of a backup's data files.
inline bool isDataName(const QString& name)
{
    return detail::isPlainName(name) && detail::hasKind(name, dataPatterns());
}

// Whether name, as a file of "maps", is one of a backup's pictures.
inline bool isPictureName(const QString& name)
{
    return detail::isPlainName(name) && detail::hasKind(name, picturePatterns());
}

// A copy into a backup folder is written under a name only a backup makes, beside its target, and
// renamed over it once whole: ".TarvoBackup.<name>.<six letters or digits>" (mkstemp's). What a
// backup that never ended left behind is told apart from the user's own files by that name alone
// ("logs.db.backup" or "view.db.2024ab" are the user's).
inline QString temporaryPrefix()
{
    return QStringLiteral(".TarvoBackup.");
}

// The mkstemp template of a copy to target (a path in a backup folder).
inline QString temporaryTemplate(const QString& target)
{
    const int slash = target.lastIndexOf(QLatin1Char('/'));
    return target.left(slash + 1) + temporaryPrefix() + target.mid(slash + 1) + QStringLiteral(".XXXXXX");
}

// The entry whose copy name (a file of a backup folder's top, or of its "maps" with prefix "maps/")
// is a temporary of; empty when name is no backup's temporary.
inline QString temporaryEntry(const QString& prefix, const QString& name)
{
    const int tail = 7; // ".XXXXXX"
    if (!name.startsWith(temporaryPrefix()) || name.size() <= temporaryPrefix().size() + tail ||
        name.at(name.size() - tail) != QLatin1Char('.'))
        return {};
    for (int i = name.size() - tail + 1; i < name.size(); ++i) {
        const QChar c = name.at(i);
        if (!((c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
              (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
              (c >= QLatin1Char('0') && c <= QLatin1Char('9'))))
            return {};
    }
    return prefix + name.mid(temporaryPrefix().size(), name.size() - temporaryPrefix().size() - tail);
}

// Whether entry (a top-level name, or "maps/<name>") is a name a backup writes.
inline bool isBackupEntry(const QString& entry)
{
    static const QString maps = QStringLiteral("maps/");
    if (entry.startsWith(maps))
        return isPictureName(entry.mid(maps.size()));
    return isDataName(entry);
}

// The list file's text for these entries, sorted.
inline QByteArray listText(const QSet<QString>& entries)
{
    QStringList sorted(entries.begin(), entries.end());
    sorted.sort();
    QByteArray text;
    for (const QString& entry : sorted)
        text += entry.toUtf8() + '\n';
    return text;
}

// The entries of a list file's text; false with the first line that names no file a backup
// writes (a path, another kind of file) in bad.
inline bool parseList(const QByteArray& text, QSet<QString>* entries, QString* bad)
{
    for (QByteArray line : text.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.isEmpty())
            continue;
        const QString entry = QString::fromUtf8(line);
        if (!isBackupEntry(entry)) {
            *bad = entry;
            return false;
        }
        entries->insert(entry);
    }
    return true;
}

} // namespace pelko::backupfolder
