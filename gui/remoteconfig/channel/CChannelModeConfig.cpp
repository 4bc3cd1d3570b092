/*
 * Turns the channel mode record into a table with one row per mode and a column for each
 * resolution that some mode uses. An answer for the current target rebuilds columns, rows and
 * playback figures from m_record. A click moves the check mark and shows that row's playback
 * figures, but the record changes only in onSaveConfig, which writes the checked row into
 * modeInForce and leaves the sending to the base class. Row numbers therefore have to stay equal
 * to mode indexes.
 */
#include "gui/remoteconfig/channel/CChannelModeConfig.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QStandardItemModel>
#include <QTableView>
#include <algorithm>
#include <vector>

using configrecords::CHANNEL_MODE_CONFIG;

namespace {

// One possible table column: its heading, and the index of its channel count within a mode's
// counts array.
struct Column
{
    const char* title;
    int offset;
};

// The resolutions of each group, in column order, with their byte in a mode entry.
const Column kVirtual[] = {{"AHDH", 35}, {"AHDNH", 44}, {"AHDM", 34}, {"AHDL", 33}, {"D1", 32}, {"HD1", 37},
                           {"CIF", 36},  {"4M", 45},    {"720N", 46}, {"3M", 41},   {"5M", 42}, {"4K", 48},
                           {"3M_N", 49}, {"4M_N", 50},  {"5M_N", 51}, {"4K_N", 52}};
// Headings recur in both groups: D1 is byte 32 in the virtual group and byte 0 here. A column is
// told apart by its offset, not by its title.
const Column kNetwork[] = {{"1080P", 3}, {"960P", 8},  {"720P", 2},   {"960H", 1},  {"D1", 0},
                           {"3M", 9},    {"5M", 10},   {"1080N", 12}, {"4M", 13},   {"720N", 14},
                           {"4K", 16},   {"3M_N", 17}, {"4M_N", 18},  {"5M_N", 19}, {"4K_N", 20}};
// These two also index a mode's counts, but neither offset is in the tables above, so they never
// become columns; showPlayback reads them.
constexpr int kPlaybackMax = 6;
constexpr int kPlaybackDefault = 38;

QStandardItem* centred(const QString& text)
{
    auto* item = new QStandardItem(text);
    item->setTextAlignment(Qt::AlignCenter);
    item->setEditable(false);
    return item;
}

} // namespace

CChannelModeConfig::CChannelModeConfig(QWidget* parent) : CConfigPageBase(parent)
{
    setObjectName("CChannelModeConfig");
    setWindowTitle("CChannelModeConfig");
    m_ui.grid = new QGridLayout(this);
    m_ui.labelVirtualChannel = new QLabel(tr("VirtualChannel"), this);
    m_ui.widgetSpace = new QWidget(this);
    m_ui.widgetSpace->setMinimumWidth(200);
    m_ui.labelNetChannel = new QLabel(tr("NetChannel"), this);
    m_ui.tableViewChannelMode = new QTableView(this);
    m_ui.labelPlayback = new QLabel(tr("PlayBackMaxSupport"), this);
    // The figures 4 and 2 only fill the labels until showPlayback sets real ones.
    m_ui.labelPlsybackNum = new QLabel("4", this);
    m_ui.labelPlaybackDefault = new QLabel(tr("PlaybackDefault"), this);
    m_ui.labelPlaybackDefaultNum = new QLabel("2", this);
    m_ui.grid->addWidget(m_ui.labelVirtualChannel, 0, 0, 1, 2, Qt::AlignCenter);
    m_ui.grid->addWidget(m_ui.widgetSpace, 0, 2);
    m_ui.grid->addWidget(m_ui.labelNetChannel, 0, 3, 1, 2, Qt::AlignCenter);
    m_ui.grid->addWidget(m_ui.tableViewChannelMode, 1, 0, 1, 5);
    m_ui.grid->addWidget(m_ui.labelPlayback, 2, 0);
    m_ui.grid->addWidget(m_ui.labelPlsybackNum, 2, 1);
    m_ui.grid->addWidget(m_ui.labelPlaybackDefault, 2, 3);
    m_ui.grid->addWidget(m_ui.labelPlaybackDefaultNum, 2, 4);

    // The base is given the address of the m_record pointer and the record's size; this class
    // itself never assigns m_record.
    setConfigType(69, &m_record, int(sizeof(CHANNEL_MODE_CONFIG)));
    m_model = new QStandardItemModel(this);
    QTableView* table = m_ui.tableViewChannelMode;
    table->setModel(m_model);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->verticalHeader()->hide();
    table->horizontalHeader()->setStretchLastSection(true);
    table->horizontalHeader()->setSectionsClickable(false);
    table->horizontalHeader()->setSortIndicatorShown(true);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    connect(table, &QTableView::clicked, this, &CChannelModeConfig::onClickedDevicesTable);
}

// The count comes from the record and bounds the loops over modes[], so it is forced into
// 0..kChannelModesMax; a count of -1 gives no rows.
int CChannelModeConfig::modeCount() const
{
    return std::clamp(m_record->modeCount, 0, configrecords::kChannelModesMax);
}

// Answers for another type, device or channel than the current target are dropped. The table is
// filled from m_record; pConfig is only handed on to the base at the end.
void CChannelModeConfig::onUpdateConfig(int nType, long lDeviceID, int nChannel, char* pConfig)
{
    if (nType != configType() || lDeviceID != ConfigTarget.lDeviceID || nChannel != ConfigTarget.nChannel)
        return;
    // An earlier answer may have hidden these, so they are shown again before the new columns
    // decide.
    m_ui.labelVirtualChannel->show();
    m_ui.widgetSpace->show();
    m_ui.labelNetChannel->show();

    const int modes = modeCount();
    // A column is kept if at least one mode has a nonzero count in it; a resolution that is 0 in
    // all modes gets no column.
    auto used = [&](const Column& c) {
        for (int m = 0; m < modes; ++m)
            if (m_record->modes[m].counts[c.offset])
                return true;
        return false;
    };
    std::vector<Column> virtualColumns, networkColumns;
    for (const Column& c : kVirtual)
        if (used(c))
            virtualColumns.push_back(c);
    for (const Column& c : kNetwork)
        if (used(c))
            networkColumns.push_back(c);

    // Each present group opens with a blank column; the table's first column carries the checks.
    std::vector<int> offsets; // -1 for a group's blank column
    // m_titles and offsets grow in step, one entry per table column. With D1 in the virtual group
    // and 1080P and 720P in the network group, the titles are blank, D1, blank, 1080P, 720P and
    // the offsets -1, 32, -1, 3, 2.
    m_titles.clear();
    for (const std::vector<Column>* group : {&virtualColumns, &networkColumns}) {
        if (group->empty())
            continue;
        m_titles << " ";
        offsets.push_back(-1);
        for (const Column& c : *group) {
            m_titles << QString::fromLatin1(c.title);
            offsets.push_back(c.offset);
        }
    }
    // clear() drops the headings along with the rows, so the headings are set after it.
    m_model->clear();
    m_model->setHorizontalHeaderLabels(m_titles);
    if (!m_titles.isEmpty()) {
        // The width is shared out evenly but not below 50 pixels: 800 over 5 columns gives 160,
        // over 20 it would give 40 and becomes 50.
        const int width = std::max(50, m_ui.tableViewChannelMode->width() / int(m_titles.size()));
        for (int c = 0; c < m_titles.size(); ++c)
            m_ui.tableViewChannelMode->setColumnWidth(c, width);
    }
    // With one group only, the other group's heading and the spacer go. With both or neither, all
    // three stay.
    if (!virtualColumns.empty() && networkColumns.empty()) {
        m_ui.widgetSpace->hide();
        m_ui.labelNetChannel->hide();
    } else if (virtualColumns.empty() && !networkColumns.empty()) {
        m_ui.labelVirtualChannel->hide();
        m_ui.widgetSpace->hide();
    }

    for (int m = 0; m < modes; ++m) {
        QList<QStandardItem*> row;
        for (size_t c = 0; c < offsets.size(); ++c) {
            if (offsets[c] < 0) {
                QStandardItem* blank = centred(QString());
                // Only the table's first column can be checked; the blank that opens a second
                // group is a plain separator.
                if (c == 0) {
                    blank->setCheckable(true);
                    // A modeInForce beyond the listed modes leaves all rows unchecked.
                    blank->setCheckState(m == m_record->modeInForce ? Qt::Checked : Qt::Unchecked);
                }
                row << blank;
                continue;
            }
            const int count = m_record->modes[m].counts[offsets[c]];
            row << centred(count ? QString::number(count) : QStringLiteral("."));
        }
        if (!row.isEmpty())
            m_model->appendRow(row);
    }
    showPlayback(m_record->modeInForce);
    CConfigPageBase::onUpdateConfig(nType, lDeviceID, nChannel, pConfig);
}

// Shows the playback figures of one mode. An index outside the modes array counts as 0 and 0,
// which hides all four labels, as does a record without playbackValid. The default pair appears
// only when it differs from the maximum: 16 and 4 show both, 16 and 16 show the maximum alone.
void CChannelModeConfig::showPlayback(int mode)
{
    const bool inRange = mode >= 0 && mode < configrecords::kChannelModesMax;
    const int most = inRange ? m_record->modes[mode].counts[kPlaybackMax] : 0;
    const int usual = inRange ? m_record->modes[mode].counts[kPlaybackDefault] : 0;
    const bool shown = m_record->playbackValid && most;
    m_ui.labelPlayback->setVisible(shown);
    m_ui.labelPlsybackNum->setVisible(shown);
    m_ui.labelPlsybackNum->setText(QString::number(most));
    m_ui.labelPlaybackDefault->setVisible(shown && usual != most);
    m_ui.labelPlaybackDefaultNum->setVisible(shown && usual != most);
    m_ui.labelPlaybackDefaultNum->setText(QString::number(usual));
}

// Keeps the check marks exclusive: the clicked row ends up checked, even if it was already, and
// the others unchecked. The row index doubles as the mode index for showPlayback.
void CChannelModeConfig::onClickedDevicesTable(const QModelIndex& index)
{
    if (!index.isValid() || index.model() != m_model)
        return;
    for (int r = 0; r < m_model->rowCount(); ++r)
        if (QStandardItem* item = m_model->item(r, 0))
            item->setCheckState(r == index.row() ? Qt::Checked : Qt::Unchecked);
    m_ui.tableViewChannelMode->selectRow(index.row());
    showPlayback(index.row());
}

void CChannelModeConfig::onSaveConfig()
{
    if (refuseUntilLoaded())
        return;
    // The first checked row wins. If no row is checked, modeInForce keeps the value it came with.
    for (int r = 0; r < m_model->rowCount(); ++r) {
        QStandardItem* item = m_model->item(r, 0);
        if (item && item->checkState() == Qt::Checked) {
            m_record->modeInForce = r;
            break;
        }
    }
    CConfigPageBase::onSaveConfig();
}
