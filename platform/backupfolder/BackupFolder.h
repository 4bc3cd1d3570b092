#pragma once
// A backup folder as Backup writes it and the restore program reads it: the user's data files
// (*.db, *.ini, *.xml, letter case aside) at its top, the user's map pictures (*.jpg, *.png, *.bmp)
// in "maps", a marker naming the user whose data it holds, and the list of the files the backup
// wrote ("maps/<name>" for a picture), one a line. A later backup into the folder removes only the
// names of that list, and a restore takes exactly those names when the list is there: anything
// else in the folder (a stick's desktop.ini, another program's files) is not the backup's.
//
// A backup is committed whole by one rename of its list. Its copies are first written under
// temporary names (see temporaryTemplate) and flushed; then the list names each file with its size
// and SHA-256 digest and the temporary it still lies under ("<entry>\t<size>\t<digest>\t<temporary>"),
// and the list's rename onto its name is the moment the new backup replaces the old one. Only then
// are the temporaries renamed onto their names, the old backup's files the new one lacks removed
// (named "<entry>\tretired" until they are gone), and the list written again without temporaries.
// A reader takes a listed file from its temporary while that is there, else from its name, and
// only when size and digest agree: at every moment the folder holds one whole backup, the earlier
// or the new one, and a file of another backup is named as not belonging. A list may begin with
// "\tid\t<id>", the backup's own name, by which a backup that was stopped is told apart, and
// "\towner\t<user>", whose backup it is: the owner is committed with the files, in the same
// rename, so a backup that never reached its commit relabels nothing. A list that carries either
// names every file by its size and digest; a line without them is no line of it.
//
// The marker beside the list is written once the list is in place, for a reader of a list without
// owner (a backup of an earlier program, which wrote the marker before its copies, or a folder whose
// list names its files only): ownerOf takes the list's owner first.
#include <QByteArray>
#include <QCryptographicHash>
#include <QMap>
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
           !name.contains(QLatin1Char('\r')) && !name.contains(QLatin1Char('\t')) && !name.contains(QChar(0));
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

// The entry whose copy left name behind: a temporary of it (temporaryEntry), or the journal SQLite
// keeps beside a temporary while a database is copied into it ("<temporary>-journal", "-wal",
// "-shm"), which stays when the backup is killed meanwhile. Empty when name is none of these.
inline QString leftoverEntry(const QString& prefix, const QString& name)
{
    for (const char* journal : {"-journal", "-wal", "-shm"}) {
        const QLatin1String ending(journal);
        if (name.endsWith(ending))
            return temporaryEntry(prefix, name.left(name.size() - ending.size()));
    }
    return temporaryEntry(prefix, name);
}

// Whether entry (a top-level name, or "maps/<name>") is a name a backup writes.
inline bool isBackupEntry(const QString& entry)
{
    static const QString maps = QStringLiteral("maps/");
    if (entry.startsWith(maps))
        return isPictureName(entry.mid(maps.size()));
    return isDataName(entry);
}

// One file of a backup's list: its entry, and for a backup that is committed whole its size, its
// SHA-256 digest (hex) and, while it still lies there, the temporary it was written under (a name in
// the entry's folder). A retired entry is a file of the earlier backup that is to go.
struct ListedFile
{
    QString entry;
    qint64 size = -1;  // -1: a list of a backup that named no sizes
    QByteArray digest; // empty with size -1
    QString temporary; // empty once the file lies under its name
    bool retired = false;

    // Where the file lies now, relative to the folder: the temporary while it is there.
    QString temporaryPath() const
    {
        const int slash = entry.lastIndexOf(QLatin1Char('/'));
        return entry.left(slash + 1) + temporary;
    }
};

// A list's contents: its backup's id and owner (empty for a list that names none) and its files
// by entry.
struct BackupList
{
    QString id;
    QString owner;
    QMap<QString, ListedFile> files;

    // The entries of the backup (retired ones left out).
    QSet<QString> entries() const
    {
        QSet<QString> names;
        for (const ListedFile& file : files) {
            if (!file.retired)
                names.insert(file.entry);
        }
        return names;
    }
    // Every entry the list names, retired ones too: what the program wrote into the folder.
    QSet<QString> allEntries() const
    {
        QSet<QString> names;
        for (const ListedFile& file : files)
            names.insert(file.entry);
        return names;
    }
};

// The list file's text, files sorted by entry.
inline QByteArray listText(const BackupList& list)
{
    QByteArray text;
    if (!list.id.isEmpty())
        text += "\tid\t" + list.id.toUtf8() + '\n';
    if (!list.owner.isEmpty())
        text += "\towner\t" + list.owner.toUtf8() + '\n';
    for (const ListedFile& file : list.files) {
        text += file.entry.toUtf8();
        if (file.retired) {
            text += "\tretired";
        } else if (file.size >= 0) {
            text += '\t' + QByteArray::number(file.size) + '\t' + file.digest;
            if (!file.temporary.isEmpty())
                text += '\t' + file.temporary.toUtf8();
        }
        text += '\n';
    }
    return text;
}

// The list file's text for these entries, sorted, without sizes (a list of the earlier form).
inline QByteArray listText(const QSet<QString>& entries)
{
    BackupList list;
    for (const QString& entry : entries)
        list.files.insert(entry, ListedFile{entry, -1, {}, {}, false});
    return listText(list);
}

// Parses a list file's text; false with the first line that is no line of a list Backup writes (a
// path, another kind of file, a temporary that is not the entry's, a file without size and digest
// in a list that carries an id or an owner) in bad.
inline bool parseList(const QByteArray& text, BackupList* list, QString* bad)
{
    QString unmeasured; // the first line of a file named without size and digest
    for (QByteArray line : text.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.isEmpty())
            continue;
        const QList<QByteArray> fields = line.split('\t');
        if (fields.size() == 3 && fields.at(0).isEmpty() && fields.at(1) == "id") {
            list->id = QString::fromUtf8(fields.at(2));
            continue;
        }
        if (fields.size() == 3 && fields.at(0).isEmpty() && fields.at(1) == "owner") {
            list->owner = QString::fromUtf8(fields.at(2));
            if (!detail::isPlainName(list->owner)) {
                *bad = QString::fromUtf8(line);
                return false;
            }
            continue;
        }
        ListedFile file;
        file.entry = QString::fromUtf8(fields.at(0));
        bool sound = isBackupEntry(file.entry);
        if (fields.size() == 2) {
            file.retired = fields.at(1) == "retired";
            sound = sound && file.retired;
        } else if (fields.size() == 3 || fields.size() == 4) {
            bool number = false;
            file.size = fields.at(1).toLongLong(&number);
            file.digest = fields.at(2);
            sound = sound && number && file.size >= 0 && file.digest.size() == 64 &&
                    QByteArray::fromHex(file.digest).toHex() == file.digest;
            if (fields.size() == 4) {
                file.temporary = QString::fromUtf8(fields.at(3));
                const int slash = file.entry.lastIndexOf(QLatin1Char('/'));
                sound = sound && detail::isPlainName(file.temporary) &&
                        temporaryEntry(file.entry.left(slash + 1), file.temporary) == file.entry;
            }
        } else if (fields.size() != 1) {
            sound = false;
        }
        if (!sound) {
            *bad = QString::fromUtf8(line);
            return false;
        }
        if (!file.retired && file.size < 0 && unmeasured.isEmpty())
            unmeasured = QString::fromUtf8(line);
        list->files.insert(file.entry, file);
    }
    // One form mixed into the other (a hand-edited line, a line of a list of names only) would take
    // any file of that name, another backup's too.
    if ((!list->id.isEmpty() || !list->owner.isEmpty()) && !unmeasured.isEmpty()) {
        *bad = unmeasured;
        return false;
    }
    return true;
}

// Whose backup a folder holds: the owner its list names, else (a list without owner, or none) the
// marker's name; empty when neither names one.
inline QString ownerOf(const BackupList& list, const QString& marker)
{
    return list.owner.isEmpty() ? marker : list.owner;
}

// The entries of a list file's text, retired ones too; false with the first line that is no line
// of a list Backup writes in bad.
inline bool parseList(const QByteArray& text, QSet<QString>* entries, QString* bad)
{
    BackupList list;
    if (!parseList(text, &list, bad))
        return false;
    *entries += list.allEntries();
    return true;
}

// The digest a list names a file by.
inline QByteArray digestOf(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

} // namespace pelko::backupfolder
