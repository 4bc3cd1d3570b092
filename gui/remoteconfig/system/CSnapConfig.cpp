#include "gui/remoteconfig/system/CSnapConfig.h"
#include "gui/widgets/BoundedNumber.h"

#include "platform/configrecords/RecordSchedule.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

using namespace configrecords;

namespace {

constexpr int kScheduleOffset = int(offsetof(SDK_SnapshotConfig, schedule));
constexpr int kModeOffset = int(offsetof(SDK_SnapshotConfig, mode));
constexpr int kFewestPictures = 1;
constexpr int kMostPictures = 3;

} // namespace

CSnapConfig::CSnapConfig(QWidget* parent)
    : CScheduleConfigPage(parent, kConfigType, int(sizeof(SDK_SnapshotConfig)), kScheduleOffset, kModeOffset,
                          "CSnapConfig")
{
    auto* row = new QHBoxLayout;
    auto* label = new QLabel(tr("Pre Snap"), this);
    label->setObjectName(QStringLiteral("labelPreRecord"));
    m_preSnap = new QLineEdit(this);
    m_preSnap->setObjectName(QStringLiteral("lineEditPreRecord"));
    m_preSnap->setMaximumWidth(80);
    m_preSnap->setContextMenuPolicy(Qt::NoContextMenu);
    kit::boundNumber(m_preSnap, kFewestPictures, kMostPictures, tr("Pre Snap"));
    auto* unit = new QLabel(tr("Pictures"), this);
    unit->setObjectName(QStringLiteral("labelSeconds"));
    row->addWidget(label);
    row->addWidget(m_preSnap);
    row->addWidget(unit);
    row->addStretch();
    optionsLayout()->addLayout(row);
    connect(m_preSnap, &QLineEdit::textChanged, this, &CSnapConfig::onPrePictureChanged);
}

SDK_SnapshotConfig* CSnapConfig::record() const
{
    return reinterpret_cast<SDK_SnapshotConfig*>(configBuffer());
}

void CSnapConfig::onPrePictureChanged(const QString& text)
{
    const int pictures = text.toInt();
    if (pictures > kMostPictures)
        m_preSnap->setText(QString::number(kMostPictures));
    else if (pictures < kFewestPictures)
        m_preSnap->setText(QString::number(kFewestPictures));
}

void CSnapConfig::fillOptions()
{
    m_preSnap->setText(QString::number(record()->preSnapPictures));
}

void CSnapConfig::storeOptions()
{
    record()->preSnapPictures = m_preSnap->text().toInt();
}
