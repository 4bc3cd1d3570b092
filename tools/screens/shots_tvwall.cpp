// Pictures of the TV-wall page: a scheme of two decoders, one of them offline and grey; the same
// scheme in edit status with the handles of the selected decoder; the decoder preview with its
// channel texts after a camera was bound; and the scheme-name dialog.
#include "gui/app/GlobalLogic.h"
#include "gui/app/ModelManager.h"
#include "gui/app/UserFolder.h"
#include "gui/liveview/CVideoWnd.h"
#include "gui/tvwall/CDecCofingPanel.h"
#include "gui/tvwall/CDecoderDisplayBox.h"
#include "gui/tvwall/CXmlDecoderPreProgramManager.h"
#include "gui/tvwall/QTVWallScene.h"
#include "gui/tvwall/TvWallDialogs.h"
#include "platform/devsim/DevSim.h"
#include "tools/screens/ScreenBook.h"

#include <QComboBox>
#include <QFile>
#include <QGraphicsView>
#include <QLabel>
#include <QToolButton>
#include <cstring>

namespace {

// Finds the device by address or adds it in group 0. The result of addDevice is passed on
// unchanged, so a failure value reaches the caller too.
long deviceAt(const QString& address, const QString& name)
{
    CGlobalLogic* logic = CGlobalLogic::instance();
    Pelko_DeviceInfo device;
    std::memset(&device, 0, sizeof device);
    for (int found = logic->getFirstDevice(&device); found > 0; found = logic->getNextDevice(&device)) {
        if (QString::fromLatin1(device.Address) == address)
            return long(device.ID);
    }
    return logic->addDevice(0, 0, address, 34567, QString(), QStringLiteral("admin"), QString(), name, 0);
}

bool loggedIn(long id)
{
    // Both conditions count: the device must be known, and its login handle must be above 0. A
    // device that was added but has not connected yet gives false, which is what the wait in the
    // screen function polls for.
    Pelko_DeviceInfo info;
    initDeviceInfo(&info);
    return CGlobalLogic::instance()->getDeviceInfo(id, &info) == 1 && info.LoginHandle > 0;
}

} // namespace

PELKO_SCREENS(tvwall)
{
    const QString sheet = ScreenBook::useProgramSkin();
    setenv("PELKO_WORLD", PELKO_DEMO_WORLD, 1);
    // Releasing before asking for the instance gives this screen a new model manager, without
    // models left by a screen that ran earlier in the same process.
    CModelManager::releaseInstance();
    CModelManager::instance();
    CGlobalLogic* logic = CGlobalLogic::instance();
    if (logic->userLogin(QStringLiteral("admin"), QStringLiteral("plume"), 0, nullptr) != 1) {
        book.addImage("tvwall-login-failed", "The administrator's login failed", QImage());
        CModelManager::releaseInstance();
        CGlobalLogic::releaseInstance();
        return;
    }
    logic->loadDevices();
    ScreenBook::settle();
    const long mixed = deviceAt(QStringLiteral("127.0.0.31"), QStringLiteral("Wall Decoder 2+3"));
    const long digital = deviceAt(QStringLiteral("127.0.0.32"), QStringLiteral("Wall Decoder 9"));
    const long gate = deviceAt(QStringLiteral("127.0.0.12"), QStringLiteral("Gate"));
    // All three logins are awaited: the two decoders are drawn as connected or grey, and Gate is
    // bound to a decoder channel later. The limit of 10000 keeps a device that never connects from
    // hanging the run.
    ScreenBook::settleUntil([&] { return loggedIn(mixed) && loggedIn(digital) && loggedIn(gate); }, 10000);

    // A saved scheme with both decoders, shown when the page opens.
    const QString file = loggedInUserFolder() + QStringLiteral("/DecoderXml.xml");
    {
        // The inner block closes the file, and so flushes it, before the page below opens and
        // reads the scheme.
        QFile out(file);
        // The device ids were given out at run time, so they are filled in through %1 and %2.
        // Counting both edges, each decoder is 640 by 360: 60 to 699 and 760 to 1399 across, 60 to
        // 419 down, with a gap of 60 between them.
        if (out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            out.write(
                QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" ?><PPRPROGRAM>"
                               "<PROGRAM id=\"1\" name=\"Control room\" used=\"1\">"
                               "<WND devID=\"%1\" name=\"Wall Decoder 2+3\" left=\"60\" top=\"60\" "
                               "right=\"699\" bottom=\"419\" />"
                               "<WND devID=\"%2\" name=\"Wall Decoder 9\" left=\"760\" top=\"60\" "
                               "right=\"1399\" bottom=\"419\" /></PROGRAM>"
                               "<PROGRAM id=\"2\" name=\"Night shift\" used=\"0\" /><GLOBAL index=\"3\" />"
                               "</PPRPROGRAM>")
                    .arg(mixed)
                    .arg(digital)
                    .toUtf8());
    }
    {
        CDecCofingPanel page;
        page.setStyleSheet(sheet);
        page.resize(1100, 700);
        page.show();
        ScreenBook::settle();
        // Comes after show and settle because fitInView scales to the viewport's current size,
        // which is final only once the layout has run. The 1500 by 500 area holds both decoders,
        // whose far corner is at 1399, 419.
        page.view()->fitInView(QRectF(0, 0, 1500, 500), Qt::KeepAspectRatio);
        // The 2+3 decoder goes offline: its item turns grey.
        devsim::World::instance().setOnline(31, false);
        // Waits for the item's colour rather than the device's state, since the picture needs the
        // change to have reached the scene. A missing item counts as not yet grey.
        ScreenBook::settleUntil(
            [&] {
                CDecoderItem* item = page.scene()->decoderItem(mixed);
                return item && item->color() == kDecoderDisconnected;
            },
            10000);
        book.addWidget("tvwall-page", "TV-wall page: scheme Control room, Wall Decoder 2+3 offline (grey)",
                       &page);

        // Edit status comes before the selection, so that the selected decoder is drawn with its
        // handles.
        page.modifyButton()->click();
        if (CDecoderItem* item = page.scene()->decoderItem(digital))
            item->setSelected(true);
        ScreenBook::settle();
        book.addWidget("tvwall-edit", "TV-wall page in edit status: Wall Decoder 9 selected with its handles",
                       &page);
        page.onSavePreProgram();
        devsim::World::instance().setOnline(31, true);

        // The preview of the nine-channel decoder with the gate camera bound to its first channel.
        page.onShowDecoderDisplay(digital);
        if (CDecoderDisplayBox* box = page.displayBox()) {
            box->setStyleSheet(sheet + QStringLiteral("CDecoderDisplayBox{border:1px solid black;}"));
            // The order produces two different states in one picture. Channel 1 is bound and then
            // showDecoder loads the decoder again, so its text comes from the decoder; channel 2
            // is bound after that and shows the text of a fresh bind.
            box->bindChannel(box->videoWnd()->wndAt(0), gate, 0);
            box->showDecoder(digital);
            box->bindChannel(box->videoWnd()->wndAt(1), gate, 0);
            ScreenBook::settle();
            book.addWidget(
                "tvwall-preview",
                "Decoder preview of Wall Decoder 9: channel 1 read back from the decoder, channel 2 "
                "just bound to Gate",
                box);
            box->hide();
        }
    }
    {
        CInputDialog dialog;
        dialog.setStyleSheet(sheet);
        dialog.setWindowTitle(QStringLiteral("New Scheme"));
        dialog.promptLabel()->setText(QStringLiteral("Scheme Name:"));
        dialog.lineEdit()->setText(QStringLiteral("New Scheme 1"));
        dialog.show();
        book.addWindow("tvwall-name-dialog",
                       "Scheme-name dialog proposing New Scheme 1, wide enough for its title in a window "
                       "manager's caption",
                       &dialog);
    }
    // Removes the scheme file so that a later login of this user does not open with it.
    QFile::remove(file);
    CModelManager::releaseInstance();
    CGlobalLogic::releaseInstance();
}
