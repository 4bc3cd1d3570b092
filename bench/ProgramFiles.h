#pragma once
// Files of a whole-program benchmark's own application directory (folders are copied with the
// test programs' copyTree, tests/support/GuiTestTools.h).
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

namespace bench {

inline bool writeFile(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size();
}

} // namespace bench
