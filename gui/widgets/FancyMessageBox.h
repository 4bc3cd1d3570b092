#pragma once
// The program's toast: one small grey box on top of every window that fades in, stays a moment
// and fades out. Any thread may call showMessage; only the GUI thread touches the widget.
#include <QLabel>

class QGraphicsOpacityEffect;
class QPropertyAnimation;

class FancyMessageBox : public QLabel
{
    Q_OBJECT
    Q_PROPERTY(double opacity READ opacity WRITE setOpacity)

public:
    explicit FancyMessageBox(QWidget* parent = nullptr);
    FancyMessageBox(const QString& text, QWidget* parent = nullptr);

    // The one toast of the process. Created on first use in the GUI thread; start-up calls this
    // once so that it exists before any worker reports. Off the GUI thread it never creates the
    // widget and answers null while none exists.
    static FancyMessageBox* instance();
    static void releaseInstance();
    // The toast when it exists, without creating it.
    static FancyMessageBox* instanceIfCreated();

    double opacity() const;
    void setOpacity(double value);

    // Restarts the fade with the text already shown.
    void restartFade();

    // The fade, for tests that step it; duration 3000 ms unless a test shortens it.
    QPropertyAnimation* fadeAnimation() const { return m_animation; }

signals:
    void signal_message(QString text);
    // Each text as it is shown, on the GUI thread.
    void messageShown(QString text);

public slots:
    void slot_message(QString text);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void setUp();
    void placeOverAnchor();

    QGraphicsOpacityEffect* m_effect = nullptr;
    QPropertyAnimation* m_animation = nullptr;
};

// Shows a toast; callable from any thread.
void showMessage(const QString& text);
// Hands a text to the toast through its queued signal; callable from any thread.
void postMessage(const QString& text);
