// make screens: writes one PNG per widget state worth seeing, and an index, for a person to
// review the look. Runs on a real X display (the Makefile starts Xvfb when there is none).
//
//   tarvo_screens <output folder> [area | --except area] [--append]
//
// An area runs that set alone, --except every set but that one. --append adds the pictures to
// those of an earlier run in the same folder, under one index. With PELKO_SCREENS_WINDOW_MANAGER
// set, the display has a window manager that another process started: the shots wait until it has
// taken the screen.
#include "gui/widgets/KitEnvironment.h"
#include "tests/support/OwnDesktop.h"
#include "tools/screens/SampleSkin.h"
#include "tools/screens/ScreenBook.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

void setScreensSkinDir(const QString& dir);

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <output folder> [area | --except area] [--append]\n", argv[0]);
        return 2;
    }
    QString area;
    QString except;
    bool append = false;
    for (int i = 2; i < argc; ++i) {
        const QString argument = QString::fromLocal8Bit(argv[i]);
        if (argument == QLatin1String("--append"))
            append = true;
        else if (argument == QLatin1String("--except") && i + 1 < argc)
            except = QString::fromLocal8Bit(argv[++i]);
        else
            area = argument;
    }
    if (qEnvironmentVariableIsSet("PELKO_SCREENS_WINDOW_MANAGER") &&
        !pelko::test::awaitWindowManager(20000)) {
        std::fprintf(stderr, "screens: the window manager did not take the screen\n");
        return 1;
    }
    // The shots run in an application directory of their own, with our sample skin as the
    // default skin, so nothing of a real installation is read or changed.
    QTemporaryDir appDir(QDir::tempPath() + "/pelko-screens-XXXXXX");
    if (!appDir.isValid())
        return 2;
    setenv("PELKO_APP_DIR", appDir.path().toLocal8Bit().constData(), 1);
    const QString skin = appDir.path() + "/skin/default";
    if (!sampleskin::write(skin)) {
        std::fprintf(stderr, "cannot write the sample skin to %s\n", qPrintable(skin));
        return 1;
    }
    setScreensSkinDir(skin);
    kit::setSkinColorProvider(&sampleskin::skinColour);

    QApplication app(argc, argv);
    const QString output = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    if (!QDir().mkpath(output)) {
        std::fprintf(stderr, "cannot create %s\n", qPrintable(output));
        return 1;
    }
    ScreenBook book(output);
    if (append && !book.readIndex()) {
        std::fprintf(stderr, "cannot read the index to add to in %s\n", qPrintable(output));
        return 1;
    }
    runScreenSets(book, area, except);
    if (!book.writeIndex()) {
        std::fprintf(stderr, "cannot write the index\n");
        return 1;
    }
    for (const QString& fault : book.faults())
        std::fprintf(stderr, "screens: %s\n", qPrintable(fault));
    std::printf("screens: %d pictures in %s (%d failed, %d faults)\n", book.count(), qPrintable(output),
                book.failures(), int(book.faults().size()));
    return book.failures() == 0 && book.faults().isEmpty() ? 0 : 1;
}
