#pragma once
// The run over a Qt Test program's classes, shared by the widget test programs.
// "<program> <Class> [qtest options]" runs that class alone in this process. Without a class name
// every class runs, either in this process one after another, or each in a child process of its
// own ("<program> <Class> [qtest options]", output passed through) for programs whose classes each
// need a fresh process: a device world the library reads once per process, a fresh application
// directory, the program's single-instance guard.
#include <QCoreApplication>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTest>
#include <functional>
#include <memory>
#include <vector>

namespace pelko::test {

enum class WholeRun
{
    InThisProcess,
    EachClassInItsOwnProcess
};

// The number of classes that failed; a class name that matches nothing counts as one, since it
// is a mistake in the test list.
inline int runQtTestClasses(int argc, char** argv, const std::vector<std::function<QObject*()>>& factories,
                            QString only, WholeRun whole)
{
    if (argc > 1 && argv[1][0] != '-') {
        only = QString::fromLocal8Bit(argv[1]);
        argv[1] = argv[0];
        --argc;
        ++argv;
    }
    QStringList options;
    for (int i = 1; i < argc; ++i)
        options << QString::fromLocal8Bit(argv[i]);

    int failures = 0;
    int ran = 0;
    for (const auto& factory : factories) {
        std::unique_ptr<QObject> test(factory());
        const QString name = QString::fromLatin1(test->metaObject()->className());
        if (!only.isEmpty() && only != name)
            continue;
        ++ran;
        if (only.isEmpty() && whole == WholeRun::EachClassInItsOwnProcess) {
            QProcess child;
            child.setProcessChannelMode(QProcess::ForwardedChannels);
            child.start(QCoreApplication::applicationFilePath(), QStringList{name} + options);
            const bool passed = child.waitForFinished(-1) && child.exitStatus() == QProcess::NormalExit &&
                                child.exitCode() == 0;
            failures += passed ? 0 : 1;
        } else {
            failures += QTest::qExec(test.get(), argc, argv) == 0 ? 0 : 1;
        }
    }
    return ran > 0 ? failures : 1;
}

} // namespace pelko::test
