#pragma once
// The program's toast: one small grey box on top of every window that shows at once, stays a
// moment and fades out. A text too wide for its screen is wrapped, so that all of it is on the
// screen. Any thread may call showMessage; only the GUI thread touches the widget.
#include <QLabel>
#include <QList>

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

    // Shows the text for its whole fade: a text that arrives meanwhile waits until the fade has
    // ended and is then shown in its turn, and so is every text after it while any waits. For a
    // message that another one is known to follow at once (a device that is told to restart
    // reports that it did).
    void showInFull(const QString& text);
    // Texts waiting for a text shown in full.
    int waitingCount() const { return int(m_waiting.size()); }
    // Hides the toast at once and forgets the texts waiting.
    void dismiss();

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
    struct Waiting
    {
        QString text;
        bool inFull = false;
    };

    // One line of text; a text wider than its screen is wrapped into more.
    static constexpr int kLineHeight = 50;
    // Room beside the text, and between a wrapped toast and its screen's edges.
    static constexpr int kPadding = 20;
    static constexpr int kScreenMargin = 20;

    void setUp();
    // Hides the toast and gives its window back to the server.
    void putAway();
    // The work area of the screen the toast is shown on.
    QRect screenArea() const;
    void placeOverAnchor();
    bool held() const;
    void display(const QString& text, bool inFull);
    void onFadeFinished();

    QPropertyAnimation* m_animation = nullptr;
    bool m_inFull = false; // the text shown keeps the toast until its fade ends
    QList<Waiting> m_waiting;
};

// Shows a toast; callable from any thread.
void showMessage(const QString& text);
// Shows a toast that the next ones wait for until it has been shown its whole time (see
// FancyMessageBox::showInFull); callable from any thread.
void showMessageInFull(const QString& text);
// Hands a text to the toast through its queued signal; callable from any thread.
void postMessage(const QString& text);
