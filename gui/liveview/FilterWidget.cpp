/*
 * Passes typed text on as a filter and keeps a tree's open rows in memory while the filter hides
 * them. Typing in the editor or clearing it makes the box emit filterChanged. A pattern handed to
 * the tree goes to its proxy, and the remembered rows are then opened again. The view works with
 * proxy indexes, but the memory holds source indexes, because a row that is filtered out has no
 * proxy index.
 */
#include "gui/liveview/FilterWidget.h"

#include "gui/widgets/CMyListView.h"

#include <QApplication>
#include <QCursor>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QRegularExpression>
#include <QSpacerItem>
#include <QStyle>

// ---- clear button ----------------------------------------------------------------------------

IconButton::IconButton(QWidget* parent) : QToolButton(parent)
{
    setCursor(Qt::ArrowCursor);
}

// The animation has no start value, so it runs from the present opacity: a button at 0.4 that is
// told to hide fades from 0.4 to 0. Only the opacity changes. The faded button stays in place and
// still takes clicks, which end at the early return in reset when the editor is empty.
void IconButton::animateShow(bool visible)
{
    auto* animation = new QPropertyAnimation(this, "fader");
    animation->setDuration(160);
    animation->setEndValue(visible ? 1.0f : 0.0f);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void IconButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QIcon::Mode mode = !isEnabled() ? QIcon::Disabled : isDown() ? QIcon::Selected : QIcon::Normal;
    const QPixmap pixmap = icon().pixmap(QSize(16, 16), mode);
    // On a scaled screen the pixmap can have more device pixels than 16 by 16, so centring uses
    // its logical size: in a button 26 wide, an icon 16 wide starts at x 5.
    const QSize size = pixmap.deviceIndependentSize().toSize();
    painter.setOpacity(double(m_fader));
    painter.drawPixmap(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), pixmap);
}

// ---- editor ----------------------------------------------------------------------------------

HintLineEdit::HintLineEdit(QWidget* parent) : QLineEdit(parent), m_defaultFocusPolicy(focusPolicy()) {}

// NoFocus keeps Tab and ordinary clicks from focusing the editor, so mousePressEvent sets the
// focus itself. Turning refusal off restores the policy read at construction; one set in between
// is lost.
void HintLineEdit::setRefuseFocus(bool refuse)
{
    if (refuse == m_refuseFocus)
        return;
    m_refuseFocus = refuse;
    setFocusPolicy(refuse ? Qt::NoFocus : m_defaultFocusPolicy);
}

void HintLineEdit::mousePressEvent(QMouseEvent* event)
{
    if (m_refuseFocus && !hasFocus())
        setFocus(Qt::OtherFocusReason);
    QLineEdit::mousePressEvent(event);
}

void HintLineEdit::focusInEvent(QFocusEvent* event)
{
    if (m_refuseFocus) {
        const Qt::FocusReason reason = event->reason();
        // When focus returns because the window became active or a popup closed, the base class
        // handles it only if the mouse pointer is over the editor. Other reasons, such as the one
        // mousePressEvent gives, pass through.
        if ((reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason) &&
            !rect().contains(mapFromGlobal(QCursor::pos()))) {
            event->ignore();
            return;
        }
    }
    QLineEdit::focusInEvent(event);
}

// ---- filter box ------------------------------------------------------------------------------

FilterWidget::FilterWidget(QWidget* parent, int layoutMode) : QWidget(parent)
{
    setObjectName(QStringLiteral("FileterWidget"));
    m_editor = new HintLineEdit(this);
    m_button = new IconButton(m_editor);
    m_editor->setPlaceholderText(tr("Filter"));

    int buttonWidth = 22;
    if (QApplication::style()->inherits("OxygenStyle"))
        buttonWidth = std::max(24, buttonWidth);
    // The button lies over the editor as its child; the margin keeps text from running under it.
    QMargins margins = m_editor->textMargins();
    if (layoutDirection() == Qt::LeftToRight)
        margins.setRight(buttonWidth);
    else
        margins.setLeft(buttonWidth);
    m_editor->setTextMargins(margins);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (layoutMode == 0)
        layout->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    layout->addWidget(m_editor);

    QIcon icon =
        QIcon::fromTheme(layoutDirection() == Qt::LeftToRight ? QStringLiteral("edit-clear-locationbar-rtl")
                                                              : QStringLiteral("edit-clear-locationbar-ltr"));
    if (icon.isNull())
        icon = QIcon::fromTheme(QStringLiteral("edit-clear"));
    if (icon.isNull())
        icon = createIconSet(QStringLiteral("cleartext.png"));
    m_button->setIcon(icon);
    m_button->setToolTip(tr("Clear text"));

    // textChanged follows any change, so the button is also right after setText. textEdited comes
    // only from the user's editing, so setText does not emit filterChanged.
    connect(m_button, &QToolButton::clicked, this, &FilterWidget::reset);
    connect(m_editor, &QLineEdit::textChanged, this, &FilterWidget::checkButton);
    connect(m_editor, &QLineEdit::textEdited, this, &FilterWidget::filterChanged);
}

QString FilterWidget::text() const
{
    return m_editor->text();
}

void FilterWidget::setText(const QString& text)
{
    m_editor->setText(text);
}

bool FilterWidget::refuseFocus() const
{
    return m_editor->refuseFocus();
}

void FilterWidget::setRefuseFocus(bool refuse)
{
    m_editor->setRefuseFocus(refuse);
}

// Hides a QWidget function that is not virtual: a call through a QWidget pointer would leave the
// editor's height as it was.
void FilterWidget::setFixedHeight(int height)
{
    QWidget::setFixedHeight(height);
    m_editor->setFixedHeight(height);
}

void FilterWidget::reset()
{
    if (m_editor->text().isEmpty())
        return;
    m_editor->clear();
    // clear() does not emit textEdited, so the signal has to be sent from here.
    emit filterChanged(QString());
}

// Starts a fade only when the text stops or starts being empty: typing "c" fades the button in,
// going on to "ca" does nothing, and clearing fades it out.
void FilterWidget::checkButton(const QString& text)
{
    if (m_previous.isEmpty() || text.isEmpty())
        m_button->animateShow(!m_editor->text().isEmpty());
    m_previous = text;
}

void FilterWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const QMargins margins = m_editor->textMargins();
    const QRect area = m_editor->rect();
    if (layoutDirection() == Qt::LeftToRight) {
        // With a right margin of 22 the button is 26 wide. In an editor 200 wide, right() is 199,
        // so the button covers x 174 to 199.
        const int w = margins.right() + 4;
        m_button->setGeometry(area.right() - w + 1, 0, w, area.height());
    } else {
        m_button->setGeometry(0, 0, margins.left() + 4, area.height());
    }
}

// ---- proxies ---------------------------------------------------------------------------------

CMyFilterProxyModel::CMyFilterProxyModel(QObject* parent) : QSortFilterProxyModel(parent) {}

void CMyFilterProxyModel::setHideAll(bool hide)
{
    m_hideAll = hide;
    invalidateFilter();
}

bool CMyFilterProxyModel::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    if (m_hideAll)
        return false;
    return QSortFilterProxyModel::filterAcceptsRow(sourceRow, sourceParent);
}

CMyModeProxyModel::CMyModeProxyModel(int mode, QObject* parent) : CMyFilterProxyModel(parent), m_mode(mode) {}

bool CMyModeProxyModel::filterAcceptsRow(int, const QModelIndex&) const
{
    return false;
}

// ---- filtered tree view ----------------------------------------------------------------------

CMyFilterTreeView::CMyFilterTreeView(QWidget* parent) : QTreeView(parent)
{
    setObjectName(QStringLiteral("FileterTreeView"));
    m_proxy = new CMyFilterProxyModel(this);
    setHeaderHidden(true);
    setAutoScroll(true);
    setRootIsDecorated(false);
    // Goes to the base class because the override would make the proxy its own source.
    QTreeView::setModel(m_proxy);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    QFont f = font();
    f.setPointSize(9);
    setFont(f);
    connect(this, &QTreeView::collapsed, this, &CMyFilterTreeView::onexpand_collapse);
    connect(this, &QTreeView::expanded, this, &CMyFilterTreeView::onexpand_collapse);
    connect(this, &QTreeView::expanded, this,
            [this](const QModelIndex& index) { rememberExpanded(index, true); });
    connect(this, &QTreeView::collapsed, this,
            [this](const QModelIndex& index) { rememberExpanded(index, false); });
}

void CMyFilterTreeView::setModel(QAbstractItemModel* model)
{
    m_expanded.clear();
    m_proxy->setSourceModel(model);
}

// Also drops the search pattern, so rows that come back are not held to an old search. While all
// rows are hidden the proxy has none, and expand() does nothing.
void CMyFilterTreeView::setHideAll(bool hide)
{
    m_proxy->setHideAll(hide);
    patternChanged(QString());
    expand();
}

QSize CMyFilterTreeView::sizeHint() const
{
    QSize size = QTreeView::sizeHint();
    size.setWidth(200);
    return size;
}

void CMyFilterTreeView::rememberExpanded(const QModelIndex& proxyIndex, bool expanded)
{
    if (m_restoring)
        return;
    const QPersistentModelIndex source(m_proxy->mapToSource(proxyIndex));
    if (!source.isValid())
        return;
    if (expanded)
        m_expanded.insert(source);
    else
        m_expanded.remove(source);
}

void CMyFilterTreeView::restoreExpanded()
{
    // Expanding a row emits expanded, which calls rememberExpanded; without this flag it would
    // change m_expanded while the loop walks through it.
    m_restoring = true;
    for (auto it = m_expanded.begin(); it != m_expanded.end();) {
        // Only rows gone from the source model are forgotten. A row that is just filtered out
        // keeps a valid source index and stays in the set, though it maps to no proxy index now.
        if (!it->isValid()) {
            it = m_expanded.erase(it);
            continue;
        }
        const QModelIndex proxyIndex = m_proxy->mapFromSource(*it);
        if (proxyIndex.isValid() && !isExpanded(proxyIndex))
            QTreeView::expand(proxyIndex);
        ++it;
    }
    m_restoring = false;
}

// Opens the top-level rows only. m_restoring is off here, so rows opened this way are remembered
// like those the user opens.
void CMyFilterTreeView::expand()
{
    const int rows = m_proxy->rowCount();
    for (int row = 0; row < rows; ++row) {
        const QModelIndex index = m_proxy->index(row, 0);
        if (!isExpanded(index))
            QTreeView::expand(index);
    }
}

void CMyFilterTreeView::onexpand_collapse()
{
    resizeColumnToContents(0);
}

void CMyFilterTreeView::patternChanged(QString pattern)
{
    // A dot matches only a dot; every other character keeps its meaning in the expression.
    pattern.replace(QLatin1Char('.'), QStringLiteral("\\."));
    m_proxy->setFilterRegularExpression(
        QRegularExpression(pattern, QRegularExpression::CaseInsensitiveOption));
    restoreExpanded();
}

void CMyFilterTreeView::searchActived(QString text)
{
    patternChanged(text);
    expand();
}

void CMyFilterTreeView::mousePressEvent(QMouseEvent* event)
{
    QTreeView::mousePressEvent(event);
    // The base class has already moved the current index. A press outside that item's rectangle
    // sends no signal, but with no current item the signal goes out with an invalid index.
    const QModelIndex current = currentIndex();
    if (current.isValid() && !visualRect(current).contains(event->position().toPoint()))
        return;
    if (event->button() == Qt::RightButton)
        emit rightClicked(current);
    else if (event->button() == Qt::LeftButton)
        emit leftClicked(current);
}

void CMyFilterTreeView::mouseReleaseEvent(QMouseEvent* event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid() && (index.flags() & Qt::ItemIsUserCheckable)) {
        const QRect r = visualRect(index);
        const int x = event->position().toPoint().x();
        // The first 26 pixels of the item act as its check box: with a left edge at 20, x 20 to 45
        // toggles and 46 does not. Returning early keeps the base class, whose delegate can toggle
        // the box too, from handling the same release.
        if (x >= r.left() && x <= r.left() + 25) {
            const auto state = Qt::CheckState(index.data(Qt::CheckStateRole).toInt());
            model()->setData(index, state == Qt::Unchecked ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
            emit checkChanged(index);
            return;
        }
    }
    QTreeView::mouseReleaseEvent(event);
}

void CMyFilterTreeView::mouseDoubleClickEvent(QMouseEvent* event)
{
    QTreeView::mouseDoubleClickEvent(event);
}
