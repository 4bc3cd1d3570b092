/*
 * Keeps the filter box and the tree independent of each other: the box only emits text, and
 * patternChanged and searchActived accept that same text as slots. The tree owns its proxy, so
 * models are handed to the tree and filtering is done through its slots. The plain patternChanged
 * restores remembered rows, while searchActived opens the top-level rows as well.
 */
#pragma once
// Building blocks for searchable trees: the filter box (a line edit with a fading clear button)
// and the filtered tree view, which shows any source model through its own case-insensitive
// filter proxy and keeps its expanded rows expanded across filtering.
#include <QLineEdit>
#include <QPersistentModelIndex>
#include <QSet>
#include <QSortFilterProxyModel>
#include <QToolButton>
#include <QTreeView>
#include <QWidget>

class IconButton : public QToolButton
{
    Q_OBJECT
    Q_PROPERTY(float fader READ fader WRITE setFader)

public:
    explicit IconButton(QWidget* parent = nullptr);

    float fader() const { return m_fader; }
    // Each step of the fade arrives here through the fader property, so the repaint request is
    // what makes the animation visible.
    void setFader(float value)
    {
        m_fader = value;
        update();
    }
    void animateShow(bool visible);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Opacity from 0 to 1; it starts at 0 because a new editor is empty.
    float m_fader = 0.0f;
};

class HintLineEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit HintLineEdit(QWidget* parent = nullptr);

    bool refuseFocus() const { return m_refuseFocus; }
    void setRefuseFocus(bool refuse);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    // Read once in the constructor, before refusal can replace the policy with NoFocus.
    Qt::FocusPolicy m_defaultFocusPolicy;
    bool m_refuseFocus = false;
};

class FilterWidget : public QWidget
{
    Q_OBJECT

public:
    FilterWidget(QWidget* parent, int layoutMode);

    QString text() const;
    void setText(const QString& text);
    bool refuseFocus() const;
    void setRefuseFocus(bool refuse);
    void setFixedHeight(int height);

    HintLineEdit* editor() const { return m_editor; }
    IconButton* clearButton() const { return m_button; }

signals:
    void filterChanged(QString text);

public slots:
    void reset();
    void checkButton(const QString& text);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    HintLineEdit* m_editor = nullptr;
    IconButton* m_button = nullptr;
    // Text at the last checkButton call, needed to tell a first character from further typing.
    QString m_previous;
};

class CMyFilterProxyModel : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    explicit CMyFilterProxyModel(QObject* parent);
    void setHideAll(bool hide);
    bool hideAll() const { return m_hideAll; }

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    // Takes precedence over the pattern: while it is set, the pattern is not even tested.
    bool m_hideAll = false;
};

class CMyModeProxyModel : public CMyFilterProxyModel
{
    Q_OBJECT

public:
    CMyModeProxyModel(int mode, QObject* parent);
    int mode() const { return m_mode; }

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    int m_mode = 0;
};

class CMyFilterTreeView : public QTreeView
{
    Q_OBJECT

public:
    explicit CMyFilterTreeView(QWidget* parent);

    // Sets the source of the tree's own proxy and forgets the remembered rows; model() goes on
    // returning the proxy.
    void setModel(QAbstractItemModel* model) override;
    void setHideAll(bool hide);
    CMyFilterProxyModel* proxy() const { return m_proxy; }
    QSize sizeHint() const override;
    using QTreeView::expand;

signals:
    // These three signals carry proxy indexes, so map them with proxy()->mapToSource before using
    // them on the source model.
    void leftClicked(QModelIndex index);
    void rightClicked(QModelIndex index);
    void checkChanged(QModelIndex index);

public slots:
    // Declaring this overload would hide the inherited one that takes an index; the using line
    // above keeps both callable.
    void expand();
    void onexpand_collapse();
    void patternChanged(QString pattern);
    void searchActived(QString text);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void rememberExpanded(const QModelIndex& proxyIndex, bool expanded);
    void restoreExpanded();

    CMyFilterProxyModel* m_proxy = nullptr;
    // Rows the user expanded, by their source index: a row the filter hides and shows again
    // comes back expanded.
    QSet<QPersistentModelIndex> m_expanded;
    // True only while restoreExpanded runs, so its own expanding is not recorded.
    bool m_restoring = false;
};
