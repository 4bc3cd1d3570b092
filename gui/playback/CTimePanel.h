#pragma once
// The time line of the record time view: rows of coloured periods on one day axis that the
// operator pans with the left button and zooms with the wheel (1.5 to 24 hours), with a cursor at
// each row's current time. It knows nothing of recordings: the view hands it rows, periods and
// times and listens to its two signals.
#include <QColor>
#include <QDate>
#include <QDateTime>
#include <QFrame>
#include <QList>
#include <QString>

class QTreeWidget;
class QTreeWidgetItem;

struct sTimeRange
{
    QDateTime begin;
    QDateTime end;
};

struct sTimeSegment
{
    sTimeRange range;
    QColor colour;
};

// The axis above the rows; it also owns the conversion between times and pixels.
class CTimeAxle : public QFrame
{
    Q_OBJECT

public:
    explicit CTimeAxle(QWidget* parent = nullptr);

    int xOf(const QDateTime& time) const;
    QDateTime timeAt(int x) const;
    void scrollBy(double dx);
    void zoomIn();
    void zoomOut();
    void setDate(const QDate& date);
    void updateScale(bool repaint);

    // The label half-width comes from the font; tests set it to make the scale exact.
    void setLabelHalfWidth(double halfWidth);
    double labelHalfWidth() const { return m_labelHalfWidth; }
    double span() const { return m_span; }
    double labelStep() const { return m_labelStep; }
    int offset() const { return m_offset; }
    double centre() const { return m_centre; }
    int majorStep() const { return m_majorStep; }
    double secondsPerPixel() const { return m_secondsPerPixel; }
    double snapCorrection() const { return m_snapCorrection; }
    QDateTime anchor() const { return m_anchor; }
    QDateTime centreTime() const { return m_centreTime; }
    // The drift between k whole label steps and the time k major steps of pixels show, for a
    // distance of d pixels (k = floor(d / major step)).
    double snapCorrectionOf(double d) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    double m_usableWidth = 0;
    double m_labelHalfWidth = 0;
    int m_offset = 0;
    double m_centre = 0;
    int m_majorStep = 0;
    double m_secondsPerPixel = 0;
    QDateTime m_anchor;
    QDateTime m_centreTime;
    double m_span = 86400;
    double m_labelStep = 7200;
    double m_snapCorrection = 0;
};

// One row: its periods, highlights and the cursor at its current time.
class CTimePanelItem : public QFrame
{
    Q_OBJECT

public:
    CTimePanelItem(CTimeAxle* axle, int row, QWidget* parent = nullptr);

    void addSegment(const QDateTime& begin, const QDateTime& end, const QColor& colour);
    void addHighlight(const QDateTime& begin, const QDateTime& end);
    void setCurrentTime(const QDateTime& time);
    void clear();
    void clearHighlights();

    int row() const { return m_row; }
    QDateTime currentTime() const { return m_currentTime; }
    const QList<sTimeSegment>& segments() const { return m_segments; }
    const QList<sTimeSegment>& highlights() const { return m_highlights; }
    // Where a period ends on the row: an end at midnight is drawn up to 23:59:59 of its date.
    static QDateTime drawnEnd(const QDateTime& end);
    // The time the cursor stands at: a row never set stands at 00:00:01 of the axis's day.
    QDateTime cursorTime() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QList<sTimeSegment> m_segments;
    QList<sTimeSegment> m_highlights;
    QDateTime m_currentTime;
    CTimeAxle* m_axle = nullptr;
    int m_row = 0;
    QColor m_cursorColour = Qt::red;
};

class CTimePanel : public QFrame
{
    Q_OBJECT

public:
    explicit CTimePanel(QWidget* parent = nullptr);

    void addRow(const QString& title);
    void addRows(int count);
    void addRows(const QStringList& titles);
    void setRowTitle(int row, const QString& text);
    int rowCount() const;
    int currentRow() const;
    void setDate(const QDate& date);
    void setTitleColumnWidth(int width);
    QDateTime timeAt(int x) const;

    CTimeAxle* axle() const { return m_axle; }
    QTreeWidget* tree() const { return m_tree; }
    CTimePanelItem* item(int row) const;
    QString rowTitle(int row) const;
    QString hoverText() const { return m_hoverText; }

signals:
    void currentTimeChanged(int row, QDateTime time);
    void currentRowChanged(int row);

public slots:
    void clear(int index);
    void clear();
    void addTime(int row, const QDateTime& begin, const QDateTime& end, const QColor& colour);
    void clearHighlight(int index);
    void clearHighlight();
    void addHighlight(int row, const QDateTime& begin, const QDateTime& end);
    void setCurrentTime(int row, const QDateTime& time);
    void setCurrentRow(int row);

protected slots:
    void onCurrentChuanged(QTreeWidgetItem* item);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    bool hasRow(int row) const { return row >= 0 && row < m_items.size(); }
    void updateHoverText();

    CTimeAxle* m_axle = nullptr;
    QTreeWidget* m_tree = nullptr;
    QList<CTimePanelItem*> m_items;
    QStringList m_titles;
    int m_lastX = 0;
    int m_lastY = 0;
    double m_dragDistance = 0;
    int m_hoverX = 0;
    int m_hoverY = 0;
    QString m_hoverText;
    bool m_hover = false;
};
