#pragma once
// COutputModeConfig: the "Overlay" page (record type 40): what the device draws over the bound
// channel's video. The channel title (the channel's name) and the time title are switched on or
// off and placed by dragging their boxes over a snapshot of the channel; up to four white region
// masks hide parts of the picture; the channel is renamed; and, for the device as a whole, the
// overlay transparency and the record status, alarm status and anti-shake flags are set.
//
// Every show asks the window for a snapshot (capture) and the record; only the picture this page
// asked for, of the channel still bound, is shown. The record's corners are in 1/8192 of the
// picture; a save writes the corners only of the boxes the operator moved or resized, so a box
// left alone keeps its record values exactly. The save carries the channel title's bitmap as the
// box shows it. After the device answers the save, the device tree reads the names again.
#include "gui/remoteconfig/CConfigPageBase.h"
#include "gui/remoteconfig/channel/LoadedTarget.h"
#include "platform/configrecords/CameraOverlay.h"

#include <QRect>
#include <QString>
#include <array>

class QCheckBox;
class QLabel;
class QLineEdit;
class QSlider;
class QToolButton;
class COverplayOSDWidget;
class CRegionalCoverageWidget;

class COutputModeConfig : public CConfigPageBase
{
    Q_OBJECT

public:
    explicit COutputModeConfig(QWidget* parent);

    // The time title's text from the device's general settings: date by its format and
    // separator, a blank, the time on the 24- or 12-hour clock, numbers without leading zeros.
    static QString timeTitleText(const configrecords::GENERAL_CONFIG_INFO& general);

    configrecords::OUTPUT_MODE_PAGE_BUFFER* buffer() const { return m_buffer; }
    COverplayOSDWidget* channelTitleBox() const { return m_channelBox; }
    COverplayOSDWidget* timeTitleBox() const { return m_timeBox; }
    CRegionalCoverageWidget* maskBox(int e) const { return e >= 0 && e < 4 ? m_masks[size_t(e)] : nullptr; }
    QLabel* video() const { return m_video; }
    // The picture's rectangle in the page's coordinates.
    QRect pictureRect() const;
    QString lastCapturePicture() const { return m_picture; }
    // Whether the snapshot this page asked for has not arrived yet.
    bool pictureAwaited() const { return m_pictureDevice > 0; }
    QString lastAcceptedName() const { return m_lastName; }

signals:
    void returnToMainPanel();
    void saveBuf(int type, char* buffer, int length);
    void capture();

protected:
    void showEvent(QShowEvent* event) override;

public slots:
    void onUpdateConfig(int nType, long lDeviceID, int nChannel, char* pConfig) override;
    void onSaveConfig() override;
    void onSliderValueChanged(int value);
    void onAddReginMask();
    void onUpdateCapturePic(QString path);
    void onReginMaskStateChanged(int state);
    void onChannelStateChanegd(int state);
    void onTimeStateChanged(int state);
    void onChannelNameChanged(QString text);
    void onDeviceChanged(long device, int channel);
    void onChannelNameSetting();
    void onCancel();
    void onOK();
    void onApply();

private:
    COverplayOSDWidget* titleBox(int kind);
    void placeTitle(COverplayOSDWidget* box, const configrecords::OVERLAY_AREA& area, const QString& text,
                    int bytesWidth, bool shown);
    void writeTitle(COverplayOSDWidget* box, QPoint placed, configrecords::OVERLAY_AREA& area);
    void writeTitleBitmap();
    configrecords::OUTPUT_MODE_CONFIG_INFO& record() const { return m_buffer->display; }

    configrecords::OUTPUT_MODE_PAGE_BUFFER* m_buffer = nullptr;
    LoadedTarget m_loaded;
    long m_device = 0;
    int m_channelIndex = 0;
    COverplayOSDWidget* m_channelBox = nullptr;
    COverplayOSDWidget* m_timeBox = nullptr;
    std::array<CRegionalCoverageWidget*, 4> m_masks{};
    // Where the load put each box; a box still there at a save keeps its record corners.
    QPoint m_channelPlaced{-1, -1};
    QPoint m_timePlaced{-1, -1};
    std::array<QRect, 4> m_maskPlaced{};
    QString m_lastName;
    QString m_picture;
    long m_pictureDevice = 0; // the snapshot asked for: device and channel, 0 for none
    int m_pictureChannel = 0;

    QWidget* m_form = nullptr;
    QLabel* m_video = nullptr;
    QLabel* m_nameLabel = nullptr;
    QLineEdit* m_name = nullptr;
    QLabel* m_nameSettingLabel = nullptr;
    QToolButton* m_nameSetting = nullptr;
    QLabel* m_transparencyLabel = nullptr;
    QSlider* m_transparency = nullptr;
    QLabel* m_transparencyValue = nullptr;
    QCheckBox* m_maskCheck = nullptr;
    QToolButton* m_addMask = nullptr;
    QCheckBox* m_channelCheck = nullptr;
    QCheckBox* m_timeCheck = nullptr;
    QCheckBox* m_recordStatus = nullptr;
    QCheckBox* m_alarmStatus = nullptr;
    QCheckBox* m_antiShake = nullptr;
};
