/*
 * Turns a recorder's status record into a read-only table with one row per channel. The
 * constructor builds the empty table, and each matching onUpdateConfig clears and refills it from
 * m_record, passing state words through stateText for translation. Nothing flows back from the
 * table to the record.
 */
#include "gui/remoteconfig/channel/CDigitalChannelStatusConfig.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QHeaderView>
#include <QStandardItemModel>
#include <QTableView>
#include <cstring>

namespace {

// Each word is both the text compared with the record and the key for its translation, so its
// spelling must stay exactly as it is. The macro only marks the words for extraction; stateText
// translates them at run time under the same context name.
const char* const kStates[] = {
    QT_TRANSLATE_NOOP("CDigitalChannelStatusConfig", "Offline"),
    QT_TRANSLATE_NOOP("CDigitalChannelStatusConfig", "ExceedMaxLink"),
    QT_TRANSLATE_NOOP("CDigitalChannelStatusConfig", "None"),
    QT_TRANSLATE_NOOP("CDigitalChannelStatusConfig", "NoConfig"),
    QT_TRANSLATE_NOOP("CDigitalChannelStatusConfig", "NoLogin"),
    QT_TRANSLATE_NOOP("CDigitalChannelStatusConfig", "NoConnect"),
    QT_TRANSLATE_NOOP("CDigitalChannelStatusConfig", "Connected"),
    QT_TRANSLATE_NOOP("CDigitalChannelStatusConfig", "UnKnown"),
    QT_TRANSLATE_NOOP("CDigitalChannelStatusConfig", "ForbitLocalIP"),
    QT_TRANSLATE_NOOP("CDigitalChannelStatusConfig", "LoginFailed"),
};

// The length is capped at the array size, as a completely filled field has no terminator.
template <size_t N> QString local(const char (&field)[N])
{
    return QString::fromLocal8Bit(field, qsizetype(strnlen(field, N)));
}

QStandardItem* cell(const QString& text)
{
    auto* item = new QStandardItem(text);
    item->setTextAlignment(Qt::AlignCenter);
    item->setEditable(false);
    return item;
}

} // namespace

CDigitalChannelStatusConfig::CDigitalChannelStatusConfig(QWidget* parent) : CConfigPageBase(parent)
{
    setObjectName("CDigitalChannelStatusConfig");
    setWindowTitle("CDigitalChannelStatusConfig");
    m_table = new QTableView(this);
    m_table->setObjectName("tableViewDigitalChannelStatus");
    auto* grid = new QGridLayout(this);
    grid->addWidget(m_table, 0, 0);
    setConfigType(68, &m_record, int(sizeof(configrecords::SDK_NetDecorderChnStatusAll)));
    m_model = new QStandardItemModel(0, 4, this);
    m_model->setHorizontalHeaderLabels(
        {tr("Channel"), tr("Max Resolution"), tr("Current Resolution"), tr("Connect Status")});
    // The model goes in before the widths are set, because a header without columns has no
    // sections to resize.
    m_table->setModel(m_model);
    const int widths[] = {100, 150, 150, 150};
    for (int c = 0; c < 4; ++c)
        m_table->setColumnWidth(c, widths[c]);
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->horizontalHeader()->setSectionsClickable(false);
    m_table->horizontalHeader()->setSortIndicatorShown(false);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->verticalHeader()->hide();
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
}

QString CDigitalChannelStatusConfig::stateText(const QString& state)
{
    // The comparison is exact and case-sensitive: "Offline" is translated, "offline" comes back
    // unchanged.
    for (const char* word : kStates)
        if (state == QLatin1String(word))
            return QCoreApplication::translate("CDigitalChannelStatusConfig", word);
    return state;
}

void CDigitalChannelStatusConfig::onUpdateConfig(int nType, long lDeviceID, int nChannel, char* pConfig)
{
    if (nType != configType() || lDeviceID != ConfigTarget.lDeviceID || nChannel != ConfigTarget.nChannel)
        return;
    // Old rows go first, so a repeated update replaces the table instead of adding to it.
    m_model->removeRows(0, m_model->rowCount());
    const QString unknown = tr("UnKnown");
    for (const configrecords::SDK_NetDecorderChnStatus& s : m_record->channels) {
        // The first empty name ends the list; entries behind it aren't shown even if they are
        // filled.
        if (!s.name[0])
            break;
        QString most = local(s.maxResolution);
        // The largest resolution is replaced only when the whole text matches, whereas below just
        // the "0x0" part of the current one is exchanged and text around it stays.
        if (most == QLatin1String("Unknown") || most == QLatin1String("0x0"))
            most = unknown;
        QString current = local(s.currentResolution);
        if (current == QLatin1String("Unknown"))
            current = unknown;
        else
            current.replace(QLatin1String("0x0"), unknown);
        m_model->appendRow({cell(local(s.name)), cell(most), cell(current), cell(stateText(local(s.state)))});
    }
    CConfigPageBase::onUpdateConfig(nType, lDeviceID, nChannel, pConfig);
}

// Adds no step of its own, as the table holds no input to collect; the outcome is left to the base
// class.
void CDigitalChannelStatusConfig::onSaveConfig()
{
    CConfigPageBase::onSaveConfig();
}
