#pragma once
// Page base that covers itself with a "loading" overlay while it is disabled (waiting for a
// device's answer), and that switches the overlay to a caption and a progress bar while a
// device's firmware is upgraded.
#include <QWidget>

class QLabel;
class QMovie;
class QProgressBar;

class CLoadingWidget : public QWidget
{
    Q_OBJECT

public:
    explicit CLoadingWidget(QWidget* parent = nullptr);

    // Takes the six arguments of the facade's upgrade-progress signal; uses device, progress
    // and state.
    void updateUpgradeProgress(long deviceID, long, int, int progress, int state, int);

    // For tests and the screens tool.
    QWidget* overlay() const { return m_overlay; }
    QLabel* upgradeCaption() const { return m_upgradeCaption; }
    QProgressBar* upgradeProgress() const { return m_upgradeProgress; }

signals:
    void showLoading();
    void hideLoading();
    void showUpgrading();
    void hideUpgrading();

public slots:
    void onShowUpgrading();
    void onHideUpgrading();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QWidget* m_overlay = nullptr;
    QLabel* m_upgradeCaption = nullptr;
    QProgressBar* m_upgradeProgress = nullptr;
};

namespace kit {
// The running "loading" picture of the overlays: a 124 x 124 label named
// "PageDisabledForwordPic" with the skin's loading animation, started when the file is there.
// Without the file (a broken install) the label draws a running ring of dots in its text colour.
QLabel* createLoadingPicture(QWidget* parent, QMovie** movie);
} // namespace kit
