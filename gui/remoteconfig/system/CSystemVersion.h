#pragma once
// CSystemVersion: the read-only page behind "Version Info" (code 1). It shows what the device
// reports about itself: version, build time, running time, channel and alarm counts, cloud ID and
// NAT state. Devices added by UUID (login type 4) get the UUID layout (firmware, hardware version,
// device name, model, UUID with its QR code, version); all others the standard layout.
//
// The page buffer is the library's 636-byte version record followed by an extension block the
// core leaves zero; the UUID layout reads the block when it is filled (firmware name, version
// number, UUID text).
#include "gui/remoteconfig/CConfigPageBase.h"
#include "platform/configrecords/SystemPages.h"

#include <QImage>
#include <memory>

class CQrCodeEncoder;
class QGridLayout;
class QLabel;
class QToolButton;

class CSystemVersion : public CConfigPageBase
{
    Q_OBJECT

public:
    explicit CSystemVersion(QWidget* parent);
    ~CSystemVersion() override;

    struct Form
    {
        QGridLayout* grid = nullptr;
        QLabel* labelFirmwareVersion = nullptr;
        QLabel* labelFirmwareVersion_2 = nullptr;
        QLabel* label = nullptr;
        QLabel* labelVersionInfo = nullptr;
        QLabel* labelDeviceName = nullptr;
        QLabel* labelDeviceName_2 = nullptr;
        QLabel* labelModel = nullptr;
        QLabel* labelModel_2 = nullptr;
        QLabel* labelUUID = nullptr;
        QLabel* labelUUID_2 = nullptr;
        QLabel* labelTUTKVersion = nullptr;
        QLabel* labelTUTKVersion_2 = nullptr;
        QLabel* label_4 = nullptr;
        QLabel* labelCloudID = nullptr;
        QLabel* label_2 = nullptr;
        QLabel* labelBuilTimeInfo = nullptr;
        QLabel* label_3 = nullptr;
        QLabel* labelRunStatusInfo = nullptr;
        QLabel* label_6 = nullptr;
        QLabel* labelRecordChansInfo = nullptr;
        QLabel* label_7 = nullptr;
        QLabel* labelExChansInfo = nullptr;
        QLabel* label_8 = nullptr;
        QLabel* labelAlarmInChannels = nullptr;
        QLabel* label_9 = nullptr;
        QLabel* labelAlarmOutChannels = nullptr;
        QLabel* label_5 = nullptr;
        QLabel* labelNatStatus = nullptr;
        QLabel* labelSnQRCode = nullptr;
        QToolButton* toolButtonUpdate = nullptr;
        QLabel* labelMVProgress = nullptr;
        QToolButton* toolButtonOK = nullptr;

        void setupUi(QWidget* page);
        void retranslateUi(QWidget* page);
    };
    const Form& form() const { return m_ui; }
    configrecords::VersionPageBuffer* record() const { return m_record; }
    // The last QR image drawn (5 x 5 pixels a module, borders 5 and 6), null before any.
    QImage qrImage() const { return m_qrImage; }

    // The symbol of the largest side the pixel buffer holds (version 5).
    static constexpr int kMaxQrModules = 37;
    static constexpr int kQrPixelBytes = 120000;

signals:
    void returnToMainPanel();

public slots:
    void onUpdateConfig(int nType, long lDeviceID, int nChannel, char* pConfig) override;

private:
    void setVersionLayout(bool uuid);
    void fillExtension(const configrecords::VersionPageBuffer& r);
    // Draws the text's QR code into the label; false (the label hidden) when there is no symbol or
    // it needs more than kMaxQrModules modules a side.
    bool drawQrCode(const char* text);

    Form m_ui;
    configrecords::VersionPageBuffer* m_record = nullptr;
    std::unique_ptr<CQrCodeEncoder> m_qr;
    std::unique_ptr<int> m_qrSize;
    std::unique_ptr<unsigned char[]> m_qrPixels;
    QImage m_qrImage;
};
