#pragma once
// The schema of a database file as the sqlite3 shell prints it (".schema").
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <gtest/gtest.h>

namespace pelko::test {

inline QString shellSchema(const QString& file)
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    EXPECT_FALSE(tool.isEmpty()) << "the sqlite3 shell is one of the build's packages";
    if (tool.isEmpty())
        return {};
    QProcess shell;
    shell.start(tool, {file, QStringLiteral(".schema")});
    EXPECT_TRUE(shell.waitForFinished(10000));
    return QString::fromUtf8(shell.readAllStandardOutput());
}

} // namespace pelko::test
