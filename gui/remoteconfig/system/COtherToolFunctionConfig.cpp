/*
 * Runs a maintenance page with three separate jobs: choosing a firmware upgrade, editing the
 * automatic reboot and deletion settings, and moving the device configuration to or from a .cfg
 * file. The settings are loaded and saved through m_record. Upgrades are only announced, by a
 * signal whose pointer refers to a member buffer. Import reads the file first and then sends it,
 * while export asks the device first and writes the file when the answer arrives; the two have
 * separate buffers, share a single background task and remember their device so that a later
 * answer can be matched.
 */
#include "gui/remoteconfig/system/COtherToolFunctionConfig.h"
#include "gui/remoteconfig/FormKit.h"

#include "gui/app/BackgroundTask.h"
#include "gui/app/ClientSettings.h"
#include "gui/app/GlobalLogic.h"
#include "gui/widgets/Choosers.h"
#include "gui/widgets/FancyMessageBox.h"
#include "platform/fileguard/FileGuard.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

using namespace configrecords;

namespace {

constexpr int kAutoMaintain = 66;
// Names the same record in both directions: the import sends it and the export requests it.
constexpr int kImportExport = 67;
// Means the import was stored but needs a restart, so it counts as success in spite of its sign.
constexpr int kSavedNeedsReboot = -100;
constexpr int kMaxUpgradePath = 256; // bytes, the terminating NUL not counted, stay below this
constexpr size_t kOnlineVersionOffset = offsetof(AUTOMAINTAIN_UPGRADE_INFO, onlineFileName);

QToolButton* toolButton(QWidget* parent, const char* name, const QString& text)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(text);
    button->setMinimumSize(90, 28);
    return button;
}

using formkit::label;

int decimal(const QString& text)
{
    // " 7 " gives 7; empty text, letters and numbers too large for int give 0.
    bool ok = false;
    const int value = text.trimmed().toInt(&ok, 10);
    return ok ? value : 0;
}

} // namespace

COtherToolFunctionConfig::COtherToolFunctionConfig(QWidget* parent)
    : CConfigPageBase(parent), m_transfer(std::make_unique<DEVICEIMPORTANDEXPORT_CONFIG>()),
      m_import(std::make_unique<DEVICEIMPORTANDEXPORT_CONFIG>())
{
    std::memset(m_import.get(), 0, sizeof(DEVICEIMPORTANDEXPORT_CONFIG));
    setObjectName("COtherToolFunctionConfig");
    std::memset(m_transfer.get(), 0, sizeof(DEVICEIMPORTANDEXPORT_CONFIG));
    setConfigType(kAutoMaintain, &m_record, int(sizeof(AUTOMAINTAIN_UPGRADE_INFO)));

    auto* outer = new QGridLayout(this);
    outer->setContentsMargins(30, 20, 30, 20);
    outer->setVerticalSpacing(16);

    m_upgradeBox = new QGroupBox(tr("Upgrade"), this);
    m_upgradeBox->setObjectName("groupBoxUpgrade");
    auto* upgrade = new QGridLayout(m_upgradeBox);
    m_localLabel = label(m_upgradeBox, "labelLocalUpgrade", tr("Local Upgrade:"));
    m_fileLabel = label(m_upgradeBox, "labelFileName", tr("FileName"));
    m_filePath = formkit::lineEdit(m_upgradeBox, "lineEditFilePath", 0, formkit::Menu::Own);
    m_filePath->setMinimumWidth(260);
    m_browse = toolButton(m_upgradeBox, "toolButtonBrowse", tr("Browse"));
    m_localUpgrade = toolButton(m_upgradeBox, "toolButtonLocalUpgrade", tr("Upgrade"));
    m_onlineLabel = label(m_upgradeBox, "labelUpgradeOnlineUpgrade", tr("Online Upgrade:"));
    m_onlineVersionLabel = label(m_upgradeBox, "labelOnlineUpgradeVersion", QString());
    m_onlineUpgrade = toolButton(m_upgradeBox, "toolButtonOnlineUpgrade", tr("Upgrade"));
    upgrade->addWidget(m_localLabel, 0, 0);
    upgrade->addWidget(m_fileLabel, 0, 1);
    upgrade->addWidget(m_filePath, 0, 2);
    upgrade->addWidget(m_browse, 0, 3);
    upgrade->addWidget(m_localUpgrade, 0, 4);
    upgrade->addWidget(m_onlineLabel, 1, 0);
    upgrade->addWidget(m_onlineVersionLabel, 1, 1, 1, 2);
    upgrade->addWidget(m_onlineUpgrade, 1, 4);
    upgrade->setColumnStretch(2, 1);

    auto* maintenance = new QGroupBox(tr("Auto Maintenance"), this);
    maintenance->setObjectName("groupBoxAutoMaintenance");
    auto* grid = new QGridLayout(maintenance);
    m_rebootDay = new QComboBox(maintenance);
    m_rebootDay->setObjectName("comboBoxAutoReboot");
    // The index is stored in the record as it is: 0 never, 1 every day, 2 Sunday up to 8 Saturday.
    // Reordering or inserting an entry would change the meaning of saved settings.
    m_rebootDay->addItems({tr("Never"), tr("Everyday"), tr("Sunday"), tr("Monday"), tr("Tuesday"),
                           tr("Wednesday"), tr("Thursday"), tr("Friday"), tr("Saturday")});
    m_atLabel = label(maintenance, "labelAt", tr("At"));
    m_rebootHour = new QComboBox(maintenance);
    m_rebootHour->setObjectName("comboBoxAtTime");
    for (int h = 0; h < 24; ++h)
        m_rebootHour->addItem(QStringLiteral("%1:00").arg(h, 2, 10, QLatin1Char('0')));
    m_autoDelete = new QComboBox(maintenance);
    m_autoDelete->setObjectName("comboBoxAutoDelete");
    m_autoDelete->addItems({tr("DeleteNever"), tr("DeleteCustom")});
    m_daysAgo =
        formkit::numberEdit(maintenance, "lineEditDaysAgo", 0, 255, tr("DaysAgo"), 0, formkit::Menu::Own);
    m_daysAgo->setFixedWidth(60);
    m_daysAgoLabel = label(maintenance, "labelDaysAgo", tr("DaysAgo"));
    m_autoUpgradeLabel = label(maintenance, "labelOnlineUpgrade", tr("OnLineUpgrade"));
    m_autoUpgrade = formkit::checkBox(maintenance, "checkBoxAutoUpgrade", tr("AutoUpgrade"));
    for (QComboBox* box : {m_rebootDay, m_rebootHour, m_autoDelete})
        box->setMinimumWidth(120);
    grid->addWidget(label(maintenance, "labelAutoReboot", tr("AutoReboot")), 0, 0);
    grid->addWidget(m_rebootDay, 0, 1);
    grid->addWidget(m_atLabel, 0, 2);
    grid->addWidget(m_rebootHour, 0, 3);
    grid->addWidget(label(maintenance, "labelAutoDelete", tr("AutoDelete")), 1, 0);
    grid->addWidget(m_autoDelete, 1, 1);
    grid->addWidget(m_daysAgo, 1, 2);
    grid->addWidget(m_daysAgoLabel, 1, 3);
    grid->addWidget(m_autoUpgradeLabel, 2, 0);
    grid->addWidget(m_autoUpgrade, 2, 1);
    grid->setColumnStretch(4, 1);

    auto* transfer = new QGroupBox(tr("Import and Export"), this);
    transfer->setObjectName("groupBoxImportAndExport");
    auto* row = new QHBoxLayout(transfer);
    auto* importButton = toolButton(transfer, "toolButtonImportConfig", tr("ImportConfig"));
    auto* exportButton = toolButton(transfer, "toolButtonExportConfig", tr("ExportConfig"));
    row->addWidget(importButton);
    row->addSpacing(30);
    row->addWidget(exportButton);
    row->addStretch();

    outer->addWidget(m_upgradeBox, 0, 0);
    outer->addWidget(maintenance, 1, 0);
    outer->addWidget(transfer, 2, 0);
    outer->setRowStretch(3, 1);

    connect(m_browse, &QToolButton::clicked, this, &COtherToolFunctionConfig::onBtnLocalUpgradeBrowse);
    connect(m_localUpgrade, &QToolButton::clicked, this, &COtherToolFunctionConfig::onBtnLocalUpgradeUpgrade);
    connect(m_onlineUpgrade, &QToolButton::clicked, this,
            &COtherToolFunctionConfig::onBtnOnlineUpgradeUpgrade);
    // Connected after the boxes are filled, because adding the first item selects it and would run
    // the handlers.
    connect(m_rebootDay, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &COtherToolFunctionConfig::onAutoRebootDayChanged);
    connect(m_autoDelete, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &COtherToolFunctionConfig::onAutoDeleteChanged);
    connect(m_daysAgo, &QLineEdit::textChanged, this, &COtherToolFunctionConfig::onDaysAgoChanged);
    connect(importButton, &QToolButton::clicked, this, &COtherToolFunctionConfig::onBtnImportConfig);
    connect(exportButton, &QToolButton::clicked, this, &COtherToolFunctionConfig::onBtnExportConfig);

    m_fileWork = new BackgroundTask(this);
    // The .cfg file is read or written off the GUI thread; one at a time.
    connect(m_fileWork, &BackgroundTask::runningChanged, this, [importButton, exportButton](bool running) {
        importButton->setEnabled(!running);
        exportButton->setEnabled(!running);
    });
}

COtherToolFunctionConfig::~COtherToolFunctionConfig()
{
    // An export being written is completed, and an import read is sent, before the page goes.
    m_fileWork->finish();
}

bool COtherToolFunctionConfig::firmwareRuleMatches() const
{
    const QString board = getUpgradeBoardIdentifier();
    // QString::contains finds an empty string in any text, so without this return the build date
    // alone would decide whether the upgrade is withheld.
    if (board.isEmpty())
        return false;
    // strnlen stops at the field's end, so a text that fills the array without a NUL is not read
    // beyond it.
    const QString firmware = QString::fromLocal8Bit(
        m_record->firmware, int(strnlen(m_record->firmware, sizeof m_record->firmware)));
    return firmware.contains(board, Qt::CaseSensitive) && m_record->buildYear == 2014 &&
           m_record->buildMonth == 9 && m_record->buildDay == 26;
}

void COtherToolFunctionConfig::showOnlineVersion()
{
    const bool offered = m_record->onlineOffered != 0;
    m_onlineLabel->setVisible(offered);
    m_onlineVersionLabel->setVisible(offered);
    // The button is hidden first and shown only on the last path, so each early return after this
    // leaves it hidden.
    m_onlineUpgrade->setVisible(false);
    if (!offered)
        return;
    if (m_record->onlineCheck <= 0) {
        m_onlineVersionLabel->setText(tr("Online Failed"));
        return;
    }
    if (m_record->onlineFound <= 0) {
        m_onlineVersionLabel->setText(tr("Online Version New"));
        return;
    }
    // Zero-padded year-month-day makes text order equal date order: month 10 sorts after 09,
    // whereas an unpadded 9 would sort after 10.
    char local[32] = {};
    std::snprintf(local, sizeof local, "%04d-%02d-%02d", int(m_record->buildYear), int(m_record->buildMonth),
                  int(m_record->buildDay));
    // One byte more than the field, left at zero, ends the text even when the field has no NUL.
    char online[sizeof m_record->onlineDate + 1] = {};
    std::memcpy(online, m_record->onlineDate, sizeof m_record->onlineDate);
    if (std::strcmp(online, local) <= 0) {
        m_onlineVersionLabel->setText(tr("Online Version New"));
        return;
    }
    const QString file = QString::fromLocal8Bit(
        m_record->onlineFileName, int(strnlen(m_record->onlineFileName, sizeof m_record->onlineFileName)));
    // The V is kept: Board_V4.02.bin is shown as V4.02.bin.
    const int at = file.indexOf(QLatin1String("_V"));
    // Without "_V" the file name itself is the best the label can say.
    m_onlineVersionLabel->setText(at >= 0 ? file.mid(at + 1) : file);
    m_onlineUpgrade->setVisible(true);
}

void COtherToolFunctionConfig::onUpdateConfig(int nType, long lDeviceID, int nChannel, char* pConfig)
{
    if (nType != configType() || lDeviceID != ConfigTarget.lDeviceID || nChannel != ConfigTarget.nChannel)
        return;
    m_filePath->clear();
    // The rule is decided anew on every load: a device it does not match shows the upgrade again.
    const bool withheld = firmwareRuleMatches();
    for (QWidget* w :
         std::initializer_list<QWidget*>{m_localLabel, m_fileLabel, m_filePath, m_browse, m_localUpgrade})
        w->setVisible(!withheld);
    showOnlineVersion();
    // Hiding the box takes the online part away as well, whatever showOnlineVersion decided.
    m_upgradeBox->setVisible(!withheld);

    // Going through -1 makes the next setCurrentIndex a real change even when the new value equals
    // the old one, so the handlers run and refresh what is shown beside the boxes. They ignore the
    // -1 itself.
    m_rebootDay->setCurrentIndex(-1);
    m_rebootHour->setCurrentIndex(-1);
    m_autoDelete->setCurrentIndex(-1);
    m_rebootDay->setCurrentIndex(
        m_record->rebootDay >= 0 && m_record->rebootDay < m_rebootDay->count() ? m_record->rebootDay : -1);
    m_rebootHour->setCurrentIndex(m_record->rebootHour >= 0 && m_record->rebootHour < m_rebootHour->count()
                                      ? m_record->rebootHour
                                      : -1);
    // The record has a single number for both fields: 0 means never, and 30 selects DeleteCustom
    // with 30 in the field. For never, the hidden field is given 1, so switching to custom starts
    // with a usable value.
    m_autoDelete->setCurrentIndex(m_record->deleteDays > 0 ? 1 : 0);
    m_daysAgo->setText(m_record->deleteDays > 0 ? QString::number(m_record->deleteDays)
                                                : QStringLiteral("1"));

    const bool autoUpgrade = m_record->maintainOffered != 0 && m_record->upgradeOffered != 0;
    m_autoUpgradeLabel->setVisible(autoUpgrade);
    m_autoUpgrade->setVisible(autoUpgrade);
    if (autoUpgrade)
        m_autoUpgrade->setChecked(m_record->autoUpgrade != 0);
    CConfigPageBase::onUpdateConfig(nType, lDeviceID, nChannel, pConfig);
}

void COtherToolFunctionConfig::onSaveConfig()
{
    m_record->rebootDay = m_rebootDay->currentIndex();
    m_record->rebootHour = m_rebootHour->currentIndex();
    // The day count is written only for DeleteCustom; otherwise 0 is stored, which the next load
    // shows as never.
    m_record->deleteDays = m_autoDelete->currentIndex() == 1 ? decimal(m_daysAgo->text()) : 0;
    // isHidden asks only about this box, whereas isVisible is also false while the page around it
    // is hidden. Where auto upgrade is not offered, the record's value goes back unchanged.
    if (!m_autoUpgrade->isHidden())
        m_record->autoUpgrade = m_autoUpgrade->isChecked() ? 1 : 0;
    CConfigPageBase::onSaveConfig();
}

void COtherToolFunctionConfig::onAutoRebootDayChanged(int index)
{
    // -1 comes from the reset in onUpdateConfig or from a value outside the list, and leaves the
    // widgets as they are.
    if (index < 0)
        return;
    m_atLabel->setVisible(index > 0);
    m_rebootHour->setVisible(index > 0);
}

void COtherToolFunctionConfig::onAutoDeleteChanged(int index)
{
    if (index < 0)
        return;
    m_daysAgo->setVisible(index > 0);
    m_daysAgoLabel->setVisible(index > 0);
}

void COtherToolFunctionConfig::onDaysAgoChanged(const QString& text)
{
    const int value = decimal(text);
    // 300 becomes 255; 0, letters or an emptied field become 1 at once. setText raises textChanged
    // again, and that second pass ends because both replacements lie within the range.
    if (value > 255)
        m_daysAgo->setText(QStringLiteral("255"));
    else if (value <= 0)
        m_daysAgo->setText(QStringLiteral("1"));
}

// ---- Upgrade ----

void COtherToolFunctionConfig::onBtnLocalUpgradeBrowse()
{
    const QString path =
        kit::chooseOpenFile(this, tr("Upgrade File"), QStringLiteral("/"), tr("Bin (*.bin)"));
    if (path.isEmpty())
        return;
    // The limit is on encoded bytes, not characters: 255 bytes pass and 256 do not, and one
    // non-ASCII letter can take several.
    if (path.toLocal8Bit().size() >= kMaxUpgradePath) {
        showMessage(tr("The upgrade filepath is too long!"));
        return;
    }
    m_filePath->setText(path);
}

void COtherToolFunctionConfig::onBtnLocalUpgradeUpgrade()
{
    // The text need not come from the browse dialog, so the checks made there are repeated here.
    const QString path = m_filePath->text();
    if (path.isEmpty()) {
        showMessage(tr("Please select a upgrade file!"));
        return;
    }
    // Kept in a member because the signal passes a bare pointer, which would dangle if the bytes
    // were local and a receiver held on to it.
    m_upgradePath = path.toLocal8Bit();
    if (m_upgradePath.size() >= kMaxUpgradePath) {
        showMessage(tr("The upgrade filepath is too long!"));
        return;
    }
    emit startUpgrade(m_upgradePath.data(), int(path.size()), 0);
    emit returnToMainPanel();
}

void COtherToolFunctionConfig::onBtnOnlineUpgradeUpgrade()
{
    std::memset(m_onlineVersion, 0, sizeof m_onlineVersion);
    // Copied out of the record, so that a later load cannot change the name under a receiver still
    // holding the pointer.
    std::memcpy(m_onlineVersion, reinterpret_cast<const char*>(m_record) + kOnlineVersionOffset,
                sizeof m_onlineVersion);
    emit startUpgrade(m_onlineVersion, kOnlineVersionSize, 1);
    emit returnToMainPanel();
}

// ---- Import and export ----

void COtherToolFunctionConfig::onBtnImportConfig()
{
    const QString path =
        kit::chooseOpenFile(this, tr("Import Config File"), QStringLiteral("/"), tr("Cfg (*.cfg)"));
    if (path.isEmpty())
        return;
    // Checked after the dialog, since other file work could have begun while it was open; the
    // chosen file is then dropped.
    if (m_fileWork->isRunning())
        return;
    // Captured now, because the page may be bound to another device by the time the file has been
    // read.
    const long device = ConfigTarget.lDeviceID;
    const int channel = ConfigTarget.nChannel;
    // The file may lie on a slow disk: it is read off the GUI thread, and sent once read.
    auto bytes = std::make_shared<QByteArray>();
    // Shared by the two functions below: the first sets it on the worker, the second looks at it
    // once that has ended.
    auto opened = std::make_shared<bool>(false);
    m_fileWork->start(
        [bytes, opened, path] {
            QFile file;
            if (!pelko::fileguard::openForReading(&file, path, pelko::fileguard::kAnySize).loaded())
                return;
            *opened = true;
            *bytes = file.read(kExportDataSize);
        },
        [this, bytes, opened, device, channel] {
            if (!*opened)
                return;
            // Zeroing first leaves no bytes of an earlier, longer import behind the new data.
            std::memset(m_import.get(), 0, sizeof(DEVICEIMPORTANDEXPORT_CONFIG));
            // The copy has no check of its own: it relies on the read above stopping at
            // kExportDataSize.
            std::memcpy(m_import->data, bytes->constData(), size_t(bytes->size()));
            m_import->length = int32_t(bytes->size());
            // Noted before sending, so that the result handler recognises the answer however soon
            // it comes.
            m_importDevice = device;
            if (CGlobalLogic* facade = CGlobalLogic::instance())
                facade->setDeviceConfig(device, channel, kImportExport, m_import.get(),
                                        int(sizeof(DEVICEIMPORTANDEXPORT_CONFIG)));
        });
}

void COtherToolFunctionConfig::onUpdateDeviceImportConfigResult(long lDeviceID, int, int, int nResult)
{
    // Another device's import is not this page's.
    if (lDeviceID != m_importDevice)
        return;
    // Ends the wait, so a repeated report for the same import is ignored.
    m_importDevice = -1;
    if (nResult > 0) {
        showMessage(tr("Import Config Success!"));
    } else if (nResult == kSavedNeedsReboot) {
        // The reboot's own report follows at once: it waits until this one has been read.
        showMessageInFull(tr("Import Config Success!"));
        if (CGlobalLogic* facade = CGlobalLogic::instance())
            facade->rebootDevice(lDeviceID);
        emit returnToMainPanel();
    } else {
        showMessage(tr("Import Config Failed!"));
    }
}

void COtherToolFunctionConfig::onBtnExportConfig()
{
    const QString directory = kit::chooseFolder(this, tr("Export Config File"), QStringLiteral("/"));
    if (directory.isEmpty())
        return;
    // The answer comes later through onUpdateExportDeviceConfig, so folder and device are
    // remembered until then; a new request replaces those of an earlier one.
    m_exportDirectory = directory;
    m_exportDevice = ConfigTarget.lDeviceID;
    m_exportChannel = ConfigTarget.nChannel;
    std::memset(m_transfer.get(), 0, sizeof(DEVICEIMPORTANDEXPORT_CONFIG));
    if (CGlobalLogic* facade = CGlobalLogic::instance())
        facade->getDeviceConfig(m_exportDevice, m_exportChannel, kImportExport, m_transfer.get(),
                                int(sizeof(DEVICEIMPORTANDEXPORT_CONFIG)), -1);
}

QString COtherToolFunctionConfig::exportFileName(const QString& deviceName, const QDateTime& when)
{
    QString name;
    // Separators would lead out of the chosen folder, so each becomes an underscore, as do a colon
    // and control characters: Gate/1:A turns into Gate_1_A.
    for (const QChar c : deviceName)
        name += (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':') ||
                 c.unicode() < 0x20 || c.unicode() == 0x7f)
                    ? QLatin1Char('_')
                    : c;
    // Runs after the replacement, so ../x is first .._x and ends as _x.
    while (name.startsWith(QLatin1Char('.')))
        name.remove(0, 1);
    return QStringLiteral("Cfg_") + name + QLatin1Char('_') + when.toString(QStringLiteral("yyyyMMddhhmm")) +
           QStringLiteral("_.cfg");
}

void COtherToolFunctionConfig::onUpdateExportDeviceConfig(long lDeviceID, int nChannel, int nType,
                                                          char* pConfig, int nResult)
{
    // The device must be both the page's current one and the one that was asked. m_exportDevice is
    // set back to -1 below, so a second answer to the same request writes no file.
    if (nResult <= 0 || nType != kImportExport || lDeviceID != ConfigTarget.lDeviceID ||
        nChannel != ConfigTarget.nChannel || lDeviceID != m_exportDevice || m_exportDirectory.isEmpty())
        return;
    m_exportDevice = -1;
    // Without a pointer the answer is taken from m_transfer, the buffer the request handed over.
    const auto* answer =
        pConfig ? reinterpret_cast<const DEVICEIMPORTANDEXPORT_CONFIG*>(pConfig) : m_transfer.get();
    // The length comes with the answer; the clamp keeps the copy below within kExportDataSize and
    // turns a negative length into an empty file.
    const int length = std::clamp(int(answer->length), 0, kExportDataSize);
    const QString deviceName =
        QString::fromLocal8Bit(answer->name, int(strnlen(answer->name, sizeof answer->name)));
    const QString path =
        QDir(m_exportDirectory).filePath(exportFileName(deviceName, QDateTime::currentDateTime()));
    // Copied out of the record here: the library may write the next export's answer into it.
    const QByteArray data(answer->data, length);
    auto written = std::make_shared<bool>(false);
    // The file is written off the GUI thread; an export finished meanwhile is awaited first.
    m_fileWork->finish();
    m_fileWork->start(
        [written, path, data] {
            // A second export in the same minute replaces the first. Opened without waiting: a
            // pipe of that name would hold the write, and the page's end, forever.
            const int fd = ::open(QFile::encodeName(path).constData(),
                                  O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0666);
            // Something else may already exist under that name, so only a regular file is written;
            // a device or a pipe is closed without a byte sent to it.
            struct stat info;
            if (fd < 0 || ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
                if (fd >= 0)
                    ::close(fd);
                return;
            }
            QFile file;
            // Once this succeeds the QFile closes the descriptor; until then it has to be closed
            // by hand.
            if (!file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
                ::close(fd);
                return;
            }
            *written = file.write(data) == data.size() && file.flush();
        },
        [this, written, path] {
            // The remembered path and the success message follow only a complete write and flush.
            if (!*written)
                return;
            m_lastExportFile = path;
            showMessage(tr("Export Config Success!"));
        });
}
