/*
 * Builds a one-line strip of four labels: a caption and a sample text for the user, then the same
 * for the time.
 */
#include "gui/shell/CBottomWidget.h"

#include <QHBoxLayout>
#include <QLabel>

CBottomWidget::CBottomWidget(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("CBottomWidget"));
    resize(535, 30);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setWindowTitle(tr("CBottomWidget"));
    auto* row = new QWidget(this);
    row->setObjectName(QStringLiteral("horizontalLayoutWidget"));
    // The row has a fixed place and the strip itself has no layout, so widening the strip leaves
    // the labels within these 420 pixels.
    row->setGeometry(10, 0, 420, 30);
    auto* layout = new QHBoxLayout(row);
    layout->setObjectName(QStringLiteral("horizontalLayout"));
    layout->setSpacing(6);
    layout->setContentsMargins(0, 0, 0, 0);
    // Adds labels from left to right in call order; they belong to the row and so are deleted with
    // the strip.
    const auto label = [row, layout](const char* name, const QString& text, bool centred) {
        auto* l = new QLabel(text, row);
        l->setObjectName(QLatin1String(name));
        if (centred)
            l->setAlignment(Qt::AlignCenter);
        l->setStyleSheet(QStringLiteral("color:rgb(92,101,118);font-family:Arial Black;font-size:16px;"));
        layout->addWidget(l);
        return l;
    };
    m_userTag = label("labelUserTag", tr("User:"), true);
    m_user = label("labelUser", tr("admin"), true);
    m_timeTag = label("labelTimeTag", tr("Time:"), true);
    m_time = label("labelTime", tr("2014/12/20  12:00:00"), false);
}
