#include "gui/users/CUserListWidget.h"

#include "gui/app/ClientSettings.h"
#include "gui/app/GlobalLogic.h"
#include "gui/app/UserFolder.h"
#include "gui/users/CUserInfoWidget.h"
#include "gui/widgets/FancyMessageBox.h"
#include "platform/sweep/Sweep.h"

#include <QDir>
#include <QFile>

#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QToolButton>
#include <cstring>

namespace {

// A new operator's whole rights word: every right there is.
constexpr int kNewOperatorRights = 65535;

} // namespace

CUserListWidget::CUserListWidget(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("CUserListWidget"));
    setWindowTitle(tr("CUserListWidget"));
    resize(730, 470);
    auto* grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout"));
    grid->setSpacing(6);
    grid->setContentsMargins(38, 18, 38, 18);
    m_group = new QGroupBox(tr("User List"), this);
    grid->addWidget(m_group, 0, 0);

    m_group->setObjectName(QStringLiteral("ButtonPanelGroup"));
    m_row = new QHBoxLayout(m_group);

    m_add = new QToolButton(this);
    m_add->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_add->setFixedSize(150, 115);
    m_add->setObjectName(QStringLiteral("AddUserButton"));
    m_add->setToolTip(tr("Add"));
    m_filler = new QFrame(this);
    m_row->addWidget(m_add);
    m_row->addWidget(m_filler);

    connect(m_add, &QToolButton::clicked, this, &CUserListWidget::onAddUser);
    connect(CGlobalLogic::instance(), &CGlobalLogic::userAdded, this, &CUserListWidget::onUserAdded);
    CGlobalLogic::instance()->loadUsers();
}

QList<CUserInfoWidget*> CUserListWidget::cards() const
{
    QList<CUserInfoWidget*> list;
    for (int i = 0; i < m_row->count(); ++i) {
        if (auto* card = qobject_cast<CUserInfoWidget*>(m_row->itemAt(i)->widget()))
            list << card;
    }
    return list;
}

void CUserListWidget::onUserAdded(Pelko_UserInfo user)
{
    auto* card = new CUserInfoWidget(this);
    card->loadUser(user);
    m_row->addWidget(card);
    ++m_count;
    // The row reads: the cards in arrival order, the add button, the filler.
    m_row->removeWidget(m_add);
    m_row->addWidget(m_add);
    m_row->removeWidget(m_filler);
    m_row->addWidget(m_filler);
    connect(card, &CUserInfoWidget::removeUser, this, &CUserListWidget::onUserRemoved);
    if (m_count >= kMaxCards)
        m_add->hide();
}

void CUserListWidget::onAddUser()
{
    // The first password of a new operator is the application's setting (empty unless set).
    const QString password = getNewOperatorPassword();
    CGlobalLogic* logic = CGlobalLogic::instance();
    if (logic->addUser(QStringLiteral("operator"), password, kNewOperatorRights) > 0)
        return;
    for (int number = 2; number <= kMaxOperatorNumber; ++number) {
        if (logic->addUser(QStringLiteral("operator%1").arg(number), password, kNewOperatorRights) > 0)
            return;
    }
}

void CUserListWidget::onUserRemoved(long id)
{
    CUserInfoWidget* found = nullptr;
    for (CUserInfoWidget* card : cards()) {
        if (card->userInfo().ID == id) {
            found = card;
            break;
        }
    }
    if (!found)
        return;
    const Pelko_UserInfo user = found->userInfo();
    const QString name = QString::fromLocal8Bit(user.Name, int(strnlen(user.Name, sizeof user.Name)));
    if (!CGlobalLogic::instance()->removeUser(name)) {
        // The library keeps a folder that is a file system of its own in place, and the account
        // with it: the card stays, and the user hears why.
        const QString folder = userFolder(name);
        if (!folder.isEmpty() && pelko::sweep::isMountPoint(QFile::encodeName(folder).toStdString()))
            showMessage(tr("The user %1 was not removed: a file system is mounted at the user's data "
                           "folder %2")
                            .arg(name, QDir::toNativeSeparators(folder)));
        return;
    }
    --m_count;
    m_row->removeWidget(found);
    found->hide();
    // The card asked from its own button's signal: it goes once that has returned.
    found->deleteLater();
    if (m_count < kMaxCards)
        m_add->show();
}
