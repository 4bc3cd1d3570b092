// Pictures of the widget kit.
#include "gui/widgets/CButtonPanel.h"
#include "gui/widgets/CDrawerBox.h"
#include "gui/widgets/CFancyDialog.h"
#include "gui/widgets/CFancyTabBar.h"
#include "gui/widgets/CFramelessWidget.h"
#include "gui/widgets/CListWidget.h"
#include "gui/widgets/CLoadingTableView.h"
#include "gui/widgets/CLoadingWidget.h"
#include "gui/widgets/CMessageBox.h"
#include "gui/widgets/CMyCloudWidget.h"
#include "gui/widgets/CTitleBar.h"
#include "gui/widgets/FancyActionBar.h"
#include "gui/widgets/FancyMessageBox.h"
#include "gui/widgets/KitEnvironment.h"
#include "tools/screens/ScreenBook.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QFormLayout>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

// A plain page with some content, so that overlays and backdrops have something to cover.
QWidget* samplePage(QWidget* parent = nullptr)
{
    // Without a parent the page belongs to the caller, who must put it in a layout or under a
    // widget that deletes it. The fields need no parent here: the form layout hands them to the
    // page.
    auto* page = new QWidget(parent);
    auto* form = new QFormLayout(page);
    form->addRow("Device name", new QLineEdit("Gate camera"));
    form->addRow("Address", new QLineEdit("127.0.0.1"));
    form->addRow("Port", new QLineEdit("34567"));
    auto* notes = new QTextEdit;
    notes->setPlainText("Channel 1: main stream 1920x1080\nChannel 2: sub stream 704x576");
    form->addRow("Notes", notes);
    form->addRow(new QPushButton("Apply"));
    return page;
}

// The toast is a translucent window of its own; it is shown on a neutral square of screen.
QImage onBackground(const QImage& window, const QColor& background, int margin)
{
    // The margin is added on both sides: a window of 200 by 40 with a margin of 20 gives a picture
    // of 240 by 80. Filling first lets translucent pixels of the window blend with the background.
    QImage image(window.size() + QSize(2 * margin, 2 * margin), QImage::Format_ARGB32);
    image.fill(background);
    QPainter p(&image);
    p.drawImage(margin, margin, window);
    return image;
}

void toastShots(ScreenBook& book)
{
    // The toast is one shared object whose look depends on its running fade. The pictures hold the
    // animation and set its time by hand, so they come out the same however fast the machine is.
    FancyMessageBox* toast = FancyMessageBox::instance();
    for (const auto& [name, text, caption] :
         {std::tuple<QString, QString, QString>{"toast", "Save Config Success!",
                                                "Toast after a saved configuration, fully faded in"},
          {"toast-long", "Device:127.0.0.1 Upgrade Success",
           "Toast with a longer text: as wide as its text plus 20"}}) {
        showMessage(text);
        // Must follow showMessage: an animation can be paused only while it is running. Once it is
        // held, setting the time to 1500 puts the toast at full opacity, and it stays there while
        // events are processed.
        toast->fadeAnimation()->pause();
        toast->fadeAnimation()->setCurrentTime(1500);
        ScreenBook::settle();
        book.addImage(name, caption, onBackground(toast->grab().toImage(), QColor(235, 235, 235), 20));
    }
    // The animation is still paused from the last pass of the loop, so this shows the toast with
    // the longer text, now at the point where its opacity is 0.5.
    toast->fadeAnimation()->setCurrentTime(600);
    book.addImage("toast-fading-in", "Toast half way through its fade-in (opacity 0.5)", [&] {
        // grab() paints without the opacity effect; apply it as the screen would.
        QImage faded(toast->size() + QSize(40, 40), QImage::Format_ARGB32);
        faded.fill(QColor(235, 235, 235));
        QPainter p(&faded);
        // Set after the fill, so only the toast is faded and the background stays solid. At 0.5 a
        // black toast pixel over the grey of 235 comes out at about 118.
        p.setOpacity(toast->opacity());
        p.drawImage(20, 20, toast->grab().toImage());
        return faded;
    }());
    // Leaves the shared toast stopped and hidden, so it does not linger over the pictures that
    // follow.
    toast->fadeAnimation()->stop();
    toast->hide();
}

// The box as the screen shows it with a compositor: the parent, the black backdrop at half
// opacity, the box frame on top.
void messageBoxShot(ScreenBook& book, const QString& name, const QString& caption, bool centre,
                    const std::function<int(QWidget*)>& ask)
{
    // Shows a parent, installs a hook and then calls the caller's ask, which opens the box and
    // waits. The hook runs during that wait, so it may use the parent and the arguments by
    // reference: they live until ask returns.
    QWidget parent;
    parent.setWindowTitle("Parent");
    parent.setGeometry(60, 60, 640, 420);
    auto* layout = new QVBoxLayout(&parent);
    layout->addWidget(samplePage());
    parent.show();
    ScreenBook::settle();

    CMessageBox::setAnswerHook([&](CMessageBox* box) {
        // Cleared at once, so the hook answers this one box and is not left behind with references
        // to locals of this function.
        CMessageBox::setAnswerHook(nullptr);
        ScreenBook::settle();
        // Grabbing the parent draws only the parent and its children. The box and its frame have
        // positions of their own on the screen, so backdrop and frame are painted on top by hand.
        QImage image = parent.grab().toImage();
        QPainter p(&image);
        // The box and its frame report screen positions; subtracting the parent's corner turns
        // them into picture positions. With the parent at 60, 60, a frame at 200, 180 is drawn at
        // 140, 120.
        const QPoint origin = parent.geometry().topLeft();
        p.setOpacity(box->windowOpacity());
        p.fillRect(QRect(box->geometry().topLeft() - origin, box->size()), Qt::black);
        // Back to full opacity before the frame is drawn, or it would be dimmed like the backdrop.
        p.setOpacity(1.0);
        // The format needs an alpha channel, otherwise the corners cleared below could not become
        // transparent.
        QImage frame = box->boxFrame()->grab().toImage().convertToFormat(QImage::Format_ARGB32);
        // The frame's rounded mask, as the window system clips it.
        const QRegion mask = box->boxFrame()->mask();
        // An empty region means that no mask is set. Without this test every pixel would count as
        // outside it and the whole frame would vanish.
        if (!mask.isEmpty()) {
            for (int y = 0; y < frame.height(); ++y)
                for (int x = 0; x < frame.width(); ++x)
                    if (!mask.contains(QPoint(x, y)))
                        frame.setPixelColor(x, y, Qt::transparent);
        }
        p.drawImage(box->boxFrame()->geometry().topLeft() - origin, frame);
        // Painting ends before the picture is handed to the book.
        p.end();
        book.addImage(name, caption, image);
        // The last text button is "No" in a box with two and "OK" in a box with one, so one line
        // closes each kind. Without the click the call to ask would keep waiting.
        box->textButtons().last()->click();
    });
    ask(&parent);
    Q_UNUSED(centre);
}

void messageBoxShots(ScreenBook& book)
{
    messageBoxShot(book, "question-box", "Question box \"Prompt\" with Yes and No over its dimmed parent",
                   false, [](QWidget* parent) {
                       // The callback makes the actual call, so each picture can choose its own
                       // kind of box, texts and flags while the steps around it stay shared.
                       return CMessageBox::question(parent, "Prompt", "Are you sure to delete this User?",
                                                    "Yes", "No");
                   });
    messageBoxShot(book, "question-box-ok", "Question box with an empty first text: one \"OK\" button", false,
                   [](QWidget* parent) {
                       return CMessageBox::warning(parent, "Prompt", "Please select a device first.", "");
                   });
    messageBoxShot(
        book, "question-box-rich", "Warning box with rich text, which wraps; the device name is escaped",
        false, [](QWidget* parent) {
            // The template's own tags stay markup while the inserted name is escaped, so "<cam>"
            // appears as typed instead of being taken for a tag.
            const QString text = CMessageBox::richText(
                "Save Config of <b>%1</b> failed. The device did not answer in time; check its network "
                "connection and its user rights, then try again. Whether to restart immediately?",
                {"Gate <cam> & door"});
            return CMessageBox::warning(parent, "Prompt", text, "Yes", "No");
        });
    messageBoxShot(book, "question-box-centred",
                   "Question box with the centring flag: the backdrop is only the box", true,
                   [](QWidget* parent) {
                       // The final true is the centring flag. The backdrop is painted from the
                       // box's own geometry, so it shrinks to the box in this picture without
                       // further code.
                       return CMessageBox::question(parent, "Prompt", "Sure to cancel download?", "Yes", "No",
                                                    "", 0, -1, true);
                   });
}

// Returns a dialog without a parent, so the caller owns it; the caption bar and the page are its
// children and go with it.
QWidget* framelessDialog(const QString& title)
{
    auto* dialog = new QWidget(nullptr, Qt::Dialog | Qt::FramelessWindowHint);
    dialog->setObjectName("ScreensDialog");
    // The selector names the object, so the border applies to the dialog alone and not to the
    // widgets inside it.
    dialog->setStyleSheet("#ScreensDialog{border:1px solid black;}");
    dialog->setGeometry(100, 100, 361, 300);
    auto* titleBar = new CDialogTitle(dialog);
    titleBar->setObjectName("m_titlebar");
    // Starts at 1, 1 and is 359 wide in a dialog of 361, which leaves one pixel on the left, top
    // and right for the border. The body below ends at 351, 290 and so keeps 10 pixels free on the
    // right and at the bottom.
    titleBar->setGeometry(1, 1, 359, 20);
    titleBar->setSkinPath(kit::skinPath());
    titleBar->setTitleColor(Qt::black);
    titleBar->setTitle(title);
    auto* body = samplePage(dialog);
    body->setGeometry(10, 30, 341, 260);
    return dialog;
}

void titleBarShots(ScreenBook& book)
{
    std::unique_ptr<QWidget> dialog(framelessDialog("Channel Config"));
    book.addWidget("dialog-title", "Frameless dialog with its caption bar (maximise and close; no minimise)",
                   dialog.get());
    auto* title = dialog->findChild<CDialogTitle*>();
    // The slot is a toggle: this call maximises the dialog and the second one restores it. The
    // events between them must be processed before the grab, so that the bar has its new width and
    // picture.
    title->onMaxNormal();
    ScreenBook::settle();
    book.addImage("dialog-title-maximised", "Caption bar of a maximised dialog: the restore picture",
                  title->grab().toImage());
    title->onMaxNormal();

    // Set before the second dialog is built, so its caption bar is created with the setting
    // already on.
    kit::setHasFrameProvider([] { return true; });
    std::unique_ptr<QWidget> framed(framelessDialog("With the system frame"));
    book.addWidget("dialog-title-hasframe", "Caption bar with GUI/hasframe on: title only, no buttons",
                   framed.get());
    // The provider belongs to the whole kit, not to one dialog. Left in place, it would take the
    // buttons from caption bars created later.
    kit::setHasFrameProvider(nullptr);
}

void framelessBoxShots(ScreenBook& book)
{
    QWidget picture;
    picture.setGeometry(100, 100, 420, 320);
    picture.setAutoFillBackground(true);
    QPalette pal = picture.palette();
    pal.setColor(QPalette::Window, QColor(60, 90, 120));
    picture.setPalette(pal);
    // Both boxes are children of the picture and are deleted with it.
    auto* plain = new CFramelessWidget(10, 10, 409, 309, &picture, false);
    auto* withClose = new CFramelessWidget(10, 10, 409, 309, &picture, true);
    for (CFramelessWidget* box : {plain, withClose}) {
        // A child widget does not fill its background by default; without this the white set below
        // would not show and the blue area would shine through.
        box->setAutoFillBackground(true);
        QPalette white = box->palette();
        white.setColor(QPalette::Window, Qt::white);
        box->setPalette(white);
    }
    // Both boxes were created with the same four numbers, so the second gets its own place. It
    // runs from 200, 120 to 360, 230, well inside the area of 420 by 320.
    withClose->setGeometry(200, 120, 160, 110);
    book.addWidget("frameless-boxes",
                   "Movable region boxes in their area: one plain, one with its close button", &picture);
}

void drawerShots(ScreenBook& book)
{
    CDrawerBox drawer;
    drawer.setFrameShape(QFrame::StyledPanel);
    drawer.setFrameShadow(QFrame::Raised);
    drawer.resize(175, 320);
    auto* decoder = new QLabel("Decoder list");
    decoder->setAlignment(Qt::AlignCenter);
    auto* cameras = new QLabel("Camera tree");
    cameras->setAlignment(Qt::AlignCenter);
    drawer.addItem("Decoder", decoder);
    drawer.addItem("Cameras", cameras);
    drawer.show();
    book.addWidget("drawer-closed", "Drawer of two before any header is pressed", &drawer);
    // Items count from 0 in the order they were added, so 1 opens "Cameras". The closed picture
    // has to come first, as nothing here closes a page again.
    drawer.setCurrentItem(1);
    book.addWidget("drawer-second-open", "Drawer with its second header pressed: its page open below it",
                   &drawer);
}

void loadingShots(ScreenBook& book)
{
    // One page passes through all the states, so the order of the pictures is fixed: the first
    // needs a page whose enabled state has never changed, and the plain one needs a disable before
    // the enable.
    CLoadingWidget page;
    page.resize(520, 360);
    auto* layout = new QVBoxLayout(&page);
    layout->addWidget(samplePage());
    page.show();
    book.addWidget("loading-first-show",
                   "Loading page just shown, before its first enable change: the overlay is still up", &page);
    page.setEnabled(false);
    book.addWidget("loading-overlay",
                   "Configuration page waiting for the device: disabled, loading picture running", &page);
    page.setEnabled(true);
    book.addWidget("loading-plain", "Configuration page after the device answered: enabled, no overlay",
                   &page);
    // The fourth argument is the progress and the fifth the state, here 40 in state 3. The next
    // call passes progress 0 in state 5, which is shown as 1.
    page.updateUpgradeProgress(1, 0, 0, 40, 3, 0);
    book.addWidget("loading-downloading", "Firmware upgrade, state 3: \"Downloading\" at 40 of 0..100",
                   &page);
    page.updateUpgradeProgress(1, 0, 0, 0, 5, 0);
    book.addWidget("loading-upgrading",
                   "Firmware upgrade, state 5 at progress 0: \"Upgrading\" at its minimum 1", &page);
    // Reports progress 100 in state 1 after the last upgrade picture. The shared toast is hidden
    // right after it, so that no message stays on the screen for the next pictures.
    page.updateUpgradeProgress(1, 0, 0, 100, 1, 0);
    FancyMessageBox::instance()->hide();

    // Declared before the table, so it is destroyed after the view that reads it. The model takes
    // ownership of the items, and the ports run from 34567 to 34570.
    QStandardItemModel model(4, 3);
    model.setHorizontalHeaderLabels({"Name", "Address", "Port"});
    for (int r = 0; r < 4; ++r) {
        model.setItem(r, 0, new QStandardItem(QString("Camera %1").arg(r + 1)));
        model.setItem(r, 1, new QStandardItem("127.0.0.1"));
        model.setItem(r, 2, new QStandardItem(QString::number(34567 + r)));
    }
    CLoadingTableView table;
    table.setModel(&model);
    table.horizontalHeader()->setStretchLastSection(true);
    table.resize(420, 260);
    table.setEnabled(false);
    book.addWidget("loading-table", "Device table waiting for its list: disabled, with the loading picture",
                   &table);
}

void unshownShots(ScreenBook& book)
{
    CButtonPanel panel;
    panel.setTitle("General Functions");
    // A plain coloured square serves as the icon, so the picture does not depend on any picture
    // files.
    QPixmap iconPicture(60, 60);
    iconPicture.fill(QColor(120, 170, 240));
    // Only the first entry spells out its pair type; the bare braces after it take the same one.
    // The number is the id passed to addButton.
    for (const auto& [id, text] : {std::pair{7, "Playback"}, {8, "Record Settings"}, {6, "Device Manager"}})
        panel.addButton(text, text, QIcon(iconPicture), id, 100, 100, "");
    panel.resize(560, 200);
    book.addWidget("button-panel", "Picture-button group: \"Record Settings\" breaks before its space",
                   &panel);

    CListWidget list;
    for (const char* name : {"Front door", "Parking", "Lobby"})
        list.addRow(name, 0);
    list.setCurrentRow(1);
    list.resize(220, 90);
    book.addWidget("list-widget", "Closable list, second row current", &list);

    QWidget anchor;
    anchor.resize(300, 240);
    anchor.setAutoFillBackground(true);
    // Declared after the anchor, so the strip is destroyed before the widget it sits on. The
    // anchor is set before the anchor is shown, so the first picture already has the strip in
    // place.
    CFancyTabBar bar;
    bar.setAnchor(&anchor);
    anchor.show();
    book.addWidget("side-strip-collapsed", "Side strip collapsed at the right edge (12 px)", &anchor);
    // The point 5, 100 lies inside the collapsed strip, which is 12 pixels wide. The event carries
    // the matching screen position and no pressed button, as a real hover would.
    QMouseEvent move(QEvent::MouseMove, QPointF(5, 100), bar.mapToGlobal(QPointF(5, 100)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    // sendEvent delivers at once and does not take the event over, so it can live on the stack and
    // the strip has reacted before the next picture.
    QApplication::sendEvent(&bar, &move);
    book.addWidget("side-strip-expanded", "Side strip under the mouse: expanded to 80 px", &anchor);

    CFancyDialog dialog;
    dialog.contentWindow()->setWindowTitle("Fancy dialog");
    dialog.setGeometry(100, 100, 400, 300);
    dialog.show();
    ScreenBook::settle();
    // The content is a window of its own, so it is grabbed directly instead of through the dialog.
    book.addImage("fancy-dialog-window", "Floating content window of the unshown dimming dialog",
                  dialog.contentWindow()->grab().toImage());

    FancyActionBar actions;
    QPixmap run(32, 32);
    run.fill(QColor(130, 210, 130));
    QAction build(QIcon(run), "Build");
    // The titled action is marked with dynamic properties, which also carry its heading and
    // subtitle. The second action has none of them and so is drawn plain.
    build.setProperty("titledAction", true);
    build.setProperty("heading", "Project");
    build.setProperty("subtitle", "Debug");
    QAction start(QIcon(run), "Run");
    actions.addAction(&build);
    actions.addAction(&start);
    actions.setAutoFillBackground(true);
    QPalette dark = actions.palette();
    dark.setColor(QPalette::Window, QColor(60, 60, 60));
    actions.setPalette(dark);
    book.addWidget("action-bar", "Unshown action bar: a titled and a plain action", &actions);

    CMyCloudWidget cloud;
    book.addWidget("cloud-page", "Cloud account form; the password shows as dots", &cloud);
    // The field is found by its object name, so a rename in the form must be followed here. The
    // text goes in between the two pictures, so the first shows the form as it opens.
    cloud.findChild<QLineEdit*>("lineEditPassword")->setText("secret");
    book.addWidget("cloud-page-password", "Cloud account form with a password typed", &cloud);
}

} // namespace

PELKO_SCREENS(widgets)
{
    // The groups share the toast, the message box hook and the frame provider. Each puts back what
    // it changed before it returns, which is what lets them run one after another in one process.
    toastShots(book);
    messageBoxShots(book);
    titleBarShots(book);
    framelessBoxShots(book);
    drawerShots(book);
    loadingShots(book);
    unshownShots(book);
}
