// Every test process runs in its own temporary application directory: the library reads
// PELKO_APP_DIR once, on first use, and takes it as the directory of the running program.
#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <cstdlib>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    QTemporaryDir appDir(QDir::tempPath() + "/pelko-test-XXXXXX");
    if (!appDir.isValid())
        return 2;
    appDir.setAutoRemove(std::getenv("PELKO_KEEP_APP_DIR") == nullptr);
    setenv("PELKO_APP_DIR", appDir.path().toLocal8Bit().constData(), 1);
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
