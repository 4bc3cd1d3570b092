// Every test case runs in a fresh temporary application directory of its own, whether CTest runs
// it alone or the program runs all its cases in one process: the library reads PELKO_APP_DIR at
// first use and takes it as the directory of the running program, and a listener gives it a new
// one at the start of each case. PELKO_KEEP_APP_DIR keeps the directories for a look afterwards.
#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>

namespace pelko {
// Defined by the core's base library when the program links it; programs of the stand-ins do not
// read the application directory and leave it undefined (null).
void forgetAppDirectory() __attribute__((weak));
} // namespace pelko
// Defined by the program's core (gui/app) when the test links it: the program's messages name
// their category in the test's output as they do in the program's.
void useProgramMessagePattern() __attribute__((weak));

namespace {

class FreshAppDirectory : public ::testing::EmptyTestEventListener
{
public:
    bool start()
    {
        m_dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + "/pelko-test-XXXXXX");
        if (!m_dir->isValid())
            return false;
        m_dir->setAutoRemove(std::getenv("PELKO_KEEP_APP_DIR") == nullptr);
        setenv("PELKO_APP_DIR", m_dir->path().toLocal8Bit().constData(), 1);
        if (pelko::forgetAppDirectory)
            pelko::forgetAppDirectory();
        return true;
    }

    void OnTestStart(const ::testing::TestInfo&) override
    {
        if (!start())
            ADD_FAILURE() << "no temporary application directory";
    }

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (useProgramMessagePattern)
        useProgramMessagePattern();
    auto* fresh = new FreshAppDirectory; // owned by the listener list
    if (!fresh->start())                 // for what runs before the first case (test environments, statics)
        return 2;
    ::testing::UnitTest::GetInstance()->listeners().Append(fresh);
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
