#pragma once
// The "VideoColor" panel: four sliders (brightness, hue, contrast, saturation, 1 to 128, 64
// neutral) for the picture of the active video window, and the process-wide painter that draws
// the live windows' tool buttons through the current style.
#include <QFrame>
#include <QObject>
#include <QPointer>

class CDialogTitle;
class QLabel;
class QSlider;
class QToolButton;

class CColorControlWidget : public QFrame
{
    Q_OBJECT

public:
    explicit CColorControlWidget(QWidget* parent);

    // Opens over the video window whose picture it adjusts (again after each resize).
    void placeOver(QWidget* videoWindow);

    // Shows the values without reporting a change.
    void setColorValues(int brightness, int contrast, int saturation, int hue);

    QSlider* brightnessSlider() const { return m_chromaSlider; }
    QSlider* hueSlider() const { return m_hueSlider; }
    QSlider* contrastSlider() const { return m_contrastSlider; }
    QSlider* saturationSlider() const { return m_saturationSlider; }
    QLabel* brightnessValue() const { return m_chromaValue; }
    QLabel* hueValue() const { return m_hueValue; }
    QLabel* contrastValue() const { return m_contrastValue; }
    QLabel* saturationValue() const { return m_saturationValue; }
    QToolButton* resetButton() const { return m_btnDefalut; }
    QToolButton* setDefaultButton() const { return m_btnSetDefalut; }

signals:
    void colorChanged(int brightness, int contrast, int saturation, int hue);
    void colorDefault(int brightness, int contrast, int saturation, int hue);
    void defaultColor();

public slots:
    void onBrightnessChanged(int value);
    void onContrastChanged(int value);
    void onSaturationChanged(int value);
    void onHueChanged(int value);
    void onSetDefault();
    void onDefault();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QPointer<QWidget> m_adjusted;
    CDialogTitle* m_title = nullptr;
    QWidget* m_form = nullptr;
    bool m_emit = true;
    QSlider* m_chromaSlider = nullptr;
    QSlider* m_hueSlider = nullptr;
    QSlider* m_contrastSlider = nullptr;
    QSlider* m_saturationSlider = nullptr;
    QLabel* m_chromaValue = nullptr;
    QLabel* m_hueValue = nullptr;
    QLabel* m_contrastValue = nullptr;
    QLabel* m_saturationValue = nullptr;
    QToolButton* m_btnDefalut = nullptr;
    QToolButton* m_btnSetDefalut = nullptr;
};

// Paints every QToolButton it watches through the style, with its own choice of state flags.
class CToolButtonPainter : public QObject
{
    Q_OBJECT

public:
    static CToolButtonPainter* instance();
    static void releaseInstance();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CToolButtonPainter() = default;
};

// Centres a panel in the available area of its screen, as the frameless panels place themselves.
void centreOnDesktop(QWidget* panel);
// Centres a panel over the video window it acts on, whole on the screen, so that the operator
// sees both at once, and beside the grid's other panel when that one is shown there; without a
// window, centres it on its screen.
void placePanelOver(QWidget* panel, QWidget* videoWindow);
