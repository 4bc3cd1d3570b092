#pragma once
// The screens tool's book of pictures. Each area of the program adds one file of shots:
//
//     PELKO_SCREENS(liveview)
//     {
//         CLiveViewPage page;
//         ...
//         book.addWidget("liveview-grid-4", "Live view with four windows", &page);
//     }
//
// and lists it in tools/screens/CMakeLists.txt. Every shot becomes <name>.png in the output
// folder and one line of index.md. Every widget shot is also checked as a screen: clipped texts,
// overlapping siblings, unreadable texts, cut cells and titles, needless sideways scrolling
// (ScreenCheck.h); the faults are listed in the index and fail the run.
// The area "program" runs after all others: it starts the program itself (shots_program.cpp).
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

class ScreenBook
{
public:
    explicit ScreenBook(QString outputDir) : m_outputDir(std::move(outputDir)) {}

    // A widget as it is now: shown (if it is not yet), laid out, painted, and checked whole as a
    // screen (checkScreen).
    void addWidget(const QString& name, const QString& caption, QWidget* widget);
    // A window as its user sees it: its picture, checked whole as a screen (checkScreen).
    void addWindow(const QString& name, const QString& caption, QWidget* window);
    void addImage(const QString& name, const QString& caption, const QImage& image);
    // Checks a shown window as its user sees it (addWidget and addWindow do it themselves; for
    // shots taken with addImage): clipped texts and overlapping siblings, texts below 3:1 against
    // their ground, fields showing the tail of their text, cells and titles that cut theirs, views
    // scrolling sideways for columns wider than they need and floating windows over its controls
    // (ScreenCheck.h).
    void checkScreen(const QString& name, QWidget* window);
    // The whole screen as the X server shows it (no compositor): where windows, toasts and
    // dialogs sit, and what a backdrop really draws.
    void addScreen(const QString& name, const QString& caption);

    // Lets queued events, layouts and paints settle before a picture is taken.
    static void settle();
    // Runs the event loop until done() holds or the deadline passes; done() at the end.
    static bool settleUntil(const std::function<bool()>& done, int deadlineMs);
    // The demo world's recorder "Lobby" (127.0.0.11) of the logged-in user, added into the group
    // unless the user's devices, reloaded in the background after the login, hold it within a
    // second; its id, or 0.
    static long demoRecorder(const QString& group);

    // The folder of the skin the shots use.
    static QString skinDir();
    // Puts the program's own skin (colours, icons, style sheet) beside the sample pictures, loads
    // it and applies its style sheet; the sheet.
    static QString useProgramSkin();

    // Takes the pictures and faults of the index an earlier run left in the folder, so that
    // writeIndex keeps them; true when there is none.
    bool readIndex();
    bool writeIndex() const;
    int count() const { return int(m_entries.size()); }
    int failures() const { return m_failures; }
    const QStringList& faults() const { return m_faults; }

private:
    struct Entry
    {
        QString area;
        QString file;
        QString caption;
    };
    QString m_outputDir;
    QList<Entry> m_entries;
    QStringList m_faults;
    int m_failures = 0;
    void addFault(const QString& fault);

    friend int runScreenSets(ScreenBook& book, const QString& only, const QString& except);
    QString m_area;
};

using ScreenSet = void (*)(ScreenBook& book);

struct ScreenSetRegistration
{
    ScreenSetRegistration(const char* area, ScreenSet set);
};

// Runs the set of one area (only), or every set but one (except), or all; the number run.
int runScreenSets(ScreenBook& book, const QString& only, const QString& except = QString());

#define PELKO_SCREENS(area)                                                                                  \
    static void screens_##area(ScreenBook& book);                                                            \
    static const ScreenSetRegistration screensRegistration_##area(#area, &screens_##area);                   \
    static void screens_##area(ScreenBook& book)
