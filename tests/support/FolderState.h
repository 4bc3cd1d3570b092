#pragma once
// A folder's whole state, to compare before and after: every entry under it, links and hidden ones
// included, with its mode and what it holds (a link's target, a file's bytes). Links are not
// followed and special files are not opened.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <sys/stat.h>

namespace testsupport {

inline int modeOf(const QString& path)
{
    struct stat info;
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

inline QMap<QString, QByteArray> folderState(const QString& folder)
{
    QMap<QString, QByteArray> state;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo entry(it.next());
        const QString name = QDir(folder).relativeFilePath(entry.filePath());
        QByteArray what = QByteArray::number(modeOf(entry.filePath()), 8) + ' ';
        if (entry.isSymLink()) {
            what += "link to " + QFile::encodeName(entry.symLinkTarget());
        } else if (entry.isFile()) {
            QFile file(entry.filePath());
            what += file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
        } else if (entry.isDir()) {
            what += "folder";
        } else {
            what += "special";
        }
        state.insert(name, what);
    }
    return state;
}

} // namespace testsupport
