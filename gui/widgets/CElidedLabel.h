#pragma once
// A label for a narrow place (a video window's strip, a tour tile): it asks its layout for the room
// of its whole text but can be given less, and then shows as much as fits, ending in an ellipsis,
// with the whole text as its tool tip. text() answers what is shown, fullText() the whole text.
#include <QLabel>

class CElidedLabel : public QLabel
{
    Q_OBJECT

public:
    explicit CElidedLabel(const QString& text = QString(), QWidget* parent = nullptr);

    void setFullText(const QString& text);
    QString fullText() const { return m_fullText; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void elide();
    // The label's room around its text: frame, margins and indent.
    int extraWidth() const;

    QString m_fullText;
};
