/*
 * Collects pictures of widgets, windows and the whole screen in an output folder, with an index
 * that lists them by area together with the faults found. runScreenSets names the current area and
 * calls each chosen set, which uses the add methods. These let events settle, grab a picture and
 * save it through addImage; widgets and windows are also checked for faults. readIndex and
 * writeIndex carry entries and faults from one index file to the next. The skin folder is shared
 * state and must be set before useProgramSkin copies into it.
 */
#include "tools/screens/ScreenBook.h"
#include "gui/app/GlobalLogic.h"
#include <cstring>

#include "gui/app/Skin.h"
#include "gui/widgets/KitEnvironment.h"
#include "tools/screens/ScreenCheck.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QTextStream>
#include <QWidget>
#include <algorithm>
#include <utility>
#include <vector>

namespace {
std::vector<std::pair<QString, ScreenSet>>& sets()
{
    // Built on the first call, so a registration made during static initialisation finds a live
    // list whatever order the source files are initialised in.
    static std::vector<std::pair<QString, ScreenSet>> all;
    return all;
}

QString g_skinDir;
} // namespace

ScreenSetRegistration::ScreenSetRegistration(const char* area, ScreenSet set)
{
    sets().emplace_back(QString::fromLatin1(area), set);
}

QString ScreenBook::skinDir()
{
    return g_skinDir;
}

QString ScreenBook::useProgramSkin()
{
    const QString from = QStringLiteral(PELKO_SKIN_DIR) + QStringLiteral("/default");
    const QString to = skinDir();
    // The program's pictures replace the sample ones, so every shot after this shows the real look.
    QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        // Keeps the path below the source folder: default/image/a.png lands in image/a.png under
        // the skin folder.
        const QString target = to + source.mid(from.size());
        QDir().mkpath(QFileInfo(target).absolutePath());
        // QFile::copy refuses to overwrite, so without this the sample picture would stay.
        QFile::remove(target);
        QFile::copy(source, target);
    }
    // Comes after the copying, so that the skin is loaded with the program's files in place.
    loadSkin();
    kit::setSkinColorProvider([](int role) { return skinColor(role); });
    QFile file(skinPath() + QStringLiteral("/style.ss"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QString sheet = QString::fromUtf8(file.readAll());
    applySkin(sheet);
    return sheet;
}

void setScreensSkinDir(const QString& dir)
{
    g_skinDir = dir;
}

void ScreenBook::settle()
{
    // A few rounds: a show posts layout requests, which post paints.
    QElapsedTimer clock;
    clock.start();
    // Runs for the full 150 ms even when no events are waiting, since a later round may still be
    // posted by a timer.
    while (clock.elapsed() < 150)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

void ScreenBook::addWidget(const QString& name, const QString& caption, QWidget* widget)
{
    if (!widget->isVisible())
        widget->show();
    settle();
    addImage(name, caption, widget->grab().toImage());
    // Every widget shot is a page, dialog or panel shown as a window of its own: checked as its
    // user sees it, as addWindow does.
    checkScreen(name, widget);
}

void ScreenBook::addWindow(const QString& name, const QString& caption, QWidget* window)
{
    if (!window->isVisible())
        window->show();
    settle();
    addImage(name, caption, window->grab().toImage());
    checkScreen(name, window);
}

void ScreenBook::checkScreen(const QString& name, QWidget* window)
{
    for (const QString& fault : screencheck::screenFaults(window))
        addFault(name + QStringLiteral(": ") + fault);
}

void ScreenBook::addFault(const QString& fault)
{
    m_faults << fault;
}

void ScreenBook::addScreen(const QString& name, const QString& caption)
{
    settle();
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) {
        // A null image is recorded as a failure, so a missing screen does not pass unnoticed.
        addImage(name, caption, QImage());
        return;
    }
    if (QGuiApplication::platformName() != QLatin1String("offscreen")) {
        addImage(name, caption, screen->grabWindow(0).toImage());
        return;
    }
    // Offscreen there is no screen to read back: the shown windows are drawn in their places,
    // the ones kept on top last, over a black desktop.
    QImage picture(screen->geometry().size(), QImage::Format_RGB32);
    picture.fill(Qt::black);
    QPainter painter(&picture);
    QList<QWidget*> windows;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->isVisible() && !w->isMinimized())
            windows << w;
    }
    // Only a normal window against a topmost one counts as less; being stable, the sort leaves the
    // order within both groups alone.
    std::stable_sort(windows.begin(), windows.end(), [](const QWidget* a, const QWidget* b) {
        return !(a->windowFlags() & Qt::WindowStaysOnTopHint) &&
               (b->windowFlags() & Qt::WindowStaysOnTopHint);
    });
    for (QWidget* w : windows)
        painter.drawPixmap(w->geometry().topLeft() - screen->geometry().topLeft(), w->grab());
    painter.end();
    addImage(name, caption, picture);
}

void ScreenBook::addImage(const QString& name, const QString& caption, const QImage& image)
{
    const QString file = name + ".png";
    // A picture that is null or cannot be saved gets no index entry, so the index does not link to
    // a file this call failed to write.
    if (image.isNull() || !image.save(QDir(m_outputDir).filePath(file), "PNG")) {
        ++m_failures;
        return;
    }
    m_entries.append({m_area, file, caption});
}

namespace {
const char* const kFaultsHeading =
    "## Faults: cut or unreadable texts, overlapping widgets, windows over controls";
} // namespace

// Reads back the format writeIndex produces and appends to what the book already holds. A missing
// index is a normal first run and gives true; one that cannot be opened gives false.
bool ScreenBook::readIndex()
{
    QFile index(QDir(m_outputDir).filePath("index.md"));
    if (!index.exists())
        return true;
    if (!index.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    QTextStream in(&index);
    QString area;
    bool faults = false;
    while (!in.atEnd()) {
        const QString line = in.readLine();
        // Tested before the general heading, which it also matches; otherwise the faults would be
        // read as an area of that name.
        if (line == QLatin1String(kFaultsHeading)) {
            faults = true;
        } else if (line.startsWith(QLatin1String("## "))) {
            area = line.mid(3);
            faults = false;
        } else if (line.startsWith(QLatin1String("- ")) && faults) {
            m_faults << line.mid(2);
        } else if (line.startsWith(QLatin1String("- ["))) {
            // - [file](file): caption
            const int close = line.indexOf(QLatin1String("]("));
            const int captionAt = line.indexOf(QLatin1String("): "), close);
            // For "- [a.png](a.png): Lobby", close is 8 and captionAt is 15, giving the name a.png
            // (5 characters from 3) and the caption Lobby (from 18). An empty name or a missing
            // part drops the line.
            if (close > 3 && captionAt > close)
                m_entries.append({area, line.mid(3, close - 3), line.mid(captionAt + 3)});
        }
    }
    return true;
}

bool ScreenBook::writeIndex() const
{
    QFile index(QDir(m_outputDir).filePath("index.md"));
    if (!index.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        return false;
    QTextStream out(&index);
    out << "# Screens\n\nOne picture per widget state, written by `make screens`.\n";
    QString area;
    for (const Entry& e : m_entries) {
        // A heading is written whenever the area changes from the entry before, so entries of one
        // area must be adjacent to share a heading.
        if (e.area != area) {
            area = e.area;
            out << "\n## " << area << "\n\n";
        }
        out << "- [" << e.file << "](" << e.file << "): " << e.caption << "\n";
    }
    if (!m_faults.isEmpty()) {
        out << "\n" << kFaultsHeading << "\n\n";
        for (const QString& fault : m_faults)
            out << "- " << fault << "\n";
    }
    return true;
}

int runScreenSets(ScreenBook& book, const QString& only, const QString& except)
{
    // The program's own start-up takes the library and the page factory for itself: it runs last.
    const QString last = QStringLiteral("program");
    int ran = 0;
    // The first pass runs every chosen set but the late one, in order of registration; the second
    // runs only that. The result is the number of sets run, so 0 means that the filters matched
    // nothing.
    for (bool late : {false, true}) {
        for (const auto& [area, set] : sets()) {
            if ((area == last) != late || (!only.isEmpty() && area != only) || area == except)
                continue;
            book.m_area = area;
            set(book);
            ++ran;
        }
    }
    return ran;
}

bool ScreenBook::settleUntil(const std::function<bool()>& done, int deadlineMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < deadlineMs)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    // Asked once more after the loop, so a condition met by the last round of events still counts.
    // The callback must therefore bear being called again after it has returned true.
    return done();
}

long ScreenBook::demoRecorder(const QString& group)
{
    CGlobalLogic* logic = CGlobalLogic::instance();
    auto find = [logic] {
        Pelko_DeviceInfo device;
        std::memset(&device, 0, sizeof device);
        for (int r = logic->getFirstDevice(&device); r > 0; r = logic->getNextDevice(&device)) {
            if (std::strcmp(device.Address, "127.0.0.11") == 0)
                return long(device.ID);
        }
        return 0L;
    };
    long found = 0;
    // Gives a recorder that is already known up to a second to appear in the list, so that a
    // second one is not added for the same address.
    settleUntil([&] { return (found = find()) > 0; }, 1000);
    if (found > 0)
        return found;
    // If the group cannot be made, the device is added under group 0 instead. A failed add gives
    // 0, which callers can tell from a real id.
    const int groupId = logic->addGroup(group);
    const int id =
        logic->addDevice(groupId > 0 ? groupId : 0, 0, QStringLiteral("127.0.0.11"), 34567, QString(),
                         QStringLiteral("admin"), QString(), QStringLiteral("Lobby"), 0);
    return id > 0 ? id : 0;
}
