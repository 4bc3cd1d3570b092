/*
 * Keeps a set of tabs over the network pages and passes Apply and OK to the page in front. Each
 * show empties the tab bar and fills it again from the bound device's abilities, while the pages
 * stay in an array indexed by table row. The tab table, the Row enum and makePage() must therefore
 * agree on the rows. Saving itself is left to the page; this widget's signals only relay between
 * the window and the pages connected to them.
 */
#include "gui/remoteconfig/network/CNetworkConfig.h"
#include "gui/remoteconfig/ConfigTabs.h"

#include "gui/remoteconfig/ConfigTarget.h"
#include "gui/remoteconfig/network/NetworkPages.h"

#include <QCoreApplication>
#include <QFrame>
#include <QGridLayout>
#include <QShowEvent>
#include <QTabWidget>
#include <QToolButton>

namespace {

// Tested before the ability lookup, so -1 is never passed to has().
constexpr int kAlways = -1;

struct TabRow
{
    const char* title;
    int ability; // the ability byte that offers the tab, or kAlways
};

// In tab order; the index is CNetworkConfig::Row.
const TabRow kTabRows[CNetworkConfig::RowCount] = {
    {QT_TRANSLATE_NOOP("CNetworkConfig", "TCP/IP"), kAlways},
    {QT_TRANSLATE_NOOP("CNetworkConfig", "DAS"), 44},
    {QT_TRANSLATE_NOOP("CNetworkConfig", "Cloud"), 47},
    {QT_TRANSLATE_NOOP("CNetworkConfig", "Email"), 25},
    {QT_TRANSLATE_NOOP("CNetworkConfig", "FTP"), 34},
    {QT_TRANSLATE_NOOP("CNetworkConfig", "DDNS"), 24},
    {QT_TRANSLATE_NOOP("CNetworkConfig", "PPPOE"), 28},
    {QT_TRANSLATE_NOOP("CNetworkConfig", "RTSP"), 41},
};

} // namespace

CNetworkConfig::CNetworkConfig(QWidget* parent) : QWidget(parent)
{
    setObjectName("CNetworkConfig");
    m_tabs = configtabs::makeTabs(this);
    const configtabs::Buttons buttons = configtabs::layOut(this, m_tabs, tr("Apply"), tr("OK"), tr("Cancel"));
    m_apply = buttons.apply;
    m_ok = buttons.ok;
    m_cancel = buttons.cancel;

    connect(m_apply, &QToolButton::clicked, this, &CNetworkConfig::onApply);
    connect(m_ok, &QToolButton::clicked, this, &CNetworkConfig::onOk);
    // Slots called directly run in the order they were connected, so onCancel() comes before the
    // signal that leaves the tab.
    connect(m_cancel, &QToolButton::clicked, this, &CNetworkConfig::onCancel);
    connect(m_cancel, &QToolButton::clicked, this, &CNetworkConfig::returnToMainPanel);
}

CConfigPageBase* CNetworkConfig::page(int row) const
{
    return row >= 0 && row < RowCount ? m_pages[size_t(row)] : nullptr;
}

// Pages are made as children of this widget, so Qt deletes them with it. buildTabs() calls this
// only for a row that has no page yet, so the mail page's connection is made once.
CConfigPageBase* CNetworkConfig::makePage(int row)
{
    switch (row) {
    case RowTCPIP:
        return new CNetTCPIPConfig(this);
    case RowDAS:
        return new CNetDASConfig(this);
    case RowCloud:
        return new CNetQuorCloudConfig(this);
    case RowEmail: {
        auto* email = new CNetEmailConfig(this);
        connect(this, &CNetworkConfig::updateNetEmailTestResult, email,
                &CNetEmailConfig::onUpdateNetEmailTestResult);
        return email;
    }
    case RowFTP:
        return new CNetFTPConfig(this);
    case RowDDNS:
        return new CNetDDNSConfig(this);
    case RowPPPOE:
        return new CNetPPOEConfig(this);
    case RowRTSP:
        return new CNetRTSPConfig(this);
    default:
        return nullptr;
    }
}

// Without an ability block only TCP/IP is offered. A device with just abilities 44 and 25 gets
// TCP/IP, DAS and Email at tabs 0, 1 and 2, although Email is row 3: a tab index is not a row
// index.
void CNetworkConfig::buildTabs()
{
    const SDK_SystemFunction* ability = ConfigTarget.pSystemFunction;
    m_tabs->clear();
    // clear() takes the pages out without deleting them. They are hidden here so that one whose
    // tab does not come back is not left in sight.
    for (CConfigPageBase* page : m_pages) {
        if (page)
            page->hide();
    }
    for (int row = 0; row < RowCount; ++row) {
        const TabRow& tab = kTabRows[row];
        if (tab.ability != kAlways && !(ability && ability->has(tab.ability)))
            continue;
        // A reference into the array, so that a page made here is kept and found again on the next
        // show.
        CConfigPageBase*& page = m_pages[size_t(row)];
        if (!page)
            page = makePage(row);
        m_tabs->addTab(page, tr(tab.title));
    }
    m_tabs->setCurrentIndex(0);
}

void CNetworkConfig::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (event->type() == QEvent::Show)
        buildTabs();
}

// Null while there are no tabs, as before the first show; onApply() then saves nothing.
CConfigPageBase* CNetworkConfig::currentPage() const
{
    return qobject_cast<CConfigPageBase*>(m_tabs->currentWidget());
}

void CNetworkConfig::onApply()
{
    if (CConfigPageBase* page = currentPage())
        page->onSaveConfig();
}

void CNetworkConfig::onOk()
{
    onApply();
    emit returnToMainPanel();
}

void CNetworkConfig::onCancel() {}

// ---- Empty forms ----

namespace {

// The class name is both translation context and source text, so without a translation the title
// is the class name itself.
void setupEmptyForm(QWidget* form, const char* className)
{
    if (form->objectName().isEmpty())
        form->setObjectName(QString::fromLatin1(className));
    form->resize(400, 300);
    form->setWindowTitle(QCoreApplication::translate(className, className));
}

} // namespace

COverPlayDisPlayWidget::COverPlayDisPlayWidget(QWidget* parent) : QWidget(parent)
{
    setupEmptyForm(this, "COverPlayDisPlayWidget");
}

CNetDHCPConfig::CNetDHCPConfig(QWidget* parent) : QWidget(parent)
{
    setupEmptyForm(this, "CNetDHCPConfig");
}

CNetMultiCast::CNetMultiCast(QWidget* parent) : QWidget(parent)
{
    setupEmptyForm(this, "CNetMultiCast");
}

void CNetworkConfig::connectWifiSearch(CNetWifiConfig* page)
{
    // With UniqueConnection a second call for the same page adds no second connection, which would
    // deliver each request and answer twice.
    connect(page, &CNetWifiConfig::emitSearchWifiDevices, this, &CNetworkConfig::emitSearchWifiDevices,
            Qt::UniqueConnection);
    connect(this, &CNetworkConfig::getSeviceWifiDevices, page, &CNetWifiConfig::ongetSeviceWifiDevices,
            Qt::UniqueConnection);
}

void CNetworkConfig::connectPushMessage(CNetPMSConfig* page)
{
    connect(page, &CNetPMSConfig::emitclearPhoneInfoNum, this, &CNetworkConfig::emitclearPhoneInfoNum,
            Qt::UniqueConnection);
    connect(this, &CNetworkConfig::updateNetPMSClearPhoneInfoNum, page,
            &CNetPMSConfig::onUpdateNetPMSClearPhoneInfoNum, Qt::UniqueConnection);
}
