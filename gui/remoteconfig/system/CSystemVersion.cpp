/*
 * Builds the version page's form and fills it from the page buffer each time a matching read
 * arrives. onUpdateConfig takes the login type from the device list, lets setVersionLayout pick
 * the visible rows, then writes either the standard values or, through fillExtension, those of the
 * extension block. fillExtension ends in drawQrCode, which turns the UUID text into pixels for the
 * label. The layout has to be chosen before the values are filled in, since fillExtension may hide
 * the QR label that the layout has just shown.
 */
#include "gui/remoteconfig/system/CSystemVersion.h"
#include "gui/remoteconfig/FormKit.h"

#include "PelkoClient.h"
#include "gui/app/GlobalLogic.h"
#include "gui/app/Skin.h"
#include "gui/remoteconfig/system/CQrCodeEncoder.h"

#include <QDateTime>
#include <QGridLayout>
#include <QLabel>
#include <QPixmap>
#include <QToolButton>
#include <cstring>

namespace {

constexpr int kVersionType = 1;
// The login type that selects the UUID layout; every other value gets the standard one.
constexpr int kUuidLogin = 4;
// Side of the square QR label in pixels; drawQrCode scales its image to this size whatever the
// symbol's size.
constexpr int kQrLabelSize = 115;

// Reads a fixed-size text field that may fill its array without a closing NUL: strnlen stops at
// size, so nothing beyond the field is read.
QString textOf(const char* field, size_t size)
{
    return QString::fromLocal8Bit(field, int(strnlen(field, size)));
}

// A date that does not exist, such as month 0 in an all-zero record, makes the QDateTime invalid,
// and toString then gives an empty text.
QString buildTime(const configrecords::SYSTEM_VIRSION_INFO& v)
{
    const QDateTime t(QDate(v.buildYear, v.buildMonth, v.buildDay),
                      QTime(v.buildHour, v.buildMinute, v.buildSecond, 0));
    return t.toString("yyyy-MM-dd hh:mm:ss");
}

// An unlisted state gives an empty word, so the NAT row then ends after its slash.
QString natWord(int state)
{
    switch (state) {
    case 0:
        return CSystemVersion::tr("Disabled");
    case 1:
        return CSystemVersion::tr("Detecting DNS");
    case 2:
        return CSystemVersion::tr("Connecting");
    case 3:
        return CSystemVersion::tr("Connected");
    default:
        return QString();
    }
}

} // namespace

void CSystemVersion::Form::setupUi(QWidget* page)
{
    page->setObjectName("CSystemVersion");
    page->resize(874, 665);
    grid = new QGridLayout(page);
    grid->setContentsMargins(40, 40, 20, 20);
    struct Row
    {
        QLabel** caption;
        const char* captionName;
        QLabel** value;
        const char* valueName;
    };
    // The order here is the order on the page: an entry's index becomes its grid row. The update
    // button and progress label are placed on row 1 by number, and the QR label covers rows 0 to
    // 5, so moving an entry means checking those numbers too.
    const Row rows[] = {
        {&labelFirmwareVersion, "labelFirmwareVersion", &labelFirmwareVersion_2, "labelFirmwareVersion_2"},
        {&label, "label", &labelVersionInfo, "labelVersionInfo"},
        {&labelDeviceName, "labelDeviceName", &labelDeviceName_2, "labelDeviceName_2"},
        {&labelModel, "labelModel", &labelModel_2, "labelModel_2"},
        {&labelUUID, "labelUUID", &labelUUID_2, "labelUUID_2"},
        {&labelTUTKVersion, "labelTUTKVersion", &labelTUTKVersion_2, "labelTUTKVersion_2"},
        {&label_4, "label_4", &labelCloudID, "labelCloudID"},
        {&label_2, "label_2", &labelBuilTimeInfo, "labelBuilTimeInfo"},
        {&label_3, "label_3", &labelRunStatusInfo, "labelRunStatusInfo"},
        {&label_6, "label_6", &labelRecordChansInfo, "labelRecordChansInfo"},
        {&label_7, "label_7", &labelExChansInfo, "labelExChansInfo"},
        {&label_8, "label_8", &labelAlarmInChannels, "labelAlarmInChannels"},
        {&label_9, "label_9", &labelAlarmOutChannels, "labelAlarmOutChannels"},
        {&label_5, "label_5", &labelNatStatus, "labelNatStatus"},
    };
    int row = 0;
    for (const Row& r : rows) {
        *r.caption = formkit::label(page, r.captionName, QString());
        *r.value = formkit::label(page, r.valueName, QString());
        grid->addWidget(*r.caption, row, 0);
        grid->addWidget(*r.value, row, 1);
        ++row;
    }
    labelVersionInfo->setMinimumSize(300, 25);
    labelNatStatus->setMinimumWidth(200);
    toolButtonUpdate = new QToolButton(page);
    toolButtonUpdate->setObjectName("toolButtonUpdate");
    labelMVProgress = formkit::label(page, "labelMVProgress", QString());
    grid->addWidget(toolButtonUpdate, 1, 2);
    grid->addWidget(labelMVProgress, 1, 3);
    labelSnQRCode = formkit::label(page, "labelSnQRCode", QString());
    labelSnQRCode->setFixedSize(kQrLabelSize, kQrLabelSize);
    grid->addWidget(labelSnQRCode, 0, 4, 6, 1, Qt::AlignTop);
    // After the loop row is 14, one past the last entry. The empty row 14 takes the spare height
    // and pushes the OK button in row 15 to the bottom.
    grid->setRowStretch(row, 1);
    grid->setColumnStretch(3, 1);
    toolButtonOK = new QToolButton(page);
    toolButtonOK->setObjectName("toolButtonOK");
    toolButtonOK->setMinimumSize(80, 35);
    grid->addWidget(toolButtonOK, row + 1, 4, Qt::AlignRight);
    // Comes last because it writes to labels and buttons that must all exist by now.
    retranslateUi(page);
}

void CSystemVersion::Form::retranslateUi(QWidget*)
{
    labelFirmwareVersion->setText(CSystemVersion::tr("Firmware Version"));
    // The standard caption; setVersionLayout replaces it with "Hardware Version" for the UUID
    // layout, so it has to run after this method.
    label->setText(CSystemVersion::tr("Version"));
    labelDeviceName->setText(CSystemVersion::tr("Device Name"));
    labelModel->setText(CSystemVersion::tr("Model"));
    labelUUID->setText(CSystemVersion::tr("UUID"));
    labelTUTKVersion->setText(CSystemVersion::tr("Version"));
    // Stands until fillExtension finds a filled extension block and writes the device's number.
    labelTUTKVersion_2->setText("V1.0.0.0");
    label_4->setText(CSystemVersion::tr("Cloud ID"));
    label_2->setText(CSystemVersion::tr("Build Time"));
    label_3->setText(CSystemVersion::tr("Run Status"));
    label_6->setText(CSystemVersion::tr("Record Channels"));
    label_7->setText(CSystemVersion::tr("Expansion Channels"));
    label_8->setText(CSystemVersion::tr("Alarm In Channels"));
    label_9->setText(CSystemVersion::tr("Alarm Out Channels"));
    label_5->setText(CSystemVersion::tr("Nat Status"));
    labelMVProgress->setText("100%");
    toolButtonOK->setText(CSystemVersion::tr("OK"));
}

CSystemVersion::CSystemVersion(QWidget* parent) : CConfigPageBase(parent)
{
    // The size covers the whole page buffer, extension block included. This class reads the data
    // through m_record but does not assign it anywhere itself, so the address is handed over here.
    setConfigType(kVersionType, &m_record, int(sizeof(configrecords::VersionPageBuffer)));
    m_ui.setupUi(this);
    m_ui.toolButtonOK->setObjectName("CommonToolButton");
    connect(m_ui.toolButtonOK, &QToolButton::clicked, this, &CSystemVersion::returnToMainPanel);
    m_ui.toolButtonUpdate->setObjectName("BtnUpdate");
    m_ui.toolButtonUpdate->setIcon(QIcon(skinPath() + "/buttons/update.png"));
    m_ui.toolButtonUpdate->setFixedSize(25, 25);
    m_ui.toolButtonUpdate->setIconSize(QSize(25, 25));
    // These four are in neither list of setVersionLayout, so switching the layout does not bring
    // them back.
    for (QWidget* w :
         {static_cast<QWidget*>(m_ui.label_7), static_cast<QWidget*>(m_ui.labelExChansInfo),
          static_cast<QWidget*>(m_ui.toolButtonUpdate), static_cast<QWidget*>(m_ui.labelMVProgress)})
        w->hide();
    // The login type is not known before the first read, so the page starts with the standard
    // rows.
    setVersionLayout(false);
}

CSystemVersion::~CSystemVersion() = default;

// Shows one set of rows and hides the other. The version and NAT rows are in neither list and stay
// visible in both layouts. A widget put in both lists would follow the second loop, so new rows
// belong in one list or in none.
void CSystemVersion::setVersionLayout(bool uuid)
{
    const QList<QWidget*> uuidRows = {
        m_ui.labelFirmwareVersion, m_ui.labelFirmwareVersion_2, m_ui.labelDeviceName, m_ui.labelDeviceName_2,
        m_ui.labelModel,           m_ui.labelModel_2,           m_ui.labelUUID,       m_ui.labelUUID_2,
        m_ui.labelTUTKVersion,     m_ui.labelTUTKVersion_2,     m_ui.labelSnQRCode};
    const QList<QWidget*> standardRows = {
        m_ui.label_4, m_ui.labelCloudID,         m_ui.label_2, m_ui.labelBuilTimeInfo,
        m_ui.label_3, m_ui.labelRunStatusInfo,   m_ui.label_6, m_ui.labelRecordChansInfo,
        m_ui.label_8, m_ui.labelAlarmInChannels, m_ui.label_9, m_ui.labelAlarmOutChannels};
    for (QWidget* w : uuidRows)
        w->setVisible(uuid);
    for (QWidget* w : standardRows)
        w->setVisible(!uuid);
    m_ui.label->setText(uuid ? tr("Hardware Version") : tr("Version"));
}

void CSystemVersion::onUpdateConfig(int nType, long lDeviceID, int nChannel, char* pConfig)
{
    // Answers for another page, device or channel are dropped, so a late answer for a device the
    // user has left does not overwrite the labels.
    if (nType != configType() || lDeviceID != ConfigTarget.lDeviceID || nChannel != ConfigTarget.nChannel)
        return;
    Pelko_DeviceInfo device;
    initDeviceInfo(&device);
    CGlobalLogic::instance()->getDeviceInfo(lDeviceID, &device);
    const bool uuid = device.LoginType == kUuidLogin;
    setVersionLayout(uuid);

    // The values come from m_record; pConfig is just passed on to the base class at the end.
    const configrecords::VersionPageBuffer& r = *m_record;
    const configrecords::SYSTEM_VIRSION_INFO& v = r.info;
    m_ui.labelVersionInfo->setText(textOf(v.version, sizeof v.version));
    if (!uuid) {
        m_ui.labelBuilTimeInfo->setText(buildTime(v));
        m_ui.labelRunStatusInfo->setText(QString::number(v.runningTime / 60));
        // The cast makes the addition 64-bit, so two large 32-bit counts cannot overflow in the
        // sum.
        m_ui.labelRecordChansInfo->setText(QString::number(qint64(v.channels) + v.extraChannels));
        m_ui.labelExChansInfo->setText("0");
        m_ui.labelAlarmInChannels->setText(QString::number(v.alarmInputs));
        m_ui.labelAlarmOutChannels->setText(QString::number(v.alarmOutputs));
        // The device's serial number is shown only if the record has a cloud text and its
        // serialShown flag is set; otherwise the row falls back to the cloud ID kept with the
        // configuration target.
        const bool serial = v.cloudText[0] != 0 && v.serialShown != 0;
        m_ui.labelCloudID->setText(serial ? textOf(v.serialNumber, sizeof v.serialNumber)
                                          : textOf(ConfigTarget.CloudID, sizeof ConfigTarget.CloudID));
    } else {
        fillExtension(r);
    }
    // Both texts go into one arg call, which replaces the two markers in a single pass. A "%2"
    // inside the device's text is therefore not mistaken for a marker.
    m_ui.labelNatStatus->setText(
        QString("%1/%2").arg(textOf(v.natText, sizeof v.natText), natWord(v.natState)));
    CConfigPageBase::onUpdateConfig(nType, lDeviceID, nChannel, pConfig);
}

// Handles two blocks with separate flags: extensionFilled covers the firmware name and version
// number, uuidFilled the UUID text. Either may be present without the other.
void CSystemVersion::fillExtension(const configrecords::VersionPageBuffer& r)
{
    if (r.extensionFilled > 0) {
        const configrecords::SYSTEM_VIRSION_INFO& v = r.info;
        const QString name = textOf(r.firmwareName, sizeof r.firmwareName);
        m_ui.labelBuilTimeInfo->setText(buildTime(v));
        // Firmware name and build day: "ABC" built on 5 March 2020 gives "ABC_20200305".
        m_ui.labelFirmwareVersion_2->setText(
            QString("%1_%2").arg(name, QDate(v.buildYear, v.buildMonth, v.buildDay).toString("yyyyMMdd")));
        Pelko_DeviceInfo device;
        initDeviceInfo(&device);
        CGlobalLogic::instance()->getDeviceInfo(ConfigTarget.lDeviceID, &device);
        // The name, "B-" and the total of analog and digital channels: "ABC" with 16 and 8 gives
        // "ABCB-24". The device name and model rows both show this text.
        const QString model = QString("%1B-%2").arg(name).arg(qint64(device.AnalogChan) + device.DigitalChan);
        m_ui.labelDeviceName_2->setText(model);
        m_ui.labelModel_2->setText(model);
        // One byte per part, highest first, printed in hexadecimal without leading zeros:
        // 0x01020A10 becomes "V1.2.a.10".
        const uint32_t n = r.versionNumber;
        m_ui.labelTUTKVersion_2->setText(QString("V%1.%2.%3.%4")
                                             .arg(QString::number((n >> 24) & 0xFF, 16))
                                             .arg(QString::number((n >> 16) & 0xFF, 16))
                                             .arg(QString::number((n >> 8) & 0xFF, 16))
                                             .arg(QString::number(n & 0xFF, 16)));
    } else {
        // Emptied so that values from an earlier read do not stay beside the new device's data.
        for (QLabel* l :
             {m_ui.labelFirmwareVersion_2, m_ui.labelDeviceName_2, m_ui.labelModel_2, m_ui.labelBuilTimeInfo})
            l->setText(QString());
    }
    if (r.uuidFilled > 0) {
        // The text ends at its NUL or at the end of its field.
        char text[sizeof r.uuidText + 1] = {};
        // drawQrCode takes a C string, so the copy has one zeroed byte more than the field; a UUID
        // that fills the field completely still ends in a NUL.
        std::memcpy(text, r.uuidText, sizeof r.uuidText);
        m_ui.labelUUID_2->setText(QString::fromLocal8Bit(text));
        drawQrCode(text);
    } else {
        m_ui.labelUUID_2->setText(QString());
        // setVersionLayout has just made the label visible, and without a UUID it would show an
        // old code.
        m_ui.labelSnQRCode->hide();
    }
}

bool CSystemVersion::drawQrCode(const char* text)
{
    // The encoder and the pixel buffer are made at the first drawing and reused for later ones.
    if (!m_qr) {
        m_qr = std::make_unique<CQrCodeEncoder>();
        m_qrSize = std::make_unique<int>(0);
        m_qrPixels = std::make_unique<unsigned char[]>(kQrPixelBytes);
    }
    // Cleared first, so that qrImage() is null after a failed drawing instead of returning the
    // previous code.
    m_qrImage = QImage();
    // The encoder must run before its symbol size is read. The limit keeps the drawing inside the
    // buffer: 37 modules give 196 pixels a side and 196 * 196 * 3 = 115248 bytes, which fits in
    // 120000, while the next size, 41 modules, would need 216 * 216 * 3 = 139968.
    if (!m_qr->encodeData(CQrCodeEncoder::LevelM, 0, true, -1, text, 0) ||
        m_qr->m_symbolSize > kMaxQrModules) {
        m_ui.labelSnQRCode->hide();
        return false;
    }
    const int s = m_qr->m_symbolSize;
    *m_qrSize = s;
    // Pixels a side: 5 for each module, a border of 5 before the symbol and 6 after it. A symbol
    // of 21 modules gives 116.
    const int n = 5 * s + 11;
    unsigned char* pixels = m_qrPixels.get();
    // Fills the image with white. The loops below stop one pixel short of n, so the last row and
    // column keep this white.
    std::memset(pixels, 0xFF, size_t(n) * size_t(n) * 3);
    for (int i = 0; i < 5 * s + 10; ++i) {
        for (int j = 0; j < 5 * s + 10; ++j) {
            const bool border = i < 5 || j < 5 || i >= 5 * s + 5 || j >= 5 * s + 5;
            // Pixels 5 to 9 belong to module 0, 10 to 14 to module 1, and so on; with 21 modules
            // the last pixel, 109, gives 109 / 5 - 1 = 20. The border test must come first, as a
            // border pixel would give index -1 or one past the end. The first index is the column,
            // the second the row.
            const bool dark = !border && m_qr->m_modules[j / 5 - 1][i / 5 - 1] != 0;
            std::memset(pixels + (size_t(i) * size_t(n) + size_t(j)) * 3, dark ? 0 : 0xFF, 3);
        }
    }
    // This QImage merely points into m_qrPixels, which the next drawing overwrites; copy() gives
    // m_qrImage pixels of its own. The stride n * 3 matches the rows, which are packed without
    // padding.
    m_qrImage = QImage(pixels, n, n, n * 3, QImage::Format_RGB888).copy();
    m_ui.labelSnQRCode->setFixedSize(kQrLabelSize, kQrLabelSize);
    // The fast transformation picks existing pixels, so the code stays pure black and white;
    // smoothing would blur the module edges into grey.
    m_ui.labelSnQRCode->setPixmap(QPixmap::fromImage(m_qrImage).scaled(
        kQrLabelSize, kQrLabelSize, Qt::IgnoreAspectRatio, Qt::FastTransformation));
    // Undoes the hide of an earlier drawing that failed.
    m_ui.labelSnQRCode->show();
    return true;
}
