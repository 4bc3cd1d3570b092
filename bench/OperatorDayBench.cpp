// The operator's day as a benchmark: build/bin/operator_day run several times (three by default),
// each run's table of longest event-loop turns and page openings read from its output, and for
// each part and each page the median and the highest of the runs. The bound: no part's median
// longest turn (its own time, less what the GUI thread waited for a core) and no page's median
// time to open above 150 ms on this machine. Exits 1 when a run failed or a figure is above it.
//   operator_day_bench <operator_day> [--runs N] [--report file.md]
#include "BenchText.h"
#include "ReportSection.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// The limit is compared with a strict greater-than, so a median of exactly 150 ms still passes. It
// applies to the medians of own time and of page opening; clock-time turns are reported without a
// limit.
constexpr qint64 kBoundMs = 150;

// The two vectors grow together, one push each per reading, so the same index in both refers to
// the same reading. Failed runs add nothing.
struct Figures
{
    std::vector<qint64> turn;
    std::vector<qint64> own;
};

// Takes the vector by value because sorting would otherwise reorder the caller's figures. With an
// even count it returns the upper of the two middle values: 100, 120, 160, 180 gives index 2, so
// 160. With the default three runs it is index 1, the true middle.
qint64 median(std::vector<qint64> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

qint64 highest(const std::vector<qint64>& values)
{
    // max_element on an empty range returns the end iterator, which must not be dereferenced,
    // hence the test first.
    return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
}

QString loadNow()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    // The section bounds are inclusive, so fields 0 to 2 keep the three averages: "0.52 0.58 0.59
    // 1/467 4321" becomes "0.52 0.58 0.59".
    return QString::fromLatin1(file.readAll()).section(QLatin1Char(' '), 0, 2);
}

// One run's figures: parts keyed "run / part", pages keyed "run / page".
struct Run
{
    // Set by readRun() when at least one part row was read; a run without page rows can still be
    // ok.
    bool ok = false;
    QMap<QString, std::pair<qint64, qint64>> parts; // turn, own
    QMap<QString, qint64> pages;
    // A QMap iterates in key order, so the sequence of the rows has to be kept separately.
    QStringList partOrder; // as the day went
    QStringList pageOrder;
};

// Goes through the output line by line and remembers which table it is in. A heading switches the
// table; a row is then split into words and its numbers are taken from the end, because the name
// in the middle may itself contain spaces.
Run readRun(const QString& output)
{
    Run run;
    enum
    {
        None,
        Parts,
        Pages
    } table = None;
    const QRegularExpression spaces(QStringLiteral("\\s+"));
    for (const QString& line : output.split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("The operator's day: longest event-loop turn"))) {
            table = Parts;
            continue;
        }
        if (line.startsWith(QLatin1String("Pages: longest time"))) {
            table = Pages;
            continue;
        }
        const QStringList words = line.split(spaces, Qt::SkipEmptyParts);
        // Drops whatever precedes the first heading, lines too short to be a row, and the column
        // titles, whose first word is "run".
        if (table == None || words.size() < 3 || words[0] == QLatin1String("run"))
            continue;
        // A row is the run, a name of one or more words, and four numbers, of which the first two
        // are kept. "1 open the map 180 120 3 2" has 8 words: the name is the 3 words from index
        // 1, the turn is word 4 (180) and the own time is word 5 (120).
        if (table == Parts && words.size() >= 6) {
            bool numbers = true;
            for (int i = words.size() - 4; i < words.size(); ++i) {
                bool ok = false;
                words[i].toLongLong(&ok);
                numbers = numbers && ok;
            }
            // Prose that follows the table and happens to be long enough is skipped here unless
            // its last four words are all whole numbers.
            if (!numbers)
                continue;
            const QString key =
                words[0] + QStringLiteral(" / ") + words.mid(1, words.size() - 5).join(QLatin1Char(' '));
            run.partOrder << key;
            run.parts[key] = {words[words.size() - 4].toLongLong(), words[words.size() - 3].toLongLong()};
        } else if (table == Pages && words.size() >= 4) {
            // run, page, the choice's own turn, the time to the first paint
            bool ok = false;
            // Only the last number is kept. "1 Live view 40 95" has 5 words, so the name is the 2
            // words from index 1 and the time is 95.
            const qint64 ms = words.last().toLongLong(&ok);
            const QString key =
                words[0] + QStringLiteral(" / ") + words.mid(1, words.size() - 3).join(QLatin1Char(' '));
            if (ok) {
                run.pageOrder << key;
                run.pages[key] = ms;
            }
        }
    }
    run.ok = !run.parts.isEmpty();
    return run;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: operator_day_bench <operator_day> [--runs N] [--report file.md]\n");
        return 2;
    }
    const QString program = args[1];
    int runs = 3;
    QString report;
    // The bound i + 1 guarantees that an option has a value behind it; an option standing last is
    // ignored. A --runs value that is not a number converts to 0 and is raised to 1.
    for (int i = 2; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("--runs"))
            runs = std::max(1, args[++i].toInt());
        else if (args[i] == QLatin1String("--report"))
            report = args[++i];
    }

    const QString started = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-dd hh:mm"));
    QMap<QString, Figures> parts;
    QMap<QString, std::vector<qint64>> pages;
    QStringList partOrder;
    QStringList pageOrder;
    QStringList loads;
    int failed = 0;
    for (int r = 0; r < runs; ++r) {
        const QString before = loadNow();
        QProcess day;
        day.setProcessChannelMode(QProcess::SeparateChannels);
        // Standard error is discarded so that it can neither mix with the tables nor fill a pipe
        // nobody reads.
        day.setStandardErrorFile(QProcess::nullDevice());
        day.start(program, {});
        // Each run gets ten minutes. The wait also returns false when the program could not be
        // started, so that counts as a failed run too.
        const bool ended = day.waitForFinished(600000);
        const QString output = QString::fromLocal8Bit(day.readAllStandardOutput());
        const Run run = readRun(output);
        loads << QStringLiteral("%1 → %2").arg(before, loadNow());
        const bool ok = ended && day.exitCode() == 0 && run.ok;
        bench::say("run %d: %s, load %s\n", r + 1, ok ? "passed" : "FAILED", qPrintable(loads.last()));
        if (!ok) {
            ++failed;
            if (!ended)
                day.kill();
            // A failed run leaves no figures behind, so the medians cover the passed runs only;
            // the failure still decides the verdict and the exit code.
            continue;
        }
        for (const QString& key : run.partOrder) {
            // The test must come before the push below, since operator[] creates the entry. Keys
            // thus keep the order of their first appearance, and one first met in a later run goes
            // to the end.
            if (!parts.contains(key))
                partOrder << key;
            parts[key].turn.push_back(run.parts[key].first);
            parts[key].own.push_back(run.parts[key].second);
        }
        for (const QString& key : run.pageOrder) {
            if (!pages.contains(key))
                pageOrder << key;
            pages[key].push_back(run.pages[key]);
        }
    }

    QString table =
        QStringLiteral("| run / part | own ms median | own ms max | turn ms median | turn ms max |\n"
                       "|---|---|---|---|---|\n");
    QStringList over;
    for (const QString& key : partOrder) {
        const Figures& f = parts[key];
        const qint64 m = median(f.own);
        if (m > kBoundMs)
            over << QStringLiteral("%1: %2 ms").arg(key).arg(m);
        table += QStringLiteral("| %1 | %2 | %3 | %4 | %5 |\n")
                     .arg(key)
                     .arg(m)
                     .arg(highest(f.own))
                     .arg(median(f.turn))
                     .arg(highest(f.turn));
    }
    table += QStringLiteral("\n| run / page | open ms median | open ms max |\n|---|---|---|\n");
    for (const QString& key : pageOrder) {
        const qint64 m = median(pages[key]);
        if (m > kBoundMs)
            over << QStringLiteral("%1 opens in %2 ms").arg(key).arg(m);
        table += QStringLiteral("| %1 | %2 | %3 |\n").arg(key).arg(m).arg(highest(pages[key]));
    }
    // Longer than say() takes at once.
    std::printf("\n%s", qPrintable(table));
    // The table bypasses say(), so it is added to bench::printed() by hand.
    bench::printed() += "\n" + table.toStdString();
    // A failed run takes precedence over figures above the bound: the verdict then names only the
    // failures, while the table still shows the figures.
    const QString verdict =
        failed ? QStringLiteral("%1 of %2 runs failed.").arg(failed).arg(runs)
        : over.isEmpty()
            ? QStringLiteral("Within the bound: no part's median longest turn and no page's median opening "
                             "above %1 ms.")
                  .arg(kBoundMs)
            : QStringLiteral("Above the bound of %1 ms: %2.")
                  .arg(kBoundMs)
                  .arg(over.join(QStringLiteral("; ")));
    bench::say("%s\n", qPrintable(verdict));

    if (!report.isEmpty()) {
        const QString title =
            QStringLiteral("The operator's day: longest event-loop turns and page openings");
        QString section = title + QStringLiteral(" (%1 UTC, %2 runs)\n\n").arg(started).arg(runs);
        section += QStringLiteral("Written by `make bench` (bench/OperatorDayBench.cpp): "
                                  "build/bin/operator_day run %1 times in a row. "
                                  "For each part of the day, its longest turn of the GUI thread's event "
                                  "loop: \"own\" less the time the "
                                  "thread waited for a core, \"turn\" as the clock saw it; for each page, "
                                  "the time from the operator's "
                                  "choice to its first paint. Median and highest of the runs; the bound is "
                                  "on the medians. Load "
                                  "(1, 5, 15 minutes) before and after each run: %2.\n\n")
                       .arg(runs)
                       .arg(loads.join(QStringLiteral("; ")));
        section += table + QStringLiteral("\n") + verdict + QStringLiteral("\n");
        // A report that cannot be written is mentioned on standard error but does not change the
        // exit code.
        if (!bench::writeReportSection(report.toStdString(), "operator-day",
                                       (QStringLiteral("## ") + section).toStdString()))
            std::fprintf(stderr, "could not write %s\n", qPrintable(report));
    }
    // The || binds tighter than the ?:, so either condition alone gives 1.
    return failed || !over.isEmpty() ? 1 : 0;
}
