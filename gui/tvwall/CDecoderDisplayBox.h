#pragma once
// The preview of one decoder: a frameless window with a grid of windows, one per output channel,
// each labelled with what that channel shows (no video plays). A camera channel dropped on one of
// the decoder's digital-channel windows becomes that channel's single connection in the decoder's
// digital-channel configuration (type 61).
#include <QFrame>
#include <memory>

namespace configrecords {
struct DIGIT_CHANNEL_CONFIG_INFO;
}
class CDialogTitle;
class CMonitorToolBar;
class CVideoWnd;
class QCheckBox;
class QDropEvent;

class CDecoderDisplayBox : public QFrame
{
    Q_OBJECT

public:
    explicit CDecoderDisplayBox(QWidget* parent = nullptr);
    ~CDecoderDisplayBox() override;

    // Fills the windows for a decoder; false (after a toast) when its record or configuration
    // cannot be read.
    bool showDecoder(long decId);
    // Binds channel camChannel of camera camId to the digital channel of the window hWnd.
    void bindChannel(void* hWnd, long camId, int camChannel);

    long decoderId() const { return m_lDecoderId; }
    int wndCount() const { return m_nWndCount; }
    CVideoWnd* videoWnd() const { return m_pVideoWnd; }
    CMonitorToolBar* toolBar() const { return m_pToolBar; }
    QCheckBox* syncWndModeBox() const { return m_pSyncWndMode; }
    CDialogTitle* titleBar() const { return m_pTitle; }
    // The text window i shows.
    QString wndText(int index) const;

public slots:
    void changePageNo(int nCount);
    void onSyncWndMode(bool checked);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void handleDrop(void* hWnd, QDropEvent* event);
    void setWndText(int index, const QString& text);

    CDialogTitle* m_pTitle = nullptr;
    CVideoWnd* m_pVideoWnd = nullptr;
    CMonitorToolBar* m_pToolBar = nullptr;
    QCheckBox* m_pSyncWndMode = nullptr;
    int m_nWndCount = 1;
    long m_lDecoderId = 0;
    std::unique_ptr<configrecords::DIGIT_CHANNEL_CONFIG_INFO> m_pDigitChnCfg;
};
