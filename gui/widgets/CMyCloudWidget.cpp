/*
 * Builds a form of four labelled input rows with an OK button beneath, all laid out in the
 * constructor on one grid. Neither the edits nor the button is kept in a member, so they can be
 * reached through their object names, as the constructor itself does for the password field.
 */
#include "gui/widgets/CMyCloudWidget.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpacerItem>
#include <QToolButton>

CMyCloudWidget::CMyCloudWidget(QWidget* parent) : QWidget(parent)
{
    setWindowTitle(tr("CMyCloudWidget"));
    resize(769, 482);
    auto* grid = new QGridLayout(this);
    grid->setObjectName("gridLayout");

    struct Row
    {
        const char* labelName;
        const char* text;
        const char* editName;
    };
    // The macro only marks the texts for translation; tr() in the loop looks them up.
    const Row rows[] = {
        {"label_3", QT_TR_NOOP("Server Address"), "lineEditServerAddr"},
        {"label_4", QT_TR_NOOP("Server Port"), "lineEditServerPort"},
        {"label", QT_TR_NOOP("UserName"), "lineEditUserName"},
        {"label_2", QT_TR_NOOP("Password"), "lineEditPassword"},
    };
    grid->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding), 0, 2);
    // The rows take grid rows 1 to 4, between the stretching spacers in rows 0 and 5 that share
    // the spare height. A fifth entry would land on the lower spacer's row.
    int row = 1;
    for (const Row& r : rows) {
        auto* label = new QLabel(tr(r.text), this);
        label->setObjectName(r.labelName);
        auto* edit = new QLineEdit(this);
        edit->setObjectName(r.editName);
        grid->addWidget(label, row, 1);
        grid->addWidget(edit, row, 2);
        ++row;
    }
    // A password is never shown in clear.
    findChild<QLineEdit*>("lineEditPassword")->setEchoMode(QLineEdit::Password);
    grid->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 3, 0);
    grid->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 3, 3);
    grid->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding), 5, 2);

    auto* buttons = new QHBoxLayout();
    buttons->setObjectName("horizontalLayout");
    auto* ok = new QToolButton(this);
    ok->setObjectName("toolButtonOK");
    ok->setText(tr("OK"));
    ok->setMinimumSize(80, 35);
    buttons->addWidget(ok);
    grid->addLayout(buttons, 6, 0, 1, 4);
}
