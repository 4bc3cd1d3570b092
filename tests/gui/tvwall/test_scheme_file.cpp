// The TV-wall scheme file: what is written (read back with xmllint), what is read from files
// written elsewhere, and the ids and names new schemes get.
#include "gui/tvwall/CXmlDecoderPreProgramManager.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <gtest/gtest.h>
#include <string>

namespace {

// Gives back what xmllint prints for the expression, without the newline at its end. Errors go to
// /dev/null, so a missing file, a malformed one or an absent xmllint all give an empty string,
// which then differs from the expected value in the caller's check.
std::string xpath(const QString& file, const char* expression)
{
    // Both parts stand inside single quotes in a shell command, so neither the expression nor the
    // path may contain a single quote.
    const std::string command =
        "xmllint --xpath '" + std::string(expression) + "' '" + file.toStdString() + "' 2>/dev/null";
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            out.append(buffer, n);
        ::pclose(pipe);
    }
    // This also takes spaces off the end, so an attribute value that really ends in a space can't
    // be checked through this helper.
    while (!out.empty() && (out.back() == '\n' || out.back() == ' '))
        out.pop_back();
    return out;
}

// GoogleTest builds a new fixture for each test, so each one works in a temporary directory of its
// own and starts without a scheme file.
class SchemeFile : public ::testing::Test
{
protected:
    QString path(const char* name = "DecoderXml.xml") const { return m_dir.filePath(QLatin1String(name)); }
    // WriteOnly truncates an existing file, so a test can call this again to replace the contents.
    // The file is closed when the function returns, before the store loads it.
    QString write(const char* text, const char* name = "DecoderXml.xml") const
    {
        QFile file(path(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        return file.fileName();
    }
    static sPreProgramWnd* wnd(long dev, const char* name, int l, int t, int r, int b)
    {
        auto* w = new sPreProgramWnd;
        w->devID = dev;
        w->name = QString::fromUtf8(name);
        w->left = l;
        w->top = t;
        w->right = r;
        w->bottom = b;
        return w;
    }

    QTemporaryDir m_dir;
};

TEST_F(SchemeFile, WritesSchemesByIdWithTheirWindowsAndGlobalLast)
{
    CXmlDecoderPreProgramManager store;
    // Loading a file that isn't there reports FileError but still leaves the store with its path:
    // the save below has no other source for it.
    ASSERT_EQ(store.load(path().toLocal8Bit().constData()), CXmlDecoderPreProgramManager::FileError);
    sPreProgram* first = store.addPreProgram(QStringLiteral("Front wall"));
    sPreProgram* second = store.addPreProgram(QStringLiteral("Back wall"));
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->id, 1u);
    EXPECT_EQ(second->id, 2u);
    second->used = true;
    // Four windows go in and two come out, so WND[2] in the checks below is the fourth one added
    // here, not the second.
    second->windows << wnd(31, "Wall Decoder", 10, 20, 109, 99) << new sPreProgramWnd // empty: left out
                    << wnd(-1, "gone", 0, 0, 99, 79)                                  // negative id: left out
                    << wnd(32, "Décodeur", 1950, 980, 2049, 1059);
    ASSERT_EQ(store.save(), 0);

    QFile file(path());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    EXPECT_TRUE(text.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\""));
    // Attributes in their documented order.
    EXPECT_TRUE(text.contains("<PROGRAM id=\"2\" name=\"Back wall\" used=\"1\">"));
    EXPECT_TRUE(text.contains(
        "<WND devID=\"31\" name=\"Wall Decoder\" left=\"10\" top=\"20\" right=\"109\" bottom=\"99\" />"));

    // These values come through a separate XML parser, so a mistake shared by the store's own
    // writer and reader would still show up.
    EXPECT_EQ(xpath(path(), "count(/PPRPROGRAM/PROGRAM)"), "2");
    EXPECT_EQ(xpath(path(), "string(/PPRPROGRAM/PROGRAM[1]/@name)"), "Front wall");
    EXPECT_EQ(xpath(path(), "string(/PPRPROGRAM/PROGRAM[1]/@used)"), "0");
    EXPECT_EQ(xpath(path(), "count(/PPRPROGRAM/PROGRAM[1]/WND)"), "0");
    EXPECT_EQ(xpath(path(), "count(/PPRPROGRAM/PROGRAM[2]/WND)"), "2");
    EXPECT_EQ(xpath(path(), "string(/PPRPROGRAM/PROGRAM[2]/WND[2]/@name)"), "Décodeur");
    EXPECT_EQ(xpath(path(), "string(/PPRPROGRAM/PROGRAM[2]/WND[2]/@bottom)"), "1059");
    EXPECT_EQ(xpath(path(), "name(/PPRPROGRAM/*[last()])"), "GLOBAL");
    // Ids 1 and 2 are taken, so the index written is the id the next scheme would get.
    EXPECT_EQ(xpath(path(), "string(/PPRPROGRAM/GLOBAL/@index)"), "3");

    // And it reads back as written, minus the windows left out.
    CXmlDecoderPreProgramManager again;
    // A second store is used because the first still holds all four windows in memory and would
    // prove nothing about the file.
    ASSERT_EQ(again.load(path().toLocal8Bit().constData()), 0);
    ASSERT_EQ(again.preProgramMap().size(), 2u);
    const sPreProgram* back = again.preProgramMap().at(2);
    EXPECT_TRUE(back->used);
    ASSERT_EQ(back->windows.size(), 2);
    EXPECT_EQ(back->windows[1]->name, QStringLiteral("Décodeur"));
    EXPECT_EQ(back->windows[1]->left, 1950);
    EXPECT_EQ(back->windows[0]->devID, 31);
    EXPECT_EQ(again.nextIndex(), 3);
}

TEST_F(SchemeFile, AnEmptyStoreWritesTheRootAndGlobalIndexOne)
{
    CXmlDecoderPreProgramManager store;
    EXPECT_EQ(store.save(), CXmlDecoderPreProgramManager::BadArgument); // no path yet
    // The result is not checked, since the file doesn't exist yet. The call is here to give the
    // store the path that save() lacked just before.
    store.load(path().toLocal8Bit().constData());
    ASSERT_EQ(store.save(), 0);
    EXPECT_EQ(xpath(path(), "count(/PPRPROGRAM/*)"), "1");
    EXPECT_EQ(xpath(path(), "string(/PPRPROGRAM/GLOBAL/@index)"), "1");
}

TEST_F(SchemeFile, ReadingKeepsWhatCameBeforeAFault)
{
    // One input file with what load() returns for it, the ids in the store afterwards and the
    // counter for the next id.
    struct Case
    {
        const char* what;
        const char* text;
        int result;
        std::vector<uint32_t> ids;
        int nextIndex;
    };
    // A fault ends the reading of schemes but not of GLOBAL: in "program without used", scheme 1
    // is kept, 2 is faulty, 3 is never taken, and the index is still 9. A fault in a window drops
    // its whole scheme, as with scheme 2 in "window without devID". Where there is no GLOBAL, or
    // the text can't be parsed, the counter is 1. An empty name stops the reading in the same way
    // but returns 0.
    const Case cases[] = {
        {"no root", "<?xml version=\"1.0\"?><OTHER/>", -201, {}, 1},
        {"not well-formed", "<PPRPROGRAM><PROGRAM id=\"1\"", -102, {}, 1},
        {"empty file", "", -102, {}, 1},
        {"program without used",
         "<PPRPROGRAM><PROGRAM id=\"1\" name=\"a\" used=\"0\"/><PROGRAM id=\"2\" name=\"b\"/>"
         "<PROGRAM id=\"3\" name=\"c\" used=\"0\"/><GLOBAL index=\"9\"/></PPRPROGRAM>",
         -401,
         {1},
         9},
        {"window without devID",
         "<PPRPROGRAM><PROGRAM id=\"1\" name=\"a\" used=\"0\"/><PROGRAM id=\"2\" name=\"b\" used=\"1\">"
         "<WND name=\"x\" left=\"0\" top=\"0\" right=\"9\" bottom=\"9\"/></PROGRAM><GLOBAL "
         "index=\"4\"/></PPRPROGRAM>",
         -402,
         {1},
         4},
        {"window without bottom",
         "<PPRPROGRAM><PROGRAM id=\"5\" name=\"b\" used=\"1\">"
         "<WND devID=\"3\" name=\"x\" left=\"0\" top=\"0\" right=\"9\"/></PROGRAM></PPRPROGRAM>",
         -401,
         {},
         1},
        {"empty name stops reading",
         "<PPRPROGRAM><PROGRAM id=\"1\" name=\"a\" used=\"0\"/><PROGRAM id=\"2\" name=\"\" used=\"0\"/>"
         "<PROGRAM id=\"3\" name=\"c\" used=\"0\"/><GLOBAL index=\"7\"/></PPRPROGRAM>",
         0,
         {1},
         7},
        {"equal ids keep the later",
         "<PPRPROGRAM><PROGRAM id=\"4\" name=\"early\" used=\"0\"/><PROGRAM id=\"4\" name=\"late\" "
         "used=\"1\"/>"
         "<GLOBAL index=\"5\"/></PPRPROGRAM>",
         0,
         {4},
         5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write(c.text);
        // A new store for each case keeps ids and counter of the case before from reaching this
        // one.
        CXmlDecoderPreProgramManager store;
        EXPECT_EQ(store.load(path().toLocal8Bit().constData()), c.result);
        std::vector<uint32_t> ids;
        for (const auto& entry : store.preProgramMap())
            ids.push_back(entry.first);
        EXPECT_EQ(ids, c.ids);
        EXPECT_EQ(store.nextIndex(), c.nextIndex);
    }
    CXmlDecoderPreProgramManager store;
    EXPECT_EQ(store.load(nullptr), CXmlDecoderPreProgramManager::BadArgument);
    // The table compares ids only, so the same input is loaded once more to see that the name and
    // the used flag come from the later of the two entries.
    write("<PPRPROGRAM><PROGRAM id=\"4\" name=\"early\" used=\"0\"/><PROGRAM id=\"4\" name=\"late\" "
          "used=\"1\"/>"
          "</PPRPROGRAM>");
    store.load(path().toLocal8Bit().constData());
    ASSERT_EQ(store.preProgramMap().size(), 1u);
    EXPECT_EQ(store.preProgramMap().at(4)->name, QStringLiteral("late"));
    EXPECT_TRUE(store.preProgramMap().at(4)->used);
}

TEST_F(SchemeFile, ANewSchemeTakesAnIdAboveEveryIdAndAFreeName)
{
    // No GLOBAL: the counter reads 1, yet the new scheme must not displace scheme 1 or 2.
    write("<PPRPROGRAM><PROGRAM id=\"2\" name=\"n\" used=\"0\"/><PROGRAM id=\"1\" name=\"n 1\" used=\"0\"/>"
          "</PPRPROGRAM>");
    CXmlDecoderPreProgramManager store;
    ASSERT_EQ(store.load(path().toLocal8Bit().constData()), 0);
    EXPECT_EQ(store.nextIndex(), 1);
    // "n" and "n 1" are both taken, so the name becomes "n 2". The id is the highest one in use
    // plus one, 2 + 1 = 3, because the counter of 1 is too low.
    sPreProgram* added = store.addPreProgram(QStringLiteral("n"));
    ASSERT_TRUE(added);
    EXPECT_EQ(added->name, QStringLiteral("n 2"));
    EXPECT_EQ(added->id, 3u);
    EXPECT_EQ(store.preProgramMap().size(), 3u);
    EXPECT_EQ(store.preProgramMap().at(2)->name, QStringLiteral("n"));

    // A GLOBAL index below the ids in use is not trusted either.
    write("<PPRPROGRAM><PROGRAM id=\"8\" name=\"a\" used=\"0\"/><GLOBAL index=\"3\"/></PPRPROGRAM>");
    // The same store loads another file here. The highest id is 8 and the index 3, so the next id
    // is 9; with index 20 further down, the index is the larger and is used as it is.
    ASSERT_EQ(store.load(path().toLocal8Bit().constData()), 0);
    EXPECT_EQ(store.addPreProgram(QStringLiteral("b"))->id, 9u);
    // One above it is kept.
    write("<PPRPROGRAM><PROGRAM id=\"8\" name=\"a\" used=\"0\"/><GLOBAL index=\"20\"/></PPRPROGRAM>");
    ASSERT_EQ(store.load(path().toLocal8Bit().constData()), 0);
    EXPECT_EQ(store.addPreProgram(QStringLiteral("b"))->id, 20u);
    EXPECT_EQ(store.nextIndex(), 21);

    EXPECT_TRUE(store.hasPreProgramName(QStringLiteral("b")));
    // Names are compared with case, so "B" would still be free.
    EXPECT_FALSE(store.hasPreProgramName(QStringLiteral("B")));
}

TEST_F(SchemeFile, RemovingWritesTheFileAndLongPathsWork)
{
    // A path well past 255 bytes.
    QString deep = m_dir.path();
    // Each pass adds 26 characters, so the whole path grows long while every single folder name
    // stays well within the usual limit for one name.
    while (deep.size() < 400)
        deep += QStringLiteral("/a-rather-long-folder-name");
    ASSERT_TRUE(QDir().mkpath(deep));
    const QByteArray file = (deep + QStringLiteral("/DecoderXml.xml")).toLocal8Bit();
    CXmlDecoderPreProgramManager store;
    store.load(file.constData());
    EXPECT_EQ(store.path(), file);
    const uint32_t keep = store.addPreProgram(QStringLiteral("keep"))->id;
    const uint32_t drop = store.addPreProgram(QStringLiteral("drop"))->id;
    // An id that no scheme has is refused with false.
    EXPECT_FALSE(store.removePreProgram(77));
    // There is no save() after this: the checks below read the file that the removal itself wrote,
    // which is also the first time the file exists.
    ASSERT_TRUE(store.removePreProgram(int(drop)));
    const QString written = QString::fromLocal8Bit(file);
    EXPECT_EQ(xpath(written, "count(/PPRPROGRAM/PROGRAM)"), "1");
    EXPECT_EQ(xpath(written, "string(/PPRPROGRAM/PROGRAM/@id)"), std::to_string(keep));
    // The index stays 3 although only scheme 1 is left, so the removed id 2 is not handed out
    // again.
    EXPECT_EQ(xpath(written, "string(/PPRPROGRAM/GLOBAL/@index)"), "3");
}

} // namespace
