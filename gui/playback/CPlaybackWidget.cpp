#include "gui/playback/CPlaybackWidget.h"

#include "gui/app/AppLog.h"
#include "gui/app/FuncWidgetManager.h"
#include "gui/app/GlobalLogic.h"
#include "gui/app/Skin.h"
#include "gui/liveview/CDisplayWidget.h"
#include "gui/playback/CPlaybackRecordList.h"
#include "gui/playback/CPlaybackRecordTime.h"
#include "gui/playback/CPlaybackSearch.h"
#include "gui/playback/CPlaybackToolBtnPanel.h"
#include "gui/playback/PlaybackRecords.h"
#include "gui/widgets/FancyMessageBox.h"

#include <QGridLayout>
#include <QIcon>
#include <QMouseEvent>
#include <QSlider>
#include <QTabWidget>
#include <QToolButton>
#include <algorithm>

namespace {

// The operator's input and the library's reports are on the 0 to 1000 scale.
constexpr int kSliderMaximum = 1000;
// A new search stops the windows a time view can show (nine rows).
constexpr int kSearchStopsWindows = 9;

QToolButton* toggleButton(QWidget* parent, const QString& unchecked, const QString& checked,
                          const QSize& iconSize)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(QStringLiteral("ToggleButton"));
    button->setCheckable(true);
    button->setChecked(false);
    button->setToolTip(CPlaybackWidget::tr("Toggle"));
    QIcon icon;
    icon.addFile(skinPath() + unchecked, QSize(), QIcon::Normal, QIcon::Off);
    icon.addFile(skinPath() + checked, QSize(), QIcon::Normal, QIcon::On);
    button->setIcon(icon);
    button->setIconSize(iconSize);
    return button;
}

} // namespace

CPlaybackWidget::CPlaybackWidget(QWidget* parent, int firstWindow)
    : CDropWidget(parent), m_firstWnd(firstWindow), m_currentWnd(firstWindow), m_playBarWnd(firstWindow)
{
    auto* layout = new QGridLayout(this);
    layout->setSpacing(0);

    // The display opens with the four windows the page shows and binds the rest of its 64 in the
    // turns that follow.
    m_displayWidget = new CDisplayWidget(this, 2, m_firstWnd, 4);
    m_displayWidget->setWindowMode(4);
    m_displayWidget->setStyleSheet(QStringLiteral("#CVideoWnd{background-color:rgb(92,101,118);}"));
    m_displayWidget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    layout->addWidget(m_displayWidget, 0, 0);

    m_slider = new QSlider(Qt::Horizontal, this);
    m_slider->setRange(0, kSliderMaximum);
    m_slider->installEventFilter(this);
    layout->addWidget(m_slider, 1, 0);

    m_toolPanel = new CPlaybackToolBtnPanel(this);
    m_toolPanel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_toolPanel->setFixedHeight(52);
    layout->addWidget(m_toolPanel, 2, 0);

    m_recordToggle = toggleButton(this, QStringLiteral("/icons/PanelDownArrow.png"),
                                  QStringLiteral("/icons/PanelUpArrow.png"), QSize(192, 9));
    m_recordToggle->setFixedHeight(9);
    m_recordToggle->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    layout->addWidget(m_recordToggle, 3, 0);
    m_searchToggle = toggleButton(this, QStringLiteral("/icons/PanelLeftArrow.png"),
                                  QStringLiteral("/icons/PanelRightArrow.png"), QSize(9, 192));
    m_searchToggle->setFixedWidth(9);
    m_searchToggle->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    layout->addWidget(m_searchToggle, 0, 1, 4, 1);

    m_recordList = new CPlaybackRecordList(m_firstWnd, this);
    m_recordList->setFixedHeight(100);
    m_recordList->hide();
    layout->addWidget(m_recordList, 4, 0);
    m_recordTime = new CPlaybackRecordTime(m_firstWnd, this);
    m_recordTime->setFixedHeight(100);
    m_recordTime->hide();
    layout->addWidget(m_recordTime, 5, 0);
    m_currentView = m_recordList;

    m_searchTabs = new QTabWidget(this);
    m_searchTabs->setObjectName(QStringLiteral("TabSearchRecord"));
    m_searchTabs->setFixedWidth(210);
    m_localSearch = new CPlaybackSearchLocal(m_searchTabs);
    m_deviceSearch = new CPlaybackSearchDevice(m_searchTabs);
    m_searchTabs->addTab(m_localSearch, tr("Local"));
    m_searchTabs->addTab(m_deviceSearch, tr("Device"));
    layout->addWidget(m_searchTabs, 0, 2, 6, 1);

    connectParts();
}

void CPlaybackWidget::connectParts()
{
    CGlobalLogic* logic = CGlobalLogic::instance();
    CPlaybackToolBtnPanel* tools = m_toolPanel;
    connect(m_searchToggle, &QToolButton::toggled, m_searchTabs, &QWidget::setHidden);
    connect(m_recordToggle, &QToolButton::toggled, this, &CPlaybackWidget::onToggleRecordPannel);
    connect(m_displayWidget, &CDisplayWidget::activeWnd, this, &CPlaybackWidget::onActiveWnd);
    // A click in the window the next row goes to (the active one) gives it the bar as well.
    connect(m_displayWidget, &CDisplayWidget::activeWndPressedAgain, this, &CPlaybackWidget::onActiveWnd);
    connect(m_displayWidget, &CDisplayWidget::activeWnd, m_recordTime,
            &CPlaybackRecordTime::onChangeCurrentItem);
    connect(this, &CPlaybackWidget::preSearchRecord, m_recordList, &CPlaybackRecordList::onClearRecordList);
    connect(this, &CPlaybackWidget::preSearchRecord, m_recordTime, &CPlaybackRecordTime::onClearRecordList);
    connect(m_localSearch, &CPlaybackSearchLocal::noticeHasSelectedChannels, m_recordToggle,
            &QToolButton::setChecked);
    connect(m_localSearch, &CPlaybackSearchLocal::preSearchRecord, this,
            &CPlaybackWidget::onSearchRecord_CloseAllPlayBack);
    connect(m_deviceSearch, &CPlaybackSearchDevice::preSearchRecord, this,
            &CPlaybackWidget::onSearchRecord_CloseAllPlayBack);
    connect(m_deviceSearch, &CPlaybackSearchDevice::isDownloading, m_recordList,
            &CPlaybackRecordList::onIsDownloading);
    connect(m_deviceSearch, &CPlaybackSearchDevice::recordTypeSearch, m_recordList,
            &CPlaybackRecordList::onRecordTypeSearch);
    connect(m_deviceSearch, &CPlaybackSearchDevice::recordTypeSearch, m_recordTime,
            &CPlaybackRecordTime::onRecordTypeSearch);
    connect(m_deviceSearch, &CPlaybackSearchDevice::noticeHasSelectedChannels, m_recordToggle,
            &QToolButton::setChecked);
    connect(m_localSearch, &CPlaybackSearchLocal::queryRecord, this, &CPlaybackWidget::onQueryLocalRecord);
    connect(m_deviceSearch, &CPlaybackSearchDevice::queryRecord, this, &CPlaybackWidget::onQueryDeviceRecord);
    connect(logic, &CGlobalLogic::recordSearched, m_recordList, &CPlaybackRecordList::onRecordSearched);
    connect(logic, &CGlobalLogic::recordSearched, m_recordTime, &CPlaybackRecordTime::onRecordSearched);
    connect(m_recordList, &CPlaybackRecordList::playAlarmRecord, this,
            &CPlaybackWidget::onPlaybackAlarmRecord);
    connect(m_recordList, &CPlaybackRecordList::playRecords, this, &CPlaybackWidget::onPlaybackRecordsByFile);
    connect(m_recordTime, &CPlaybackRecordTime::playRecords, this, &CPlaybackWidget::onPlaybackRecordsByTime);
    connect(m_recordTime, &CPlaybackRecordTime::currentItemChanged, this, &CPlaybackWidget::onActiveWnd);
    connect(logic, &CGlobalLogic::playbackStoped, this, &CPlaybackWidget::onStoped);
    connect(logic, &CGlobalLogic::deviceDisconected, this, &CPlaybackWidget::onDeviceOffline);
    connect(logic, &CGlobalLogic::emitChangedStopedStyle, tools,
            &CPlaybackToolBtnPanel::emitChangedStopedStyle);
    // A report of a pause, a start or a stop may be another window's: the button shows the
    // current window's state.
    connect(logic, &CGlobalLogic::emitChangedPausedStyle, this, [this] { showCurrentPlayState(); });
    connect(logic, &CGlobalLogic::playbackSlowedSpeed, tools, &CPlaybackToolBtnPanel::onSlowedSpeed);
    connect(logic, &CGlobalLogic::playbackFastedSpeed, tools, &CPlaybackToolBtnPanel::onFastedSpeed);
    connect(this, &CPlaybackWidget::playbackSlowedSpeed, tools, &CPlaybackToolBtnPanel::onSlowedSpeed);
    connect(this, &CPlaybackWidget::playbackFastedSpeed, tools, &CPlaybackToolBtnPanel::onFastedSpeed);
    connect(this, &CPlaybackWidget::emitChangedStopedStyle, tools,
            &CPlaybackToolBtnPanel::emitChangedStopedStyle);
    connect(this, &CPlaybackWidget::emitChangedPausedStyle, tools,
            &CPlaybackToolBtnPanel::emitChangedPausedStyle);
    connect(logic, &CGlobalLogic::playbackTimePos, this, &CPlaybackWidget::onPlayTimeChanged);
    connect(tools, &CPlaybackToolBtnPanel::playOrPause, this, &CPlaybackWidget::onPlayOrPause);
    connect(tools, &CPlaybackToolBtnPanel::stop, this, &CPlaybackWidget::onStopBtnClicked);
    connect(tools, &CPlaybackToolBtnPanel::slow, this, &CPlaybackWidget::onSlowBtnClicked);
    connect(tools, &CPlaybackToolBtnPanel::fast, this, &CPlaybackWidget::onFastBtnClicked);
    connect(m_searchTabs, &QTabWidget::currentChanged, m_recordList, &CPlaybackRecordList::onGetRecordSource);
    connect(logic, &CGlobalLogic::openPlaybackRsp, m_displayWidget, &CDisplayWidget::onOpenVideo);
    connect(logic, &CGlobalLogic::closePlayBackRsp, m_displayWidget, &CDisplayWidget::onCloseVideo);
    connect(logic, &CGlobalLogic::closePlayBackRsp, this, &CPlaybackWidget::forgetPosition);
    connect(tools, &CPlaybackToolBtnPanel::emitPlayLocalFile, this, &CPlaybackWidget::onPlayLocalFile);
    connect(this, &CPlaybackWidget::emitclosePlayWnd, m_displayWidget, &CDisplayWidget::onCloseVideo);
    connect(m_recordList, &CPlaybackRecordList::playbackStoped, tools,
            &CPlaybackToolBtnPanel::emitChangedStopedStyle);
    connect(m_recordList, &CPlaybackRecordList::playbackPaused, this, [this] { showCurrentPlayState(); });
    connect(tools, &CPlaybackToolBtnPanel::emitChangeRecordPanelType, this,
            &CPlaybackWidget::onToggleRecordPanelType);
    connect(tools, &CPlaybackToolBtnPanel::changeWindowMode, m_displayWidget,
            &CDisplayWidget::changeWindowMode);
    connect(tools, &CPlaybackToolBtnPanel::emitChangeRecordPanelType, m_localSearch,
            &CPlaybackSearchLocal::onChangeRecordPannelType);
    connect(tools, &CPlaybackToolBtnPanel::emitChangeRecordPanelType, m_deviceSearch,
            &CPlaybackSearchDevice::onChangeRecordPannelType);
    connect(tools, &CPlaybackToolBtnPanel::changeSynPlayState, m_recordTime,
            &CPlaybackRecordTime::onSynPlayStateChanged);
    connect(tools, &CPlaybackToolBtnPanel::emitMaximizeWindow, m_displayWidget,
            &CDisplayWidget::onShowFullScreen);
    connect(m_displayWidget, &CDisplayWidget::setWndModeNum, tools, &CPlaybackToolBtnPanel::onSetWndModeNum);
    showCurrentPlayState();
}

void CPlaybackWidget::showCurrentPlayState()
{
    m_toolPanel->setPlayWindow(m_playBarWnd - m_firstWnd + 1);
    m_toolPanel->setNextWindow(m_currentWnd - m_firstWnd + 1);
    emit emitChangedPausedStyle(CGlobalLogic::instance()->getPlaybackStatus(m_playBarWnd) != 1);
}

void CPlaybackWidget::showCurrentPosition()
{
    const bool playing = CGlobalLogic::instance()->getPlaybackStatus(m_playBarWnd) != 0;
    m_slider->setValue(playing ? m_positions.value(m_playBarWnd, 0) : 0);
}

void CPlaybackWidget::forgetPosition(int window)
{
    m_positions.remove(window);
    if (window == m_playBarWnd)
        m_slider->setValue(0);
}

void CPlaybackWidget::followWithPlayBar(int window)
{
    m_playBarWnd = window;
    CGlobalLogic* logic = CGlobalLogic::instance();
    int kind = 0;
    const int state = logic->getPlayStatus(window, &kind);
    // Only a file of this PC has a speed the page shows for it.
    if (kind == 3 && state == 1) {
        const int speed = logic->getPlaySpeed(window);
        if (speed > 0) {
            emit playbackFastedSpeed(speed);
            emit playbackSlowedSpeed(speed);
        }
    }
    // The play bar shows the window as it is: an empty window, an empty slider.
    showCurrentPosition();
    showCurrentPlayState();
}

void CPlaybackWidget::registerPage()
{
    CFuncWidgetManager::setPageCreator(FuncWidget_Playback,
                                       [](int) -> QWidget* { return new CPlaybackWidget(nullptr, 256); });
}

// ---- current window --------------------------------------------------------------------------

void CPlaybackWidget::onActiveWnd(int index)
{
    const int cell = std::max(index, 0);
    m_currentWnd = m_firstWnd + cell;
    // A row of a cleared time view reports -1; the display gets the window made current.
    m_displayWidget->onActiveWnd(cell);
    // A window the operator chose: the play bar goes with it. (After a list playback the page
    // takes the bar back to the window that plays.)
    followWithPlayBar(m_currentWnd);
}

void CPlaybackWidget::onToggleRecordPannel(bool show)
{
    m_currentView->setVisible(show);
}

void CPlaybackWidget::onToggleRecordPanelType(int type)
{
    const bool shown = !m_currentView->isHidden();
    if (type == 1) {
        if (shown) {
            m_recordList->hide();
            m_recordTime->show();
        }
        m_slider->hide();
        m_currentView = m_recordTime;
    } else {
        if (shown) {
            m_recordTime->hide();
            m_recordList->show();
        }
        m_currentView = m_recordList;
        m_slider->show();
        showCurrentPosition();
    }
}

// ---- searches --------------------------------------------------------------------------------

void CPlaybackWidget::onSearchRecord_CloseAllPlayBack()
{
    for (int i = 0; i < kSearchStopsWindows; ++i) {
        m_currentView->StopPlayback(m_firstWnd + i);
        forgetPosition(m_firstWnd + i);
    }
    showCurrentPosition();
    emit preSearchRecord();
}

void CPlaybackWidget::onQueryLocalRecord(long device, int channel, const QDateTime& begin,
                                         const QDateTime& end, int type)
{
    CGlobalLogic::instance()->queryLocalRecordByChannel(device, channel, begin, end, type);
}

void CPlaybackWidget::onQueryDeviceRecord(long device, int channel, const QDateTime& begin,
                                          const QDateTime& end, int type, int searchNo)
{
    CGlobalLogic::instance()->queryDeviceRecord(device, channel, begin, end, type, searchNo);
}

// ---- playing ---------------------------------------------------------------------------------

void CPlaybackWidget::onPlaybackRecordsByFile(QList<Pelko_RecordInfo> records)
{
    for (const Pelko_RecordInfo& record : records) {
        // A local recording ends the checks.
        if (record.Source == 0)
            break;
        const int shownAt = m_displayWidget->shownChannelIndex(record.DeviceID, record.Channel);
        if (shownAt >= 0) {
            showMessage(tr("Device %1 channel %2 is playing, close this channel first please")
                            .arg(playback::deviceName(record.DeviceID))
                            .arg(record.Channel + 1));
            // The bar goes to the window that plays the channel the row asked for: its buttons
            // pause, resume and stop that playback, and the next row still goes where it would.
            followWithPlayBar(m_firstWnd + shownAt);
            return;
        }
    }
    // The row of the window that plays: activeNext moves the current window on.
    const int playing = m_currentWnd;
    forgetPosition(playing);
    if (CGlobalLogic::instance()->playbackByFile(playing, records, QDateTime()) > 0) {
        // The next row goes to the next window; the play bar stays with the row just started.
        m_displayWidget->activeNext(true);
        m_recordTime->onPlayRecordsDirect(playing - m_firstWnd, records);
        followWithPlayBar(playing);
    }
}

void CPlaybackWidget::onPlaybackAlarmRecord(Pelko_RecordInfo record)
{
    const QList<Pelko_RecordInfo> records{record};
    const QDateTime begin = playback::recordTime(record.BeginTime);
    qCDebug(lcTarvo) << "alarm record from" << begin;
    forgetPosition(m_currentWnd);
    if (CGlobalLogic::instance()->playbackByFile(m_currentWnd, records, begin) > 0) {
        m_recordTime->onPlayRecordsDirect(m_currentWnd - m_firstWnd, records);
        followWithPlayBar(m_currentWnd);
    }
}

void CPlaybackWidget::onPlaybackRecordsByTime(int index, QList<Pelko_RecordInfo> records, QDateTime time)
{
    // A row below the split plays in a window the display may not have bound yet.
    m_displayWidget->bindUpTo(index + 1);
    forgetPosition(m_firstWnd + index);
    CGlobalLogic::instance()->playbackByFile(m_firstWnd + index, records, time);
}

void CPlaybackWidget::onPlayLocalFile(QString path)
{
    // The tool panel refuses such a path with a toast; a cut path would name another file.
    if (!playback::localPathFits(path))
        return;
    forgetPosition(m_currentWnd);
    CGlobalLogic::instance()->playbackByFile(m_currentWnd, {playback::localFileRecord(path)}, QDateTime());
    followWithPlayBar(m_currentWnd);
}

// ---- transport -------------------------------------------------------------------------------

void CPlaybackWidget::onPlayOrPause()
{
    const int index = m_playBarWnd - m_firstWnd;
    if (CGlobalLogic::instance()->getPlaybackStatus(m_playBarWnd) == 0) {
        // The row chosen starts in the window the button names: it is the next row's window now.
        if (m_playBarWnd != m_currentWnd)
            onActiveWnd(index);
        m_currentView->onPlayRecord(index);
        // The click itself turned the button over: it shows what came of it.
        showCurrentPlayState();
        return;
    }
    // Pause and resume bring the library back to normal speed.
    emit playbackSlowedSpeed(1024);
    emit playbackFastedSpeed(1024);
    m_currentView->onPlayOrPause(index);
    showCurrentPlayState();
}

void CPlaybackWidget::onStopBtnClicked()
{
    m_currentView->StopPlayback(m_playBarWnd);
}

void CPlaybackWidget::onSlowBtnClicked()
{
    m_currentView->onPlaybackSlowed(m_playBarWnd - m_firstWnd);
}

void CPlaybackWidget::onFastBtnClicked()
{
    m_currentView->onPlaybackFasted(m_playBarWnd - m_firstWnd);
}

// ---- reports ---------------------------------------------------------------------------------

void CPlaybackWidget::onPlayTimeChanged(long window, long position, long time)
{
    if (position == -1) {
        emit emitclosePlayWnd(int(window));
        emit emitChangedStopedStyle(true);
        // The play bar window's playback ended; another window's end leaves the button as it is.
        if (window == m_playBarWnd)
            emit emitChangedPausedStyle(true);
        else
            showCurrentPlayState();
        // The slider goes on showing the play bar window: empty when that one ended.
        forgetPosition(int(window));
        showCurrentPosition();
        return;
    }
    m_recordTime->setItemCurrentTime(int(window - m_firstWnd), playback::recordTime(time));
    // A report that was on its way when its playback stopped belongs to no playback.
    if (CGlobalLogic::instance()->getPlaybackStatus(int(window)) == 0)
        return;
    m_positions.insert(int(window), int(position));
    if (m_slider->isVisible() && window == m_playBarWnd)
        m_slider->setValue(int(position));
}

void CPlaybackWidget::onStoped(bool stopped, long device, int channel, int window)
{
    if (stopped) {
        m_displayWidget->onCloseVideo(window);
        // A stop without a window number (the facade's own) leaves the positions to the
        // window's close answer.
        if (window >= m_firstWnd)
            forgetPosition(window);
    } else {
        m_displayWidget->onOpenVideo(window, device | long(channel) << 24);
    }
    showCurrentPlayState();
}

void CPlaybackWidget::onDeviceOffline(long device)
{
    // The library stops the device's playbacks (their stops follow this report): the operator
    // hears why the windows close.
    for (int index = 0; index < m_displayWidget->createdCount(); ++index) {
        const int tag = m_displayWidget->getWindowTag(index);
        if (tag != 0 && (tag & 0xFFFFFF) == device) {
            showMessage(
                tr("Device %1 is offline, its playback has stopped").arg(playback::deviceName(device)));
            return;
        }
    }
}

void CPlaybackWidget::onSeek(int value)
{
    CGlobalLogic::instance()->seekPlayback(m_playBarWnd, value);
}

bool CPlaybackWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_slider && event->type() == QEvent::MouseButtonRelease && m_slider->width() > 0) {
        const auto* release = static_cast<QMouseEvent*>(event);
        const double share = release->position().x() / double(m_slider->width());
        const int value =
            int(m_slider->minimum() + share * double(m_slider->maximum() - m_slider->minimum()));
        if (value != m_slider->value()) {
            m_slider->setValue(value);
            onSeek(value);
        }
    }
    return CDropWidget::eventFilter(watched, event);
}
