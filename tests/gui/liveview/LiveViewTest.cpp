// The registry of test classes, the run over them, and the quieting of the offscreen platform's notes, shared
// by the live view's test programs.
#include "tests/gui/liveview/LiveViewTest.h"

#include "gui/app/GlobalLogic.h"
#include "gui/app/ModelManager.h"
#include "gui/app/SqlLogManager.h"
#include "gui/liveview/CDeviceTreeWidget.h"
#include "gui/liveview/CRealPlayWidget.h"
#include "gui/widgets/FancyMessageBox.h"

#include <QRect>
#include <QTest>
#include <QTreeView>
#include <memory>
#include <utility>

namespace lvtest {
std::vector<Factory>& registry()
{
    // Built on the first call, so the static Registration objects that LIVEVIEW_TEST puts in other
    // source files can add to it during start-up, whatever order those files are initialised in.
    static std::vector<Factory> factories;
    return factories;
}

namespace {
// The handler that was in place before dropOffscreenNotes, which passes every other message on to
// it. It stays null until quietOffscreenNotes has run, so the filter must not be installed in any
// other way.
QtMessageHandler g_testLog = nullptr;

void dropOffscreenNotes(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (text.startsWith(QLatin1String("This plugin does not support")))
        return;
    g_testLog(type, context, text);
}
} // namespace

int runClasses(int argc, char** argv, QString only, pelko::test::WholeRun whole)
{
    return pelko::test::runQtTestClasses(argc, argv, registry(), std::move(only), whole);
}

bool useAppDir(const QTemporaryDir& dir)
{
    if (!dir.isValid())
        return false;
    // The path travels through the environment, where writeAppFile reads it back, so useAppDir has
    // to come before any writeAppFile.
    qputenv("PELKO_APP_DIR", dir.path().toLocal8Bit());
    return copySkin(QStringLiteral(PELKO_SKIN_DIR) + "/default", dir.path() + "/skin/default");
}

bool writeAppFile(const QString& name, const QByteArray& bytes)
{
    QFile file(QString::fromLocal8Bit(qgetenv("PELKO_APP_DIR")) + QLatin1Char('/') + name);
    // WriteOnly replaces what the file held, and a short write counts as a failure too.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray adminPasswordConfig(const QByteArray& password)
{
    return "[Secrets]\ndefaultAdminPassword=" + password + "\n";
}

QString toastText()
{
    FancyMessageBox* toast = FancyMessageBox::instanceIfCreated();
    return toast ? toast->text() : QString();
}

void clearToast()
{
    if (FancyMessageBox* toast = FancyMessageBox::instanceIfCreated())
        toast->setText(QString());
}

void quietOffscreenNotes()
{
    QtMessageHandler current = qInstallMessageHandler(dropOffscreenNotes);
    // On a second call the handler handed back is the filter itself. Storing that would make
    // dropOffscreenNotes call itself without end.
    if (current != dropOffscreenNotes)
        g_testLog = current;
}
CGlobalLogic* startAsTheProgram(const QByteArray& password)
{
    CSqlLogManager::instance();
    CModelManager::instance();
    CGlobalLogic* logic = CGlobalLogic::instance();
    // The log is opened only after a login that returned 1, since the || stops at the first
    // failure.
    if (logic->userLogin("admin", QString::fromLatin1(password), 0, nullptr) != 1 ||
        CSqlLogManager::instance()->open() != 1)
        return nullptr;
    // A result of 1 from open() is not yet taken as an open log: isOpened() is polled for up to
    // ten seconds with events running.
    return QTest::qWaitFor([] { return CSqlLogManager::instance()->isOpened(); }, 10000) ? logic : nullptr;
}

void endAsTheProgram(QWidget* page)
{
    // Windows 0 to 63 are stopped whether or not they play, while the page and the facade both
    // still exist.
    for (int window = 0; window < 64; ++window)
        CGlobalLogic::instance()->stopPreviewByWnd(window);
    delete page;
    CGlobalLogic::releaseInstance();
    CModelManager::releaseInstance();
}

CRealPlayWidget* showLivePage(const QRect& geometry)
{
    // Owned here until the window is exposed, so a timeout deletes the page. After release() the
    // caller owns it and may hand it to endAsTheProgram, which deletes it.
    auto page = std::make_unique<CRealPlayWidget>(nullptr, 0);
    page->setWindowFlags(Qt::FramelessWindowHint);
    page->setGeometry(geometry);
    page->show();
    if (!QTest::qWaitForWindowExposed(page.get()))
        return nullptr;
    page->tree()->tree()->view()->expandAll();
    return page.release();
}

} // namespace lvtest
