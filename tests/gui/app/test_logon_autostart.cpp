// The desktop logon entry: where it lives, the Exec value of awkward paths read back as the path,
// what counts as an entry that starts this program, writing and removing it.
#include "gui/app/LogonAutostart.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Points XDG_CONFIG_HOME at a temporary folder for one test.
class LogonAutostartTest : public ::testing::Test
{
protected:
    // Each test works in its own empty config home, so no entry carries over from one test to the
    // next and the user's real autostart folder is left alone.
    void SetUp() override
    {
        ASSERT_TRUE(m_home.isValid());
        m_saved = qgetenv("XDG_CONFIG_HOME");
        // qgetenv() returns an empty array both for an unset variable and for one set to nothing,
        // so whether it was set is kept apart; TearDown() needs that to choose between putting the
        // value back and unsetting it.
        m_wasSet = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", m_home.path().toLocal8Bit());
    }
    void TearDown() override
    {
        if (m_wasSet)
            qputenv("XDG_CONFIG_HOME", m_saved);
        else
            qunsetenv("XDG_CONFIG_HOME");
    }

    QString entryFile() const { return m_home.path() + QStringLiteral("/autostart/Tarvo.desktop"); }
    void writeEntry(const QByteArray& text) const
    {
        ASSERT_TRUE(QDir().mkpath(m_home.path() + QStringLiteral("/autostart")));
        // WriteOnly truncates, so a second call replaces the entry instead of adding to it. The
        // file is closed when it goes out of scope, which writes the text out before the caller
        // asks about it.
        QFile file(entryFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

    QTemporaryDir m_home;
    QByteArray m_saved;
    bool m_wasSet = false;
};

const QString kProgram = QStringLiteral("/opt/tarvo/Tarvo");

TEST_F(LogonAutostartTest, TheEntryLivesInTheConfigHomeOrInDotConfig)
{
    EXPECT_EQ(LogonAutostart(QStringLiteral("Tarvo"), kProgram).entryPath(), entryFile());
    // A relative config home is no config home.
    qputenv("XDG_CONFIG_HOME", "relative/config");
    // The folder is asked for again after each change of the variable, so it has to be worked out
    // on every call; an answer kept from the first one would fail here.
    EXPECT_EQ(LogonAutostart::autostartFolder(), QDir::homePath() + QStringLiteral("/.config/autostart"));
    qunsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(LogonAutostart::autostartFolder(), QDir::homePath() + QStringLiteral("/.config/autostart"));
}

TEST_F(LogonAutostartTest, ExecValuesReadBackAsThePath)
{
    // Two layers of escaping meet here, besides the C++ one. Within the quotes a $, backtick,
    // quote or backslash gets a backslash, and the string rules of the entry file then double each
    // backslash: $ becomes two backslashes and $, and one backslash in the path becomes four. A
    // newline takes only the second layer, as backslash and n, and % is doubled.
    const struct
    {
        QString path;
        QString value;
    } cases[] = {
        {kProgram, QStringLiteral("\"/opt/tarvo/Tarvo\"")},
        {QStringLiteral("/opt/my tarvo/Tarvo"), QStringLiteral("\"/opt/my tarvo/Tarvo\"")},
        {QStringLiteral("/opt/100%/Tarvo"), QStringLiteral("\"/opt/100%%/Tarvo\"")},
        {QStringLiteral("/opt/$HOME/`x`/Tarvo"), QStringLiteral("\"/opt/\\\\$HOME/\\\\`x\\\\`/Tarvo\"")},
        {QStringLiteral("/opt/a\"b/Tarvo"), QStringLiteral("\"/opt/a\\\\\"b/Tarvo\"")},
        {QStringLiteral("/opt/a\\b/Tarvo"), QStringLiteral("\"/opt/a\\\\\\\\b/Tarvo\"")},
        {QStringLiteral("/opt/a\nb/Tarvo"), QStringLiteral("\"/opt/a\\nb/Tarvo\"")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        EXPECT_EQ(LogonAutostart::execValue(c.path), c.value);
        EXPECT_EQ(LogonAutostart::execArguments(c.value), QStringList{c.path});
    }
}

TEST_F(LogonAutostartTest, ExecArgumentsOfOtherEntries)
{
    // Blanks outside quotes separate arguments, and a run of them counts once. An unclosed quote
    // or an escape that does not exist, as that of q, voids the whole value, and the result is the
    // same empty list as for an empty value.
    const struct
    {
        QString value;
        QStringList arguments;
    } cases[] = {
        {QStringLiteral("/opt/tarvo/Tarvo"), {kProgram}},
        {QStringLiteral("  /opt/tarvo/Tarvo   --minimized "), {kProgram, QStringLiteral("--minimized")}},
        {QStringLiteral("/usr/bin/env \"a b\" c"), {"/usr/bin/env", "a b", "c"}},
        {QStringLiteral("\"unclosed"), {}},
        {QStringLiteral("\"bad \\\\q escape\""), {}},
        {QString(), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value.toStdString());
        EXPECT_EQ(LogonAutostart::execArguments(c.value), c.arguments);
    }
}

TEST_F(LogonAutostartTest, OnlyAnEntryThatStartsThisExecutableCounts)
{
    const LogonAutostart autostart(QStringLiteral("Tarvo"), kProgram);
    EXPECT_FALSE(autostart.startsThisProgram());
    // The right path alone is not enough: with further arguments, in a hidden entry or outside the
    // [Desktop Entry] group it does not count, while blanks around the equals sign and a missing
    // Type do no harm.
    const struct
    {
        const char* text;
        bool starts;
    } cases[] = {
        {"[Desktop Entry]\nType=Application\nExec=\"/opt/tarvo/Tarvo\"\n", true},
        {"[Desktop Entry]\nExec = /opt/tarvo/Tarvo\n", true},
        {"[Desktop Entry]\nExec=\"/opt/other/Tarvo\"\n", false},
        {"[Desktop Entry]\nExec=\"/opt/tarvo/Tarvo\" --world /tmp/w.json\n", false},
        {"[Desktop Entry]\nExec=\"/opt/tarvo/Tarvo\"\nHidden=true\n", false},
        {"[Desktop Action x]\nExec=\"/opt/tarvo/Tarvo\"\n", false},
        {"# nothing\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        writeEntry(c.text);
        EXPECT_EQ(autostart.startsThisProgram(), c.starts);
    }
    // A folder under the entry's name is no entry.
    ASSERT_TRUE(QFile::remove(entryFile()));
    ASSERT_TRUE(QDir().mkdir(entryFile()));
    EXPECT_FALSE(autostart.startsThisProgram());
}

TEST_F(LogonAutostartTest, InstallWritesAnEntryThatStartsThePathAndRemoveTakesAnyEntry)
{
    const QString awkward = QStringLiteral("/opt/my tarvo's \"100%\"/Tarvo");
    const LogonAutostart autostart(QStringLiteral("Tarvo"), awkward);
    ASSERT_TRUE(autostart.install());
    EXPECT_TRUE(autostart.startsThisProgram());
    // Same entry file, other program: the answer hangs on the path in Exec, not on the file being
    // there.
    EXPECT_FALSE(LogonAutostart(QStringLiteral("Tarvo"), kProgram).startsThisProgram());
    QFile file(entryFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    file.close();
    EXPECT_TRUE(text.startsWith("[Desktop Entry]\n")) << text.constData();
    EXPECT_TRUE(text.contains("\nType=Application\n")) << text.constData();
    // The newlines at both ends make this match a whole line, so anything after the value would
    // fail it.
    EXPECT_TRUE(text.contains("\nExec=" + LogonAutostart::execValue(awkward).toUtf8() + "\n"))
        << text.constData();

    ASSERT_TRUE(autostart.remove());
    EXPECT_FALSE(QFile::exists(entryFile()));
    EXPECT_TRUE(autostart.remove()); // nothing left to remove
    // An entry another program wrote under the name goes as well.
    writeEntry("[Desktop Entry]\nExec=/usr/bin/other\n");
    EXPECT_TRUE(autostart.remove());
    EXPECT_FALSE(QFile::exists(entryFile()));
}

TEST_F(LogonAutostartTest, WritesThatCannotHappenAreReported)
{
    const LogonAutostart autostart(QStringLiteral("Tarvo"), kProgram);
    // A file where the autostart folder belongs: no entry can be written.
    QFile blocker(m_home.path() + QStringLiteral("/autostart"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_FALSE(autostart.install());
    // The blocker has to go first: mkpath() below cannot make a folder where a file stands.
    ASSERT_TRUE(QFile::remove(blocker.fileName()));
    // A folder under the entry's name cannot be removed as an entry.
    ASSERT_TRUE(QDir().mkpath(entryFile()));
    EXPECT_FALSE(autostart.remove());
}

} // namespace
