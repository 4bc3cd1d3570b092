// Pictures of the alarm widgets that no page makes: the face lists fed with a drawn frame of three
// faces, the face pop-up, the arming panel of the demo recorder with the link panel open on two
// rows, and the three pages of the new alarm plan dialog.
#include "gui/alarms/CAIFaceTipWidget.h"
#include "gui/alarms/CAiFaceInfoWidgets.h"
#include "gui/alarms/CAlarmConfigNewPlanWidget.h"
#include "gui/alarms/CAlarmConfigPanel.h"
#include "gui/alarms/CAlarmDefinedPanel.h"
#include "gui/alarms/CAlarmLinkPanel.h"
#include "gui/app/AppDirectory.h"
#include "gui/app/GlobalLogic.h"
#include "gui/app/ModelManager.h"
#include "tools/screens/ScreenBook.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPainter>
#include <QTabWidget>
#include <QTemporaryDir>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// One entry serves twice: drawFrame() paints it, and faceShots() copies the same rectangle, age
// and gender into the record handed to the lists, so the records match the picture.
struct DrawnFace
{
    QRect rect;
    QColor skin;
    int age;
    int gender;
};

// A frame of three people as the analysis would receive it, packed BGR.
std::vector<unsigned char> drawFrame(const std::vector<DrawnFace>& faces, int width, int height)
{
    // RGB888 stores red first and pads each scan line to a multiple of four bytes, so the pixels
    // are copied out line by line below rather than in one block.
    QImage image(width, height, QImage::Format_RGB888);
    QPainter painter(&image);
    QLinearGradient wall(0, 0, 0, height);
    wall.setColorAt(0, QColor(190, 200, 210));
    wall.setColorAt(1, QColor(120, 125, 135));
    painter.fillRect(image.rect(), wall);
    painter.setRenderHint(QPainter::Antialiasing);
    for (const DrawnFace& face : faces) {
        const QRect& r = face.rect;
        painter.setBrush(QColor(60, 70, 90));
        painter.setPen(Qt::NoPen);
        // The shoulders are painted before the head so that the head covers their upper edge. They
        // reach 20 pixels past the face on both sides and end 5 pixels above the frame's lower
        // edge: for a face whose bottom is 249 in a frame 480 high, they run from 244 for 231
        // pixels, to 475.
        painter.drawRoundedRect(QRect(r.left() - 20, r.bottom() - 5, r.width() + 40, height - r.bottom()), 30,
                                30);
        painter.setBrush(face.skin);
        painter.drawEllipse(r.adjusted(8, 4, -8, -4));
        painter.setBrush(QColor(60, 45, 35));
        // Qt counts these angles in sixteenths of a degree, so 180 * 16 is a half turn: the chord
        // fills the upper half of its ellipse, as hair.
        painter.drawChord(r.adjusted(6, 0, -6, -r.height() / 2), 0, 180 * 16);
        painter.setBrush(QColor(30, 30, 30));
        painter.drawEllipse(QPoint(r.center().x() - r.width() / 6, r.center().y()), 4, 4);
        painter.drawEllipse(QPoint(r.center().x() + r.width() / 6, r.center().y()), 4, 4);
    }
    // Painting must be finished before the pixels are read below.
    painter.end();
    // Casting the width first keeps the whole product in size_t, so a large frame does not
    // overflow int. A 640 by 480 frame takes 921600 bytes, with no padding between lines.
    std::vector<unsigned char> bgr(size_t(width) * height * 3);
    for (int y = 0; y < height; ++y) {
        const uchar* from = image.constScanLine(y);
        for (int x = 0; x < width; ++x) {
            unsigned char* to = &bgr[(size_t(y) * width + x) * 3];
            // Red and blue change places: byte 2 of the source pixel goes first and byte 0 last,
            // while green stays in the middle.
            to[0] = from[x * 3 + 2];
            to[1] = from[x * 3 + 1];
            to[2] = from[x * 3];
        }
    }
    return bgr;
}

// The attribute pictures sit beside the program in face/; the screens run in an application
// folder of their own.
void copyFacePictures()
{
    const QDir built(QDir::cleanPath(QStringLiteral(PELKO_SKIN_DIR) + QStringLiteral("/../face")));
    const QString target = appDirectory() + QStringLiteral("/face");
    // mkpath() also succeeds when the folder is already there, and QFile::copy() does not
    // overwrite, so a second call leaves pictures copied earlier as they are.
    QDir().mkpath(target);
    for (const QString& name : built.entryList({QStringLiteral("*.png")}, QDir::Files))
        QFile::copy(built.filePath(name), target + QLatin1Char('/') + name);
}

void faceShots(ScreenBook& book, const QString& sheet)
{
    copyFacePictures();
    CGlobalLogic* logic = CGlobalLogic::instance();
    // The capture path belongs to the shared CGlobalLogic instance, so the old value is kept and
    // put back at the end, while the temporary folder still exists.
    const QString capture = logic->getCapturePath();
    QTemporaryDir folder;
    logic->setCapturePath(folder.path());

    const std::vector<DrawnFace> drawn = {{QRect(80, 120, 103, 130), QColor(236, 200, 170), 20, 1},
                                          {QRect(270, 140, 96, 120), QColor(210, 170, 140), 0, 0},
                                          {QRect(450, 110, 110, 140), QColor(245, 215, 190), 35, 0}};
    const std::vector<unsigned char> frame = drawFrame(drawn, 640, 480);
    // The array has kMaxFaces zeroed entries, of which the drawn faces fill the first three. The
    // count passed along with it is 3.
    std::vector<Pelko_AIFaceInfo_CV_Face> records(faceinfo::kMaxFaces, Pelko_AIFaceInfo_CV_Face{});
    for (size_t i = 0; i < drawn.size(); ++i) {
        const QRect& r = drawn[i].rect;
        records[i].left = r.left();
        records[i].top = r.top();
        // The right and bottom edges lie one past the last pixel, unlike QRect::right(): a face at
        // 80 with width 103 gives 183, where QRect::right() would be 182.
        records[i].right = r.left() + r.width();
        records[i].bottom = r.top() + r.height();
        records[i].age = drawn[i].age;
        records[i].gender = drawn[i].gender;
    }
    records[2].attributeA = 1; // glasses

    {
        QWidget lists;
        lists.setStyleSheet(sheet);
        auto* row = new QHBoxLayout(&lists);
        auto* left = new CAiFaceLeftInfoWidget(&lists);
        auto* right = new CAiFaceRightInfoWidget(&lists);
        left->setFixedSize(330, 440);
        right->setFixedSize(140, 440);
        row->addWidget(left);
        row->addWidget(right);
        lists.show();
        ScreenBook::settle();
        // The widgets are shown and settled before the data arrives. Nothing here feeds the left
        // list directly; this call on the right one is the block's single source of faces.
        right->setAiFaceData(3, records.data(), frame.data(), 640, 480, 1);
        // Two entries, not three, are the sign that the right list is ready, although three faces
        // were passed in.
        ScreenBook::settleUntil([&] { return right->list()->count() == 2; }, 5000);
        book.addWidget("alarms-face-lists",
                       "Face lists (made by no page): left, three attribute pictures with ages 20, 0 and 35; "
                       "right, the two faces cut from the frame, newest on top",
                       &lists);
    }
    {
        auto* tip = new CAIFaceTipWidget(0, 0);
        tip->setStyleSheet(sheet);
        tip->setFaceInfo(sAiFaceTipInfo{1, 1, 0, 0, 35, 0, 0, nullptr});
        // Shown at full strength for the picture; the fade starts at 0.7.
        tip->setWindowOpacity(1.0);
        book.addWidget("alarms-face-tip", "Face pop-up (made by no page): a face with glasses, age 35", tip);
        // The pop-up was made with new and belongs to this block, which closes it first and then
        // deletes it.
        tip->onBtnClose();
        delete tip;
    }
    logic->setCapturePath(capture);
}

} // namespace

PELKO_SCREENS(alarmwidgets)
{
    const QString sheet = ScreenBook::useProgramSkin();
    // The world is chosen before faceShots() makes the first call to CGlobalLogic::instance() in
    // this set. The face pictures need no login, so they are taken ahead of it.
    setenv("PELKO_WORLD", PELKO_DEMO_WORLD, 1);
    faceShots(book, sheet);

    CModelManager::releaseInstance();
    CModelManager::instance();
    CGlobalLogic* logic = CGlobalLogic::instance();
    // A result other than 1 is a failed login. The remaining pictures need the recorder, so an
    // empty image is entered in their place and both shared instances are released before leaving.
    if (logic->userLogin(QStringLiteral("admin"), QStringLiteral("plume"), 0, nullptr) != 1) {
        book.addImage("alarms-widgets-login-failed", "The administrator's login failed", QImage());
        CModelManager::releaseInstance();
        CGlobalLogic::releaseInstance();
        return;
    }
    const long recorder = ScreenBook::demoRecorder(QStringLiteral("Arming"));
    // The recorder's channel counts are known once it is logged in.
    ScreenBook::settleUntil(
        [&] {
            // The record is cleared on every poll, so values from an earlier try cannot satisfy
            // the test. Both a login handle and an analog channel count above zero are required.
            Pelko_DeviceInfo d;
            std::memset(&d, 0, sizeof d);
            return logic->getDeviceInfo(recorder, &d) == 1 && d.LoginHandle > 0 && d.AnalogChan > 0;
        },
        5000);
    {
        CAlarmConfigPanel panel;
        panel.setStyleSheet(sheet);
        panel.resize(1100, 620);
        panel.setDevice(recorder);
        CAlarmDefinedPanel* defined = panel.definedPanel();
        // value() gives a null pointer when the panel has no item under this key; the selection is
        // then skipped and the picture is still taken.
        if (CAlarmChnlDefinedUint* item = defined->items().value(QStringLiteral("0-0")))
            defined->drawer()->setCurrentItem(item);
        defined->linkPanel()->addPolicyRow(recorder, 0, 0, 0, 0, 20);
        defined->linkPanel()->addPolicyRow(recorder, 1, 0, 1, 3, 30);
        book.addWidget("alarms-arming-panel",
                       "Alarm arming panel (made by no page): the demo recorder's channel items (the library "
                       "answers no arm settings), the link panel open below channel 1 with two rows",
                       &panel);
    }
    {
        CAlarmConfigNewPlanWidget dialog;
        dialog.setStyleSheet(sheet);
        dialog.setWindowTitle(QStringLiteral("New Plan"));
        CNewPlanSource* source = dialog.sourcePage();
        source->alarmTypeBox()->setCurrentIndex(1);
        // The slot is called directly with channels counted from 0, so these two calls stand for
        // channels 1 and 2.
        source->onchangedChannelCheck(recorder, 0);
        source->onchangedChannelCheck(recorder, 1);
        // Names and captions are matched to the tabs by index. A further page needs an entry in
        // both arrays and a higher loop bound.
        const char* const names[] = {"alarms-new-plan-source", "alarms-new-plan-linkage",
                                     "alarms-new-plan-time"};
        const char* const captions[] = {
            "New alarm plan dialog (made by no page), Source: Camera Masking on two channels of the recorder",
            "New alarm plan dialog, Linkage: the channel tab, its table empty",
            "New alarm plan dialog, Time: the empty last page, Next reads Save"};
        for (int page = 0; page < 3; ++page) {
            dialog.tabs()->setCurrentIndex(page);
            book.addWidget(names[page], captions[page], &dialog);
        }
        dialog.close();
    }
    // The panel and the dialog lived in blocks of their own, so they are already destroyed when
    // the shared instances go.
    CModelManager::releaseInstance();
    CGlobalLogic::releaseInstance();
}
