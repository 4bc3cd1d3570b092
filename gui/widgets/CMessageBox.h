#pragma once
// The program's modal question box: a half-transparent black backdrop over the window it belongs
// to, and a light rounded box with an icon, the message and up to three text buttons centred on
// it. The static functions return the number of the clicked button, or -1 when the box was closed
// without one (Escape, a window close). The box has the keyboard: Enter presses the button that
// has the focus (the first one when the box opens).
#include <QDialog>
#include <QDialogButtonBox>
#include <QList>
#include <QMessageBox>
#include <QPixmap>
#include <QPoint>
#include <functional>

class QAbstractButton;
class QFrame;
class QLabel;
class QScrollArea;

class CMessageBox : public QDialog
{
    Q_OBJECT

public:
    CMessageBox(QMessageBox::Icon icon, const QString& title, const QString& text,
                QDialogButtonBox::StandardButtons buttons, QWidget* parent, bool centreOnParent);
    explicit CMessageBox(QWidget* parent);
    ~CMessageBox() override;

    static int showMessageBox(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                              const QString& text, const QString& button0, const QString& button1,
                              const QString& button2, int defaultButton, int escapeButton, bool centre);
    static int warning(QWidget* parent, const QString& title, const QString& text, const QString& button0,
                       const QString& button1 = QString(), const QString& button2 = QString(),
                       int defaultButton = 0, int escapeButton = -1, bool centre = false);
    static int question(QWidget* parent, const QString& title, const QString& text, const QString& button0,
                        const QString& button1 = QString(), const QString& button2 = QString(),
                        int defaultButton = 0, int escapeButton = -1, bool centre = false);

    // Rich text with outside names (device names, user names) put in place of %1, %2 ...: each
    // name is escaped so that it shows as typed and can neither format nor link.
    static QString richText(const QString& pattern, const QStringList& names);

    QPushButton* addButton(const QString& text, QMessageBox::ButtonRole role);
    void addButton(QAbstractButton* button, QMessageBox::ButtonRole role);
    void removeButton(QAbstractButton* button);
    void setIconPixmap(const QPixmap& pixmap);
    QAbstractButton* clickedButton() const { return m_clickedButton; }

    // What tests and the screens tool look at and press.
    QFrame* boxFrame() const { return m_boxFrame; }
    QLabel* textLabel() const { return m_textLabel; }
    // The area the text scrolls in when it is taller than the room the box has; null otherwise.
    QScrollArea* textArea() const { return m_textArea; }
    QList<QAbstractButton*> textButtons() const { return m_customButtons; }

    // Test hook: called in the GUI thread, once the box runs modally, with the box. The hook answers
    // it the way a user would (a click, a key) or leaves it to the user when it returns.
    using AnswerHook = std::function<void(CMessageBox*)>;
    static void setAnswerHook(AnswerHook hook);

    void done(int result) override;
    void setVisible(bool visible) override;
    void reject() override;

protected slots:
    void _q_buttonClicked(QAbstractButton* button);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void buildContent(const QString& title, const QString& text);
    void place();
    void centreFrame();
    // The height a box may take in area: the area, or its screen where that is smaller, less a margin.
    int textRoom(const QRect& area) const;
    // Puts the text into a scroll area, and makes the box as high as room with it.
    void scrollText();
    void fitTextArea(int room);
    void takeCoveredPicture();
    void leaveOutsideDrawnWindows(QWidget* parent);
    void pressFocusedButton();

    QFrame* m_boxFrame = nullptr;
    QLabel* m_textLabel = nullptr;
    QScrollArea* m_textArea = nullptr;
    static constexpr int kRoomMargin = 20;
    QLabel* m_iconLabel = nullptr;
    QDialogButtonBox* m_buttonBox = nullptr;
    QList<QAbstractButton*> m_customButtons;
    QAbstractButton* m_clickedButton = nullptr;
    bool m_centreOnParent = false;
    // What the backdrop covers, taken as it opens, and where that picture sits on screen.
    QPixmap m_covered;
    QPoint m_coveredAt;
};
