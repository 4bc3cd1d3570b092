// The face lists and the face pop-up fed with synthetic BGR frames: what each list shows, the faces
// cut out and saved in the capture folder, frames and rectangles that would read outside the
// buffers, the worker's end, and the pop-up's fade.
#include "gui/alarms/CAIFaceTipWidget.h"
#include "gui/alarms/CAiFaceInfoWidgets.h"
#include "gui/app/AppDirectory.h"
#include "gui/app/GlobalLogic.h"
#include "gui/app/Skin.h"
#include "tests/support/GuiTestTools.h"
#include "tests/support/PageTest.h"

#include <QAction>
#include <QDeadlineTimer>
#include <QDir>
#include <QEnterEvent>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QToolButton>
#include <memory>
#include <vector>

namespace {

// A packed BGR frame whose pixel (x, y) is blue x, green y, red x + y (each modulo 256).
std::vector<unsigned char> makeFrame(int width, int height)
{
    // The cast makes the whole product a size_t, so large frames are not computed in int.
    std::vector<unsigned char> frame(size_t(width) * height * 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Rows follow each other without padding. In a 640 wide frame pixel (10, 20) starts at
            // byte (20 * 640 + 10) * 3 = 38430.
            unsigned char* p = &frame[(size_t(y) * width + x) * 3];
            p[0] = uchar(x);
            p[1] = uchar(y);
            p[2] = uchar(x + y);
        }
    }
    return frame;
}

// 30 zeroed records, as a producer hands them.
std::vector<Pelko_AIFaceInfo_CV_Face> makeRecords()
{
    return std::vector<Pelko_AIFaceInfo_CV_Face>(faceinfo::kMaxFaces, Pelko_AIFaceInfo_CV_Face{});
}

// Right and bottom are exclusive: left 10 and right 113 give a face 103 pixels wide.
void setFace(Pelko_AIFaceInfo_CV_Face& face, int left, int top, int right, int bottom, int age, int gender)
{
    face.left = left;
    face.top = top;
    face.right = right;
    face.bottom = bottom;
    face.age = age;
    face.gender = gender;
}

// The three faces: ages 20, 0 and 35, genders 1, 0, 0; the first 103 pixels wide.
std::vector<Pelko_AIFaceInfo_CV_Face> threeFaces()
{
    // The middle record has a proper rectangle but age 0. That separates the two lists: the left
    // one shows it as "0", the right one skips it.
    std::vector<Pelko_AIFaceInfo_CV_Face> records = makeRecords();
    setFace(records[0], 10, 20, 113, 120, 20, 1);
    setFace(records[1], 50, 50, 90, 90, 0, 0);
    setFace(records[2], 200, 100, 300, 180, 35, 0);
    return records;
}

// Hidden items are included, so a caller that wants only the visible rows of the left list has to
// cut the result itself.
QStringList texts(const QListWidget* list)
{
    QStringList all;
    for (int i = 0; i < list->count(); ++i)
        all << list->item(i)->text();
    return all;
}

// The left list hides surplus items instead of removing them, so count() alone does not tell how
// many faces are visible.
int hiddenItems(const QListWidget* list)
{
    int hidden = 0;
    for (int i = 0; i < list->count(); ++i)
        hidden += list->item(i)->isHidden() ? 1 : 0;
    return hidden;
}

} // namespace

// Faces reach the lists in two ways here. Either setAiFaceData() is called with a last argument of
// 1 and the worker's post arrives through the event loop, or it is called with 0 to supply the
// frame and the test then calls SetAllAiFaceInfo() itself, which needs no waiting.
class TestFaceWidgets : public QObject
{
    Q_OBJECT

    QTemporaryDir m_capture;
    QString m_faceDir;

    // j is the index of the record, not of the list row: when record 1 is skipped, the files are
    // numbered 0 and 2.
    QString saved(int j) const { return m_capture.path() + QStringLiteral("/face_image_%1.png").arg(j); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_capture.isValid());
        CGlobalLogic::instance()->setCapturePath(m_capture.path());
        QCOMPARE(CGlobalLogic::instance()->getCapturePath(), m_capture.path());
        // The attribute pictures sit in the application directory's face folder.
        m_faceDir = appDirectory() + QStringLiteral("/face");
        // The pictures must be in place before any test calls attributePicture() or fills a list,
        // since the paths point into this copy.
        QVERIFY(pelko::test::copyTree(QStringLiteral(PELKO_FACE_DIR), m_faceDir));
    }

    // Several tests check that a face file does not exist, so files from an earlier test must be
    // gone. removeRecursively() deletes the directory itself too, and it is created again because
    // the capture path set in initTestCase() still points to it.
    void init()
    {
        pagetest::reset();
        QDir(m_capture.path()).removeRecursively();
        QDir().mkpath(m_capture.path());
    }

    void theSixteenAttributePicturesAreThere()
    {
        // The four bits of the code are the four digits of the file name, highest first: code 10
        // is 1, 0, 1, 0.
        for (int code = 0; code < 16; ++code) {
            const QString path = faceinfo::attributePicture(code & 8 ? 1 : 0, code & 4 ? 1 : 0,
                                                            code & 2 ? 1 : 0, code & 1 ? 1 : 0);
            QVERIFY2(!QImage(path).isNull(), qPrintable(path));
        }
        Pelko_AIFaceInfo_CV_Face face{};
        face.gender = 1;
        face.attributeB = 3;
        // Gender is the first digit and attributeB the third. The value 3 still gives the digit 1,
        // so anything but zero counts as set.
        QVERIFY(faceinfo::attributePicture(face).endsWith(QStringLiteral("/face/1010.png")));
    }

    void aFrameOfThreeFacesFillsBothLists()
    {
        CAiFaceLeftInfoWidget left;
        CAiFaceRightInfoWidget right;
        // The height decides how many rows the right list shows: 440 gives four, as
        // maxShownFaces() confirms below. The widget is shown first so that the list has its real
        // height.
        right.resize(300, 440);
        right.show();
        QVERIFY(QTest::qWaitForWindowExposed(&right));
        QCOMPARE(right.list()->height(), 440);

        const std::vector<unsigned char> frame = makeFrame(640, 480);
        const std::vector<Pelko_AIFaceInfo_CV_Face> records = threeFaces();
        QVERIFY(right.setAiFaceData(3, records.data(), frame.data(), 640, 480, 1));
        // The call above only hands the data over; the lists change once the worker's post has
        // been delivered, so the event loop has to run. Three records give two rows on the right
        // because the one with age 0 is left out.
        QVERIFY(pagetest::waitUntil([&] { return right.list()->count() == 2 && left.list()->count() == 3; }));

        // Each face is inserted at the top, so the record handled last, age 35, comes first.
        QCOMPARE(texts(right.list()), (QStringList{QStringLiteral("Female 35"), QStringLiteral("Male 20")}));
        QCOMPARE(right.maxShownFaces(), 4);
        QVERIFY(!right.list()->item(0)->icon().isNull());
        QVERIFY(QFile::exists(saved(0)));
        QVERIFY(QFile::exists(saved(2)));
        QVERIFY(!QFile::exists(saved(1))); // age 0 is no face
        const QImage first(saved(0));
        // The width goes down to a multiple of 4, as 103 to 100 here and 30 to 28 in the clipping
        // test. The height is kept.
        QCOMPARE(first.size(), QSize(100, 100)); // 103 wide rounds down to 100
        // Blue and red swapped: frame pixel (10, 20) is B 10, G 20, R 30.
        QCOMPARE(first.pixelColor(0, 0), QColor(30, 20, 10));
        QCOMPARE(QImage(saved(2)).size(), QSize(100, 80));

        QCOMPARE(texts(left.list()), (QStringList{"20", "0", "35"}));
        QCOMPARE(left.lastCount(), 3);
        // The item keeps the path of its attribute picture under UserRole. Gender 1 with all other
        // attributes zero gives 1000.
        QVERIFY(
            left.list()->item(0)->data(Qt::UserRole).toString().endsWith(QStringLiteral("/face/1000.png")));
        QVERIFY(!left.list()->item(0)->icon().isNull());
        QVERIFY(
            left.list()->item(2)->data(Qt::UserRole).toString().endsWith(QStringLiteral("/face/0000.png")));
    }

    // The accepted range ends one short of kMaxFaces, so a count of 30 is refused although 30
    // records exist.
    void countsOutsideOneToTwentyNineChangeNothing()
    {
        CAiFaceLeftInfoWidget left;
        CAiFaceRightInfoWidget right;
        right.resize(300, 440);
        right.show();
        QVERIFY(QTest::qWaitForWindowExposed(&right));
        const std::vector<unsigned char> frame = makeFrame(640, 480);
        std::vector<Pelko_AIFaceInfo_CV_Face> records = threeFaces();
        // The frame is stored without a post to the lists; both are then filled by direct calls to
        // give a known state to compare with.
        QVERIFY(right.setAiFaceData(3, records.data(), frame.data(), 640, 480, 0));
        left.SetAllAiFaceInfo(3, records.data(), nullptr, 640, 480);
        right.SetAllAiFaceInfo(3, records.data(), nullptr, 640, 480);
        const QStringList leftBefore = texts(left.list());
        const QStringList rightBefore = texts(right.list());
        // Every record gets a new age from 50 up, so a count accepted by mistake would change the
        // texts and be noticed.
        for (int i = 0; i < faceinfo::kMaxFaces; ++i)
            setFace(records[size_t(i)], 0, 0, 40, 40, 50 + i, 1);
        // A count of 0 must not empty the lists, and 31 would read one record past the end of the
        // buffer.
        for (int count : {0, -1, 30, 31}) {
            left.SetAllAiFaceInfo(count, records.data(), nullptr, 640, 480);
            right.SetAllAiFaceInfo(count, records.data(), nullptr, 640, 480);
            QCOMPARE(texts(left.list()), leftBefore);
            QCOMPARE(texts(right.list()), rightBefore);
            QCOMPARE(left.lastCount(), 3);
        }
    }

    void fewerFacesHideTheLeftItemsAndTheRightListKeepsItsRows()
    {
        CAiFaceLeftInfoWidget left;
        CAiFaceRightInfoWidget right;
        right.resize(300, 440);
        right.show();
        QVERIFY(QTest::qWaitForWindowExposed(&right));
        const std::vector<unsigned char> frame = makeFrame(640, 480);
        // A count of 0 is accepted here: the call supplies the frame from which the right list
        // cuts the faces below.
        QVERIFY(right.setAiFaceData(0, makeRecords().data(), frame.data(), 640, 480, 0));
        std::vector<Pelko_AIFaceInfo_CV_Face> five = makeRecords();
        // Faces side by side, 40 by 40, with ages 21 to 25 and alternating gender: face 0 is
        // "Female 21", face 3 "Male 24", and face 4, "Female 25", is the one that finds no row.
        for (int i = 0; i < 5; ++i)
            setFace(five[size_t(i)], i * 40, 0, i * 40 + 40, 40, 21 + i, i % 2);
        left.SetAllAiFaceInfo(5, five.data(), nullptr, 640, 480);
        right.SetAllAiFaceInfo(5, five.data(), nullptr, 640, 480);
        QCOMPARE(left.list()->count(), 5);
        QCOMPARE(hiddenItems(left.list()), 0);
        // Four rows: the fifth face is not listed; the last one handled is on top.
        QCOMPARE(texts(right.list()), (QStringList{"Male 24", "Female 23", "Male 22", "Female 21"}));

        const std::vector<Pelko_AIFaceInfo_CV_Face> three = threeFaces();
        left.SetAllAiFaceInfo(3, const_cast<Pelko_AIFaceInfo_CV_Face*>(three.data()), nullptr, 640, 480);
        right.SetAllAiFaceInfo(3, const_cast<Pelko_AIFaceInfo_CV_Face*>(three.data()), nullptr, 640, 480);
        QCOMPARE(left.list()->count(), 5);
        // The left list keeps its five items for reuse and hides the two it does not need.
        QCOMPARE(hiddenItems(left.list()), 2);
        QVERIFY(left.list()->item(3)->isHidden() && left.list()->item(4)->isHidden());
        QCOMPARE(texts(left.list()).mid(0, 3), (QStringList{"20", "0", "35"}));
        // Age 20 and then age 35 go in on top, age 0 is skipped, and the two oldest rows, "Male
        // 22" and "Female 21", drop off the bottom to keep the limit of four.
        QCOMPARE(texts(right.list()), (QStringList{"Female 35", "Male 20", "Male 24", "Female 23"}));
    }

    void aListLowerThanOneRowShowsNothing()
    {
        CAiFaceRightInfoWidget right;
        right.resize(300, 100);
        right.show();
        QVERIFY(QTest::qWaitForWindowExposed(&right));
        const std::vector<unsigned char> frame = makeFrame(64, 48);
        std::vector<Pelko_AIFaceInfo_CV_Face> records = threeFaces();
        // The frame is only 64 by 48, so the first face is moved to a rectangle that lies inside
        // it.
        setFace(records[0], 0, 0, 20, 20, 20, 1);
        QVERIFY(right.setAiFaceData(1, records.data(), frame.data(), 64, 48, 0));
        right.SetAllAiFaceInfo(1, records.data(), nullptr, 64, 48);
        QCOMPARE(right.list()->count(), 0);
        QVERIFY(QFile::exists(saved(0))); // cut and saved all the same
    }

    void rectanglesAreClippedToTheFrameAndBadFramesRefused()
    {
        CAiFaceRightInfoWidget right;
        // Tall enough for all five records, so a missing row would mean a dropped face and not a
        // lack of space.
        right.resize(300, 660);
        right.show();
        QVERIFY(QTest::qWaitForWindowExposed(&right));
        const std::vector<unsigned char> frame = makeFrame(640, 480);
        std::vector<Pelko_AIFaceInfo_CV_Face> records = makeRecords();
        setFace(records[0], 600, 400, 700, 520, 30, 1); // past the right and bottom edges
        setFace(records[1], -50, -20, 30, 40, 31, 0);   // past the left and top edges
        setFace(records[2], 300, 300, 200, 400, 32, 1); // inverted
        setFace(records[3], 100, 100, 100, 180, 33, 0); // empty
        setFace(records[4], 700, 500, 800, 600, 34, 1); // wholly outside
        QVERIFY(right.setAiFaceData(5, records.data(), frame.data(), 640, 480, 0));
        right.SetAllAiFaceInfo(5, records.data(), nullptr, 640, 480);
        // Clipped at the frame's edges: 640 - 600 = 40 wide and 480 - 400 = 80 high.
        QCOMPARE(QImage(saved(0)).size(), QSize(40, 80));
        const QImage corner(saved(1));
        QCOMPARE(corner.size(), QSize(28, 40)); // 30 wide from x 0, rounded down to 28
        // Black is frame pixel (0, 0), so the cut starts at the frame's corner and not at the
        // negative offset.
        QCOMPARE(corner.pixelColor(0, 0), QColor(0, 0, 0));
        for (int j : {2, 3, 4})
            QVERIFY(!QFile::exists(saved(j)));
        // Faces that give no picture are listed without one.
        QCOMPARE(right.list()->count(), 5);
        // Row 0 is the last record, the one wholly outside the frame.
        QVERIFY(right.list()->item(0)->icon().isNull());

        // Refused frames keep the last one: too large, no size, no data.
        const std::vector<unsigned char> big(16);
        // The buffer holds 16 bytes, while 5000 by 5000 pixels would take 75,000,000, so the size
        // must be refused before any pixel is read.
        QVERIFY(!right.setAiFaceData(1, records.data(), big.data(), 5000, 5000, 1));
        QVERIFY(!right.setAiFaceData(1, records.data(), big.data(), 0, 480, 1));
        QVERIFY(!right.setAiFaceData(1, records.data(), big.data(), 640, -1, 1));
        QVERIFY(!right.setAiFaceData(1, records.data(), nullptr, 4, 4, 1));
        // Here the frame would fit, 3 bytes out of 16; the missing records alone make the call
        // fail.
        QVERIFY(!right.setAiFaceData(1, nullptr, big.data(), 1, 1, 1));
        // A large frame of 4096 by 2048 is still accepted, and the next call has to replace it
        // cleanly with one of another size.
        QVERIFY(right.setAiFaceData(1, records.data(), makeFrame(4096, 2048).data(), 4096, 2048, 0));
        QVERIFY(right.setAiFaceData(1, records.data(), frame.data(), 640, 480, 0));
        setFace(records[0], 10, 20, 50, 60, 40, 1);
        right.SetAllAiFaceInfo(1, records.data(), nullptr, 640, 480);
        // The file of record 0 is written anew from the current frame: pixel (10, 20) is B 10, G
        // 20, R 30.
        QCOMPARE(QImage(saved(0)).pixelColor(0, 0), QColor(30, 20, 10));
    }

    // A post that is already queued when the widget is destroyed must not be delivered. The spy
    // watches the signal that carries the faces to the lists, and the left list shows whether
    // anything arrived.
    void theWorkerStopsAndNoPostOutlivesTheWidget()
    {
        CAiFaceLeftInfoWidget left;
        QSignalSpy faces(CGlobalLogic::instance(), &CGlobalLogic::emitSetAiFaceInfo);
        const std::vector<unsigned char> frame = makeFrame(640, 480);
        const std::vector<Pelko_AIFaceInfo_CV_Face> records = threeFaces();
        {
            auto right = std::make_unique<CAiFaceRightInfoWidget>();
            QVERIFY(right->workerRunning());
            QVERIFY(right->setAiFaceData(3, records.data(), frame.data(), 640, 480, 1));
            // The worker has queued its post before the widget goes; the event loop has not run.
            QDeadlineTimer deadline(10000);
            // This spins instead of using waitUntil() or qWait(), because those run the event loop
            // and would deliver the post before the widget is gone. The deadline of 10 seconds
            // keeps a stuck worker from hanging the test.
            while (right->queuedPosts() == 0 && !deadline.hasExpired())
                QThread::yieldCurrentThread();
            QCOMPARE(right->queuedPosts(), 1);
            // The worker ends first, then the closing brace destroys the widget with its post
            // still undelivered.
            QVERIFY(right->stopWorker());
        }
        // The event loop runs now for the first time since the frame was handed over, so a
        // surviving post would show up in the spy.
        QCoreApplication::processEvents();
        QTest::qWait(20);
        QCOMPARE(faces.count(), 0);
        QCOMPARE(left.list()->count(), 0);

        CAiFaceRightInfoWidget again;
        QVERIFY(again.stopWorker());
        QVERIFY(!again.workerRunning());
        // A stopped worker can be started again on the same widget, and the new one has to process
        // frames as before.
        again.startWorker();
        QVERIFY(again.workerRunning());
        QVERIFY(again.setAiFaceData(3, records.data(), frame.data(), 640, 480, 1));
        QVERIFY(pagetest::waitUntil([&] { return faces.count() == 1; }));
        // The first argument of the signal is the number of faces.
        QCOMPARE(faces.at(0).at(0).toInt(), 3);
        QVERIFY(again.stopWorker());
    }

    void theTipInStaticModeStaysOpaqueWithoutAge()
    {
        // The first constructor argument selects the mode: 1 keeps the tip static, 0 lets it fade.
        auto* tip = new CAIFaceTipWidget(1, 0);
        QCOMPARE(tip->opacity(), 1.0);
        QVERIFY(tip->ageLabel()->isHidden());
        QVERIFY(tip->ageTitleLabel()->isHidden());
        QVERIFY(!tip->fading());
        QCOMPARE(tip->objectName(), QStringLiteral("FaceTip"));
        QVERIFY(tip->windowFlags() & Qt::FramelessWindowHint);
        QCOMPARE(tip->size(), QPixmap(skinPath() + QStringLiteral("/image/Loading.png")).size());
        // The ticks are called by hand, so the test does not depend on a timer. In static mode
        // they have no effect.
        for (int i = 0; i < 100; ++i)
            tip->onFadeTick();
        QCOMPARE(tip->opacity(), 1.0);
        delete tip;
    }

    void theTipFadesAndComesBackWhenEntered()
    {
        auto* tip = new CAIFaceTipWidget(0, 0);
        QVERIFY(tip->fading());
        QCOMPARE(tip->opacity(), 0.7);
        QVERIFY(!tip->ageLabel()->isHidden());
        // The tip waits kQuietTicks ticks at 0.7 before the first step down, so the whole loop
        // leaves the opacity alone.
        for (int i = 0; i < CAIFaceTipWidget::kQuietTicks; ++i)
            tip->onFadeTick();
        QCOMPARE(tip->opacity(), 0.7);
        tip->onFadeTick();
        // One step is 0.005, so 0.7 becomes 0.695. The subtraction is not exact in floating point,
        // hence the fuzzy comparison.
        QVERIFY(qFuzzyCompare(tip->opacity(), 0.695));
        // Enter and leave are sent as events, so the result does not depend on where the real
        // pointer is.
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QCoreApplication::sendEvent(tip, &enter);
        QCOMPARE(tip->opacity(), 0.7);
        // Inside, it does not fade.
        for (int i = 0; i < 200; ++i)
            tip->onFadeTick();
        QCOMPARE(tip->opacity(), 0.7);
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(tip, &leave);
        // Leaving starts a new quiet period: 50 ticks without change, then 140 steps of 0.005 take
        // 0.7 down to about 0.
        for (int i = 0; i < 50 + 140; ++i)
            tip->onFadeTick();
        // The bound is a little over one step, which leaves room for the rounding error that 140
        // subtractions add up.
        QVERIFY(tip->opacity() < 0.006);
        for (int i = 0; i < 20; ++i)
            tip->onFadeTick();
        // The opacity stops at exactly 0, so further ticks do not push it below.
        QCOMPARE(tip->opacity(), 0.0);
        // A new face brings it back.
        tip->setFaceInfo(sAiFaceTipInfo{0, 1, 0, 0, 44, 0, 0, nullptr});
        QCOMPARE(tip->opacity(), 0.7);
        QCOMPARE(tip->ageLabel()->text(), QStringLiteral("44"));
        tip->show();
        QTest::mouseClick(tip->closeButton(), Qt::LeftButton);
        QVERIFY(tip->isHidden());
        // Closing the tip also ends the fading, not only the display.
        QVERIFY(!tip->fading());
        delete tip;
    }

    void theTipIsDraggedAndTakesAnotherGround()
    {
        CAIFaceTipWidget tip(1, 0);
        // This tip lives on the stack, so Qt must not delete it when it is closed.
        tip.setAttribute(Qt::WA_DeleteOnClose, false);
        tip.move(100, 100);
        tip.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tip));
        // Read after the window is exposed, since the window system may have placed it elsewhere
        // than at (100, 100).
        const QPoint start = tip.frameGeometry().topLeft();
        const QPointF at(5, 5);
        QMouseEvent press(QEvent::MouseButtonPress, at, tip.mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(&tip, &press);
        const QPointF to(45, 25);
        // A move event names no button of its own; the held left button is in the button state.
        // From (5, 5) to (45, 25) the pointer travels (40, 20), and the window has to follow by
        // the same amount.
        QMouseEvent move(QEvent::MouseMove, to, tip.mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(&tip, &move);
        QCOMPARE(tip.frameGeometry().topLeft(), start + QPoint(40, 20));

        QImage ground(160, 120, QImage::Format_ARGB32);
        ground.fill(Qt::darkGreen);
        const QString path = m_capture.path() + QStringLiteral("/ground.png");
        QVERIFY(ground.save(path));
        QAction action;
        // The path travels in the action's data, so the slot is reached by triggering the action
        // and not by a direct call.
        action.setData(path);
        connect(&action, &QAction::triggered, &tip, &CAIFaceTipWidget::changeSkin);
        action.trigger();
        // The window takes the size of its new background picture.
        QCOMPARE(tip.size(), QSize(160, 120));
    }

    void theTipKeepsItsPictureWhenTheAttributePictureIsMissing()
    {
        CAIFaceTipWidget tip(0, 0);
        tip.setAttribute(Qt::WA_DeleteOnClose, false);
        tip.setFaceInfo(sAiFaceTipInfo{1, 0, 0, 0, 27, 0, 0, nullptr});
        QVERIFY(!tip.faceLabel()->pixmap().isNull());
        QCOMPARE(tip.faceLabel()->pixmap().size(), QSize(50, 50));
        QCOMPARE(tip.ageLabel()->text(), QStringLiteral("27"));
        // The cache key identifies the pixmap's contents, so an equal key later means that the
        // label's picture was not replaced.
        const qint64 shown = tip.faceLabel()->pixmap().cacheKey();

        const QString missing = faceinfo::attributePicture(1, 1, 1, 1);
        // The file is only moved aside and is put back before the comparisons below, because a
        // failing check leaves the function at once and later tests would miss the picture.
        QVERIFY(QFile::rename(missing, missing + ".away"));
        tip.setFaceInfo(sAiFaceTipInfo{1, 1, 1, 1, 61, 0, 0, nullptr});
        QVERIFY(QFile::rename(missing + ".away", missing));
        QCOMPARE(tip.faceLabel()->pixmap().cacheKey(), shown);
        // The age stays at 27 instead of 61: without its picture the whole update is dropped, so
        // picture and text still belong to the same face.
        QCOMPARE(tip.ageLabel()->text(), QStringLiteral("27"));

        // A picture of its own is shown scaled to the label, whatever its shape.
        QImage own(120, 40, QImage::Format_RGB32);
        own.fill(Qt::red);
        tip.setFaceInfo(sAiFaceTipInfo{0, 0, 0, 0, 33, 0, 0, &own});
        // The 120 by 40 picture is stretched to the square label without keeping its proportions,
        // so the middle pixel is red and no border appears.
        QCOMPARE(tip.faceLabel()->pixmap().size(), QSize(50, 50));
        QCOMPARE(tip.faceLabel()->pixmap().toImage().pixelColor(25, 25), QColor(Qt::red));
        QCOMPARE(tip.ageLabel()->text(), QStringLiteral("33"));
    }
};

PAGE_TEST(TestFaceWidgets);
#include "test_face_widgets.moc"
