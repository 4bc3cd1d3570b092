/*
 * Builds the form that both search panels share and turns a press of the search button into one
 * query signal per checked channel. The base constructor lays out the tree, type box, span editors
 * and button, and each derived constructor wires them to its own slots. A device search reads the
 * checked channels from the tree itself, while a local search asks the tree by signal and gets
 * them back one by one. Both routes end in onGetedSearchedChannel, which reads the span and type
 * from the widgets at that moment. The page must have prepared before the first query leaves, so
 * preSearchRecord goes out ahead of them.
 */
#include "gui/playback/CPlaybackSearch.h"

#include "gui/app/Skin.h"
#include "gui/liveview/CDeviceTreeWidget.h"
#include "gui/widgets/FancyMessageBox.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QGridLayout>
#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QToolButton>
#include <map>
#include <vector>

namespace {

struct TypeItem
{
    QString text;
    int code;
    QIcon icon;
};

// The picture of the skin's colour button, wholly in the type's colour.
QIcon typeIcon(const QColor& colour)
{
    // The loaded picture lends only its size, because fill overwrites its pixels; without the file
    // a 20 by 20 square serves.
    QPixmap picture(skinPath() + QStringLiteral("/buttons/skin.png"));
    if (picture.isNull())
        picture = QPixmap(20, 20);
    picture.fill(colour);
    return QIcon(picture);
}

// The record types, translated and coloured once per panel kind (the first panel of it reads them).
const std::vector<TypeItem>& typeItems(int treeMode)
{
    static std::map<int, std::vector<TypeItem>> kinds;
    // The first use of a kind creates an empty list, which the test below takes as "not read yet".
    // A language or skin changed later does not reach a filled list.
    std::vector<TypeItem>& items = kinds[treeMode];
    if (items.empty()) {
        // Each code becomes the item's data in the type box and is what the queries carry, so the
        // order shown can change without changing a query.
        items = {
            {CPlaybackSearchPanel::tr("All"), 0, typeIcon(Qt::transparent)},
            {CPlaybackSearchPanel::tr("IOAlarm"), 1, typeIcon(skinColor(SkinColor_RecordIOAlarm))},
            {CPlaybackSearchPanel::tr("MotionAlarm"), 2, typeIcon(skinColor(SkinColor_RecordMotion))},
            {CPlaybackSearchPanel::tr("Regular"), 3, typeIcon(skinColor(SkinColor_RecordRegular))},
            {CPlaybackSearchPanel::tr("Manual"), 4, typeIcon(skinColor(SkinColor_RecordMannal))},
        };
    }
    return items;
}

QLabel* fixedLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setFixedWidth(45);
    return label;
}

QDateTimeEdit* spanEdit(const QDateTime& value, QWidget* parent)
{
    auto* edit = new QDateTimeEdit(value, parent);
    edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // The arrow keys and step buttons start on the day, not on the year that comes first in the
    // text.
    edit->setCurrentSection(QDateTimeEdit::DaySection);
    return edit;
}

} // namespace

CPlaybackSearchPanel::CPlaybackSearchPanel(QWidget* parent, int treeMode, int columns) : QWidget(parent)
{
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_deviceTree = new CDeviceTreeWidget(this, treeMode);
    m_deviceTree->setMinimumWidth(220);
    layout->addWidget(m_deviceTree, 0, 0, 1, columns);

    m_typeBox = new QComboBox(this);
    m_typeBox->setIconSize(QSize(20, 20));
    for (const TypeItem& item : typeItems(treeMode))
        m_typeBox->addItem(item.icon, item.text, item.code);
    layout->addWidget(fixedLabel(tr("Type"), this), 2, 0);
    layout->addWidget(m_typeBox, 2, 1, 1, columns - 1);

    // The day is read once, so both editors agree even when midnight passes in between. The
    // default span, 00:00:00 to 23:59:59, lies within one day and so passes the time view's check
    // too.
    const QDate today = QDate::currentDate();
    m_beginEdit = spanEdit(QDateTime(today, QTime(0, 0, 0)), this);
    m_endEdit = spanEdit(QDateTime(today, QTime(23, 59, 59)), this);
    layout->addWidget(fixedLabel(tr("Begin"), this), 3, 0);
    layout->addWidget(m_beginEdit, 3, 1, 1, columns - 1);
    layout->addWidget(fixedLabel(tr("End"), this), 4, 0);
    layout->addWidget(m_endEdit, 4, 1, 1, columns - 1);

    m_searchButton = new QToolButton(this);
    m_searchButton->setText(tr("Search"));
    m_searchButton->setObjectName(QStringLiteral("CommonToolButton"));
    m_searchButton->setFixedHeight(30);
    m_searchButton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    layout->addWidget(m_searchButton, 5, 0, 1, columns);
}

// With nothing selected the data is invalid and toInt gives 0, the code of "All".
int CPlaybackSearchPanel::typeCode() const
{
    return m_typeBox->currentData().toInt();
}

bool CPlaybackSearchPanel::spanAccepted()
{
    // Whole seconds on 64 bits: equal times pass.
    if (m_beginEdit->dateTime().toSecsSinceEpoch() > m_endEdit->dateTime().toSecsSinceEpoch()) {
        showMessage(tr("The begin time should be earlier than the end time!"));
        return false;
    }
    // In time mode, 3 May 08:00 to 4 May 17:00 is refused and the end becomes 3 May 17:00. The
    // search does not go on by itself: the operator sees the changed end and presses again.
    if (m_panelType == 1 && m_beginEdit->date() != m_endEdit->date()) {
        showMessage(tr("Time mode can only search a day of record!"));
        m_endEdit->setDate(m_beginEdit->date());
        return false;
    }
    return true;
}

void CPlaybackSearchPanel::onChangeRecordPannelType(int type)
{
    // Going back to the list view does not restore an end day that the time view has moved.
    m_panelType = type;
    if (type == 1)
        m_endEdit->setDate(m_beginEdit->date());
}

// ---- device panel ----------------------------------------------------------------------------

CPlaybackSearchDevice::CPlaybackSearchDevice(QWidget* parent) : CPlaybackSearchPanel(parent, 1, 2)
{
    setObjectName(QStringLiteral("PlaybackSearchDevice"));
    m_typeBox->setCurrentIndex(0);
    connect(m_searchButton, &QToolButton::clicked, this, &CPlaybackSearchDevice::onSearch);
    connect(this, &CPlaybackSearchDevice::getSelectedChannels, m_deviceTree,
            &CDeviceTreeWidget::onGetSelectedChannels);
    connect(m_deviceTree, &CDeviceTreeWidget::channelSelected, this,
            &CPlaybackSearchDevice::onGetedSearchedChannel);
    connect(m_deviceTree, &CDeviceTreeWidget::noticeHasSelectedChannels, this,
            &CPlaybackSearchDevice::noticeHasSelectedChannels);
}

void CPlaybackSearchDevice::onSearch()
{
    bool busy = false;
    // The answer comes back through the reference, so the receiver must be connected directly: a
    // queued slot would run too late. With no receiver busy stays false and the search goes on.
    emit isDownloading(busy);
    if (busy) {
        showMessage(tr("Some record is downloading, please wait"));
        return;
    }
    if (!spanAccepted())
        return;
    // Wrapped here too: a search refused below still takes its number, and the next one must
    // stay within 0 to 9.
    m_searchNo = (m_searchNo + 1) % 10;
    // From here the page stops its windows and empties its views, even if the channel checks below
    // then refuse the search.
    emit recordTypeSearch(typeCode());
    emit preSearchRecord();

    // Taken as a whole list so that the count is known before any query leaves: 32 channels pass,
    // 33 send none.
    const QList<sCheckedChannel> checked = m_deviceTree->getCheckedChannels();
    if (checked.size() > kMaxChannels) {
        showMessage(tr("the selected channel is too much, the selected channel cann't more the 32"));
        return;
    }
    if (checked.isEmpty()) {
        showMessage(tr("Select Some Channels Please!"));
        return;
    }
    for (const sCheckedChannel& entry : checked)
        onGetedSearchedChannel(entry.deviceID, entry.channel);
    // The page ties this to its record toggle, so the result pane opens once the queries are out.
    emit noticeHasSelectedChannels(true);
}

void CPlaybackSearchDevice::onGetedSearchedChannel(long lDevID, int nChannel)
{
    if (m_searchNo >= 10)
        m_searchNo = 0;
    emit queryRecord(lDevID, nChannel, m_beginEdit->dateTime(), m_endEdit->dateTime(), typeCode(),
                     m_searchNo);
}

// ---- local panel -----------------------------------------------------------------------------

CPlaybackSearchLocal::CPlaybackSearchLocal(QWidget* parent) : CPlaybackSearchPanel(parent, 2, 3)
{
    setObjectName(QStringLiteral("PlaybackSearchLocal"));
    // "All" is looked up by its code, not its place; findData gives -1 when the code is absent,
    // and the first item is taken then.
    const int all = m_typeBox->findData(0);
    m_typeBox->setCurrentIndex(all >= 0 ? all : 0);
    connect(this, &CPlaybackSearchLocal::getSelectedChannels, m_deviceTree,
            &CDeviceTreeWidget::onGetSelectedChannels);
    connect(m_deviceTree, &CDeviceTreeWidget::channelSelected, this,
            &CPlaybackSearchLocal::onGetedSearchedChannel);
    connect(m_deviceTree, &CDeviceTreeWidget::noticeHasSelectedChannels, this,
            &CPlaybackSearchLocal::noticeHasSelectedChannels);
    connect(m_searchButton, &QToolButton::clicked, this, &CPlaybackSearchLocal::onSearch);
}

// Unlike the device search, this one asks about no download, sets no channel limit and numbers no
// query.
void CPlaybackSearchLocal::onSearch()
{
    if (!spanAccepted())
        return;
    // Must come before getSelectedChannels: the queries run inside that emit, and clearing the
    // views afterwards could wipe out their results.
    emit preSearchRecord();
    // The tree answers at once: a channelSelected per checked channel (each queried before the
    // next), then noticeHasSelectedChannels; with none checked it says so itself.
    emit getSelectedChannels();
}

void CPlaybackSearchLocal::onGetedSearchedChannel(long lDevID, int nChannel)
{
    emit queryRecord(lDevID, nChannel, m_beginEdit->dateTime(), m_endEdit->dateTime(), typeCode());
}
