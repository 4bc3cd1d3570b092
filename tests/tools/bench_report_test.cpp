// bench/REPORT.md is written by several benchmarks: each run replaces its own section only, so a
// run of one benchmark (or a partial `make bench`) keeps what the others wrote.
#include "bench/ReportSection.h"

#include <QDir>
#include <QTemporaryDir>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>

namespace {

std::string readAll(const std::string& path)
{
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class BenchReportTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_path = m_dir.filePath(QStringLiteral("REPORT.md")).toStdString();
    }
    QTemporaryDir m_dir;
    std::string m_path;
};

TEST_F(BenchReportTest, EachBenchmarkReplacesOnlyItsOwnSection)
{
    // As `make bench` writes them, in its order.
    ASSERT_TRUE(bench::writeReportSection(m_path, "live-view", "# Live view\n\nfirst run\n"));
    ASSERT_TRUE(bench::writeReportSection(m_path, "reconnects", "## Reconnects: 32 windows\n\nflat\n"));
    ASSERT_TRUE(bench::writeReportSection(m_path, "operator-day", "## The operator's day\n\nturns\n"));
    // The live view benchmark again, alone, with a longer text; then the reconnects with a new
    // title.
    ASSERT_TRUE(
        bench::writeReportSection(m_path, "live-view", "# Live view\n\nsecond run\n\n## Soak\n\nflat\n"));
    ASSERT_TRUE(bench::writeReportSection(m_path, "reconnects", "## Reconnects: 64 windows\n\nflat"));
    const std::string report = readAll(m_path);
    EXPECT_EQ(report, "<!-- section live-view -->\n# Live view\n\nsecond run\n\n## Soak\n\nflat\n"
                      "<!-- end of section live-view -->\n\n"
                      "<!-- section reconnects -->\n## Reconnects: 64 windows\n\nflat\n"
                      "<!-- end of section reconnects -->\n\n"
                      "<!-- section operator-day -->\n## The operator's day\n\nturns\n"
                      "<!-- end of section operator-day -->\n");
    // Nothing left beside the report.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files).size(), 1);
}

TEST_F(BenchReportTest, TextOutsideTheSectionsStays)
{
    {
        std::ofstream out(m_path);
        out << "Notes kept by hand.\n";
    }
    ASSERT_TRUE(bench::writeReportSection(m_path, "closing", "## Closing\n\nback\n"));
    ASSERT_TRUE(bench::writeReportSection(m_path, "closing", "## Closing\n\nback again\n"));
    EXPECT_EQ(readAll(m_path), "Notes kept by hand.\n\n<!-- section closing -->\n## Closing\n\nback again\n"
                               "<!-- end of section closing -->\n");
}

} // namespace
