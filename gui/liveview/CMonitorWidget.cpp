#include "gui/liveview/CMonitorWidget.h"

#include "gui/liveview/CColorControlWidget.h"

#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QListView>
#include <QPointer>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QToolButton>
#include <algorithm>

namespace {

// The box draws its own frame (none): with the native frame the style sheet hands the base style a
// freshly changed palette at every paint, and the base style keeps a new cached picture for each
// one, so every reconnect's repaint of the strips added to the pixmap cache.
const char* const kSelectorSheet = "QComboBox{background-color:transparent;color:rgb(0,255,0);border:none;}";

QIcon stripIcon(const char* normal, const char* second, QIcon::Mode mode, QIcon::State state)
{
    QIcon icon(QString::fromLatin1(normal));
    if (second)
        icon.addFile(QString::fromLatin1(second), QSize(20, 20), mode, state);
    return icon;
}

enum StripPicture
{
    RecordPicture,
    SnapshotPicture,
    AudioPicture,
    PtzPicture,
    ColourPicture,
    ClosePicture,
    StripPictureCount
};

// The strip's pictures, one set for every window, kept until the application ends. An icon made
// from a file reads its pictures afresh and each of its paints leaves another entry in the pixmap
// cache, and a window makes its strip again each time a video opens in it.
class StripPictures : public QObject
{
public:
    explicit StripPictures(QObject* parent) : QObject(parent)
    {
        icons[RecordPicture] = stripIcon(":/resources/images/unrecord.png", ":/resources/images/record.png",
                                         QIcon::Normal, QIcon::On);
        icons[SnapshotPicture] = stripIcon(":/resources/images/snapshot.png",
                                           ":/resources/images/snapshot2.png", QIcon::Selected, QIcon::Off);
        icons[AudioPicture] = stripIcon(":/resources/images/unaudio.png", ":/resources/images/audio.png",
                                        QIcon::Normal, QIcon::On);
        icons[PtzPicture] = stripIcon(":/resources/images/ptz.png", ":/resources/images/ptz2.png",
                                      QIcon::Selected, QIcon::Off);
        icons[ColourPicture] = stripIcon(":/resources/images/color.png", ":/resources/images/color2.png",
                                         QIcon::Selected, QIcon::Off);
        icons[ClosePicture] = QIcon(QStringLiteral(":/resources/images/close.png"));
    }
    QIcon icons[StripPictureCount];
};

const QIcon& stripPicture(StripPicture which)
{
    static QPointer<StripPictures> pictures;
    if (!pictures)
        pictures = new StripPictures(QCoreApplication::instance());
    return pictures->icons[which];
}

QToolButton* stripButton(QWidget* parent, const QString& tip, const QIcon& icon, bool tabFocus)
{
    auto* button = new QToolButton(parent);
    button->setMaximumSize(18, 18);
    if (tabFocus)
        button->setFocusPolicy(Qt::TabFocus);
    button->setToolTip(tip);
    button->setIcon(icon);
    return button;
}

// The narrowest the box may get and still show its current text whole: the strip squeezes its
// boxes when the window is small, and a box cut to "Autc" says nothing.
void keepCurrentTextWhole(QComboBox* box)
{
    QStyleOptionComboBox option;
    option.initFrom(box);
    option.editable = box->isEditable();
    option.currentText = box->currentText();
    const QFontMetrics metrics = box->fontMetrics();
    const QSize text(metrics.horizontalAdvance(box->currentText()) + 2, metrics.height());
    const int needed = box->style()->sizeFromContents(QStyle::CT_ComboBox, &option, text, box).width();
    box->setMinimumWidth(std::max(20, needed));
    box->setMaximumWidth(std::max(80, needed));
}

// A box of the strip, whose list (80 wide) is made when it first opens. Sixteen windows are made
// in one turn of the event loop, and two lists made for each of their boxes, the box's own and the
// one put in its place, were most of what a window cost to make.
class StripSelector : public QComboBox
{
public:
    using QComboBox::QComboBox;

    void showPopup() override
    {
        if (!m_listMade) {
            m_listMade = true;
            setView(new QListView(this));
            view()->setFixedWidth(80);
            // The changes held back below reach the list now that it is there.
            for (QEvent::Type held : {QEvent::StyleChange, QEvent::FontChange}) {
                if (m_held & heldBit(held)) {
                    QEvent change(held);
                    QComboBox::changeEvent(&change);
                }
            }
            m_held = 0;
        }
        QComboBox::showPopup();
    }

protected:
    // A change of style or font makes the box build its list (a frame, the list, its scroll bars,
    // each with its own style rules) to pass the change on. Under the program's style sheet every
    // box gets such a change as it is made, so every playing window would carry two lists nobody
    // opened. Until the box first shows (its size is not worked out before) and its list is made,
    // the box takes the change alone; a later change goes the usual way.
    void changeEvent(QEvent* event) override
    {
        const bool held = event->type() == QEvent::StyleChange || event->type() == QEvent::FontChange;
        if (held && !m_listMade && !m_shown) {
            m_held |= heldBit(event->type());
            QWidget::changeEvent(event);
            return;
        }
        QComboBox::changeEvent(event);
    }

    void showEvent(QShowEvent* event) override
    {
        m_shown = true;
        QComboBox::showEvent(event);
    }

private:
    static int heldBit(QEvent::Type type) { return type == QEvent::StyleChange ? 1 : 2; }

    bool m_listMade = false;
    bool m_shown = false;
    int m_held = 0;
};

// Made in a strip that already has the selectors' style sheet: a sheet set on the box itself
// would make the box build its list at once.
QComboBox* stripSelector(QWidget* parent, const QString& tip)
{
    auto* box = new StripSelector(parent);
    box->setToolTip(tip);
    box->setMinimumWidth(20);
    box->setMaximumWidth(80);
    box->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    box->setFocusPolicy(Qt::NoFocus);
    QObject::connect(box, &QComboBox::currentTextChanged, box, [box] { keepCurrentTextWhole(box); });
    return box;
}

} // namespace

CMonitorWidget::CMonitorWidget(QWidget* parent, int index, int barStyle)
    : CVideoWidget(parent, index, barStyle, 0)
{
    QWidget* strip = toolBarStrip();
    // The selectors' look, given once to the strip they are made in rather than to each of them.
    strip->setStyleSheet(strip->styleSheet() + QString::fromLatin1(kSelectorSheet));
    strip->setFixedHeight(20);
    strip->raise();
    connect(surface(), &QSubWidget::stripNeeded, this, [this](bool needed) {
        if (needed)
            buildStrip();
        else
            releaseStrip();
    });
    // The status label takes room in the narrow strip only while it has something to say.
    connect(surface(), &QSubWidget::sig_setText, this, [this](const QString& text) {
        m_statusText = text;
        if (m_status) {
            m_status->setText(text);
            m_status->setVisible(!text.isEmpty());
            fitStrip();
        }
    });
}

CMonitorWidget* CMonitorWidget::builtStrip()
{
    buildStrip();
    return this;
}

void CMonitorWidget::buildStrip()
{
    if (m_close)
        return;
    QWidget* strip = toolBarStrip();

    m_status = new QLabel(strip);
    m_status->setMinimumWidth(20);
    m_status->setMaximumWidth(150);
    m_status->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    m_status->setStyleSheet(QString::fromLatin1(kSelectorSheet));
    m_status->setFocusPolicy(Qt::NoFocus);
    m_status->setText(m_statusText);
    m_status->setVisible(!m_statusText.isEmpty());

    m_fishEye = stripSelector(strip, tr("Fish Mode"));
    m_fishEye->hide();

    m_proportion = stripSelector(strip, tr("Video Proportion"));
    m_proportion->addItems({tr("Auto"), tr("Original"), tr("4:3"), tr("16:9")});
    m_proportion->setCurrentIndex(m_proportionIndex);
    keepCurrentTextWhole(m_proportion);

    m_record = stripButton(strip, tr("Record"), stripPicture(RecordPicture), false);
    m_record->setCheckable(true);
    m_record->setChecked(m_recordOn);
    m_snapshot = stripButton(strip, tr("Snapshot"), stripPicture(SnapshotPicture), true);
    m_audio = stripButton(strip, tr("Audio"), stripPicture(AudioPicture), true);
    m_audio->setCheckable(true);
    m_audio->setChecked(m_audioOn);
    m_ptz = stripButton(strip, tr("PTZ"), stripPicture(PtzPicture), true);
    m_color = stripButton(strip, tr("Video Color"), stripPicture(ColourPicture), true);
    m_close = stripButton(strip, tr("Close"), stripPicture(ClosePicture), true);
    for (QToolButton* b : {m_record, m_snapshot, m_audio, m_ptz, m_color})
        b->installEventFilter(CToolButtonPainter::instance());

    // After the title label of the base window.
    QHBoxLayout* layout = stripLayout();
    layout->addWidget(m_status);
    layout->addWidget(m_fishEye);
    layout->addWidget(m_proportion);
    layout->addWidget(m_record);
    layout->addWidget(m_snapshot);
    layout->addWidget(m_audio);
    layout->addWidget(m_ptz);
    layout->addWidget(m_color);
    layout->addWidget(m_close);

    fillFishEye();
    connect(m_proportion, &QComboBox::currentIndexChanged, this, &CVideoWidget::slot_OnChangeProtortion);
    connect(m_record, &QToolButton::clicked, this, &CMonitorWidget::slot_onRecordClick);
    connect(m_close, &QToolButton::clicked, this, &CMonitorWidget::slot_onStopClick);
    connect(m_audio, &QToolButton::clicked, this, &CMonitorWidget::slot_onAudioClick);
    connect(m_snapshot, &QToolButton::clicked, this, &CMonitorWidget::slot_onCaptureClick);
    connect(m_ptz, &QToolButton::clicked, this, &CMonitorWidget::onPtzClick);
    connect(m_color, &QToolButton::clicked, this, &CMonitorWidget::onColorClick);
    fitStrip();
    connect(m_proportion, &QComboBox::currentTextChanged, this, &CMonitorWidget::fitStrip);
    // The window keeps what the widgets show, for the next time they are made.
    connect(m_proportion, &QComboBox::currentIndexChanged, this, [this](int i) { m_proportionIndex = i; });
    connect(m_fishEye, &QComboBox::currentIndexChanged, this, [this](int i) { m_fishEyeIndex = i; });
    connect(m_record, &QToolButton::toggled, this, [this](bool on) { m_recordOn = on; });
    connect(m_audio, &QToolButton::toggled, this, [this](bool on) { m_audioOn = on; });
}

namespace {

// The narrowest a widget of the strip gets in its layout, shown or not.
int narrowest(const QWidget* w)
{
    const int least = w->minimumWidth() > 0 ? w->minimumWidth() : w->minimumSizeHint().width();
    return std::min(w->maximumWidth(), std::max(0, least));
}

} // namespace

void CMonitorWidget::fitStrip()
{
    if (!m_close)
        return;
    QHBoxLayout* layout = stripLayout();
    const QMargins margins = layout->contentsMargins();
    const int room = toolBarStrip()->width() - margins.left() - margins.right();
    // Kept first to last: what a small window drops first comes last.
    const QList<QWidget*> droppable = {m_color, m_ptz, m_audio, m_snapshot, m_record, m_proportion};
    int used = 0;
    int shown = 0;
    for (int i = 0; i < layout->count(); ++i) {
        QWidget* w = layout->itemAt(i)->widget();
        if (w && !droppable.contains(w) && !w->isHidden()) {
            used += narrowest(w);
            ++shown;
        }
    }
    used += std::max(0, shown - 1) * layout->spacing();
    bool fits = true;
    for (QWidget* w : droppable) {
        const int more = narrowest(w) + (shown > 0 ? layout->spacing() : 0);
        fits = fits && used + more <= room;
        if (fits) {
            used += more;
            ++shown;
        }
        w->setVisible(fits);
    }
}

bool CMonitorWidget::eventFilter(QObject* watched, QEvent* event)
{
    // Resized, or a child's size changed (a title that came later).
    if (watched == toolBarStrip() &&
        (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest))
        fitStrip();
    return CVideoWidget::eventFilter(watched, event);
}

void CMonitorWidget::releaseStrip()
{
    if (!m_close)
        return;
    // A click on Close can be what closed the video: the widgets go once that click is over.
    for (QWidget* w : std::initializer_list<QWidget*>{m_status, m_fishEye, m_proportion, m_record, m_snapshot,
                                                      m_audio, m_ptz, m_color, m_close}) {
        w->disconnect(this);
        stripLayout()->removeWidget(w);
        w->hide();
        w->deleteLater();
    }
    m_status = nullptr;
    m_fishEye = nullptr;
    m_proportion = nullptr;
    m_record = nullptr;
    m_snapshot = nullptr;
    m_audio = nullptr;
    m_ptz = nullptr;
    m_color = nullptr;
    m_close = nullptr;
    releaseTitle();
}

void CMonitorWidget::OnActive(bool active, bool)
{
    CVideoWidget::OnActive(active, false);
}

void CMonitorWidget::setFishEyeEnable(bool enable, int lensType)
{
    m_lensType = lensType;
    m_fishEyeShown = enable && lensType != -1;
    m_fishEyeIndex = lensType >= 0 && lensType <= 3 ? lensType : lensType == 4 ? 0 : -1;
    if (m_fishEye)
        fillFishEye();
}

// Filling the selector sends no mode change.
void CMonitorWidget::fillFishEye()
{
    const int index = m_fishEyeIndex;
    disconnect(m_fishEye, &QComboBox::currentIndexChanged, this, &CVideoWidget::slot_OnChangeFishMode);
    m_fishEye->setVisible(m_fishEyeShown);
    fitStrip();
    m_fishEye->clear();
    const QString ceil = tr("Ceil") + QLatin1Char('_');
    if (m_lensType >= 0 && m_lensType <= 3) {
        m_fishEye->addItems({ceil + QStringLiteral("1O+3R"), ceil + QStringLiteral("4R"),
                             ceil + QStringLiteral("2P"), ceil + QStringLiteral("1O")});
    } else if (m_lensType == 4) {
        m_fishEye->addItem(tr("Wall") + QStringLiteral("_P180"));
    }
    m_fishEye->setCurrentIndex(index);
    connect(m_fishEye, &QComboBox::currentIndexChanged, this, &CVideoWidget::slot_OnChangeFishMode);
}

void CMonitorWidget::slot_onAudioClick()
{
    emit sig_activWnd(renderHandle());
    emit sig_OnBtnClick(renderHandle(), Btn_Audio);
}

void CMonitorWidget::slot_onRecordClick()
{
    // The click only asks: the button shows what the library records, and the library's answers
    // move it on. Until then it stays as it was, also while a question about the click is open.
    if (m_record)
        m_record->setChecked(!m_record->isChecked());
    emit sig_activWnd(renderHandle());
    emit sig_OnBtnClick(renderHandle(), Btn_Record);
}

void CMonitorWidget::slot_onStopClick()
{
    emit sig_activWnd(renderHandle());
    emit sig_OnBtnClick(renderHandle(), Btn_Stop);
}

void CMonitorWidget::slot_onCaptureClick()
{
    emit sig_activWnd(renderHandle());
    emit sig_OnBtnClick(renderHandle(), Btn_Capture);
}

void CMonitorWidget::onPtzClick()
{
    emit sig_activWnd(renderHandle());
    emit sig_onPtzClicked();
}

void CMonitorWidget::onColorClick()
{
    emit sig_activWnd(renderHandle());
    emit sig_colorBtnClicked();
}

void CMonitorWidget::onShowPtzWidget(bool show)
{
    if (show)
        emit sig_ptzBtnClicked();
}

void CMonitorWidget::slot_setBtnCheck(Btn_Type_EX type, bool checked)
{
    if (type == Btn_Audio) {
        m_audioOn = checked;
        if (m_audio)
            m_audio->setChecked(checked);
    } else if (type == Btn_Record) {
        m_recordOn = checked;
        if (m_record)
            m_record->setChecked(checked);
    }
}

void CMonitorWidget::slot_resetWnd()
{
    m_audioOn = false;
    if (m_audio)
        m_audio->setChecked(false);
    CVideoWidget::slot_resetWnd();
}

void CMonitorWidget::showEvent(QShowEvent*)
{
    if (isPlaying()) {
        buildStrip();
        toolBarStrip()->show();
    }
}

void CMonitorWidget::hideEvent(QHideEvent*) {}

void CMonitorWidget::enterEvent(QEnterEvent*) {}

void CMonitorWidget::leaveEvent(QEvent*) {}

// ---- audio menu and grid tool bar ------------------------------------------------------------

CVoiceControl::CVoiceControl() : QMenu(nullptr)
{
    setFixedSize(30, 70);
}

CMonitorToolBar::CMonitorToolBar(QWidget* parent) : QFrame(parent)
{
    setFixedHeight(25);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_stop = new QToolButton(this);
    m_capture = new QToolButton(this);
    m_record = new QToolButton(this);
    m_audio = new QToolButton(this);
    m_audioMenu = new QToolButton(this);
    for (int i = 0; i < 6; ++i)
        m_split[i] = new QToolButton(this);
    m_more = new QToolButton(this);

    m_group = new QActionGroup(this);
    m_group->setExclusive(true);
    const int counts[6] = {1, 4, 6, 8, 9, 16};
    for (int i = 0; i < 6; ++i) {
        m_splitAction[i] = new QAction(m_group);
        m_splitAction[i]->setData(counts[i]);
        m_splitAction[i]->setCheckable(true);
        m_split[i]->setDefaultAction(m_splitAction[i]);
    }
    m_moreMenu = new QMenu(this);
    m_action25 = new QAction(QStringLiteral("25"), m_group);
    m_action25->setData(25);
    m_action25->setCheckable(true);
    m_action36 = new QAction(QStringLiteral("36"), m_group);
    m_action36->setData(36);
    m_action36->setCheckable(true);
    m_moreMenu->addAction(m_action25);
    m_moreMenu->addAction(m_action36);
    m_more->setMenu(m_moreMenu);
    m_more->setPopupMode(QToolButton::InstantPopup);
    m_more->setStyleSheet(QStringLiteral("QToolButton::menu-indicator {image: None;}"));
    m_more->setText(QStringLiteral("More"));
    m_voice = new CVoiceControl;
    m_audioMenu->setMenu(m_voice);
    m_audioMenu->setPopupMode(QToolButton::InstantPopup);
    m_audioMenu->setStyleSheet(QStringLiteral("QToolButton::menu-indicator {image: None;}"));

    m_record->setCheckable(true);
    m_audio->setCheckable(true);

    const struct
    {
        QToolButton* button;
        const char* picture;
        const char* text;
        int width;
    } windowButtons[] = {
        {m_stop, ":/resources/images/stop.png", "Stop", 75},
        {m_capture, ":/resources/images/snapshot.png", "Capture", 80},
        {m_record, ":/resources/images/unrecord.png", "Record", 75},
        {m_audio, ":/resources/images/audio.png", "Audio", 75},
    };
    QFont bold = m_stop->font();
    bold.setWeight(QFont::Bold);
    for (const auto& b : windowButtons) {
        b.button->setIcon(QIcon(QString::fromLatin1(b.picture)));
        b.button->setText(QString::fromLatin1(b.text));
        b.button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        b.button->setFont(bold);
        b.button->setFixedSize(b.width, 25);
    }
    m_audioMenu->setFixedSize(15, 25);
    m_more->setFixedSize(50, 25);
    for (int i = 0; i < 6; ++i) {
        m_split[i]->setFixedSize(41, 25);
        // Quoted: the picture names hold a space, which an unquoted url() does not take.
        m_split[i]->setStyleSheet(
            QStringLiteral(
                "QToolButton{background-image:url(\":/resources/images/button%1 normal.png\")}"
                "QToolButton:checked{background-image:url(\":/resources/images/button%1 press.png\")}")
                .arg(i + 1));
    }

    layout->addWidget(m_stop);
    layout->addWidget(m_capture);
    layout->addWidget(m_record);
    layout->addWidget(m_audio);
    layout->addWidget(m_audioMenu);
    layout->addStretch(1);
    for (QToolButton* b : m_split)
        layout->addWidget(b);
    layout->addWidget(m_more);

    setStyleSheet(
        QStringLiteral("QWidget{border-bottom:1px solid #cccccc;background:qlineargradient(spread:pad, x1:0, "
                       "y1:0, x2:0, y2:1, stop:0 "
                       "rgba(249, 249, 249, 255),stop:1 rgba(221, 218, 217, "
                       "255));}QToolButton{border-top:0px;border-left:1px outset "
                       "#dddddd;border-right:1px outset #cccccc}QToolButton:checked{border-left:1px inset "
                       "#dddddd;border-right:1px "
                       "inset #cccccc}"));

    connect(m_group, &QActionGroup::triggered, this, &CMonitorToolBar::onFrameButtonClick);
    connect(m_stop, &QToolButton::clicked, this, &CMonitorToolBar::OnWndBtnClicked);
    connect(m_capture, &QToolButton::clicked, this, &CMonitorToolBar::OnWndBtnClicked);
    connect(m_record, &QToolButton::clicked, this, &CMonitorToolBar::OnWndBtnClicked);
}

CMonitorToolBar::~CMonitorToolBar()
{
    delete m_voice;
}

void CMonitorToolBar::setWndButtonsEnabled(bool enabled)
{
    for (QToolButton* b : {m_stop, m_capture, m_record, m_audio, m_audioMenu})
        b->setEnabled(enabled);
}

void CMonitorToolBar::SetShowWndNo(int count)
{
    if (m_current)
        m_current->setChecked(false);
    const int counts[6] = {1, 4, 6, 8, 9, 16};
    for (int i = 0; i < 6; ++i) {
        if (counts[i] == count) {
            m_split[i]->setChecked(true);
            m_splitAction[i]->setChecked(true);
            m_current = m_split[i];
            return;
        }
    }
    if (count == 25)
        m_action25->setChecked(true);
    else if (count == 36)
        m_action36->setChecked(true);
}

void CMonitorToolBar::onFrameButtonClick(QAction* action)
{
    emit changePageNum(action->data().toInt());
}

void CMonitorToolBar::OnWndBtnClicked()
{
    const QObject* from = sender();
    if (from == m_stop)
        emit wndBtnClicked(Btn_Stop);
    else if (from == m_capture)
        emit wndBtnClicked(Btn_Capture);
    else if (from == m_record) {
        // As on the cells: the button follows the library, not the click.
        m_record->setChecked(!m_record->isChecked());
        emit wndBtnClicked(Btn_Record);
    } else if (from == m_audio)
        emit wndBtnClicked(Btn_Audio);
}

void CMonitorToolBar::setWndBtnState(Btn_Type_EX type, int state)
{
    if (type == Btn_Record)
        m_record->setChecked(state != 0);
    else if (type == Btn_Audio)
        m_audio->setChecked(state != 0);
}
