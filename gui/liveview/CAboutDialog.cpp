/*
 * Builds a small fixed-size box from one version record. Both constructors end in build(), which
 * creates the widgets, fills them from the record and hides the rows that have no value. The
 * record is read only during construction, so a later change to it does not reach an open box.
 * Labels are not kept as members: they are found again by object name, which makes those names
 * part of the interface.
 */
#include "gui/liveview/CAboutDialog.h"

#include "gui/app/AppVersionInfo.h"
#include "gui/app/Skin.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QSpacerItem>

CAboutDialog::CAboutDialog(QWidget* parent) : QDialog(parent)
{
    build(CAppVersionInfo::instance()->localVersion());
}

CAboutDialog::CAboutDialog(QWidget* parent, const sVersionRecord& version) : QDialog(parent)
{
    build(version);
}

QLabel* CAboutDialog::label(const char* objectName) const
{
    // Searches the dialog's children by the object names given in build(); a name that matches no
    // label gives null.
    return findChild<QLabel*>(QLatin1String(objectName));
}

void CAboutDialog::build(const sVersionRecord& version)
{
    setObjectName(QStringLiteral("CAboutDialog"));
    setFixedSize(316, 279);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    auto* grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout"));
    grid->setSpacing(6);
    grid->setContentsMargins(11, 11, 11, 11);
    auto named = [this](const char* name, const QString& text) {
        auto* label = new QLabel(text, this);
        label->setObjectName(QLatin1String(name));
        return label;
    };

    auto* logoRow = new QHBoxLayout;
    logoRow->setObjectName(QStringLiteral("horizontalLayout"));
    logoRow->setSpacing(6);
    QLabel* logo = named("labelLogo", tr("Logo"));
    logo->setMinimumHeight(80);
    logo->setAlignment(Qt::AlignCenter);
    logoRow->addWidget(logo);
    grid->addLayout(logoRow, 0, 1, 1, 2);
    // The expanding spacers in columns 0 and 3 take up the spare width, which keeps the tag and
    // value columns together in the middle.
    grid->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 1, 0);
    grid->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 1, 3);

    struct Row
    {
        const char* tagName;
        QString tag;
        const char* valueName;
    };
    const Row rows[] = {
        {"label", tr("Name:"), "labelName"},
        {"labelVersionTag", tr("Version:"), "labelVersion"},
        {"labelReleaseDateTag", tr("Release Date:"), "labelReleaseDate"},
        {"labelEmailTag", tr("Email:"), "labelEmail"},
        {"labelHomePageTag", tr("HomePage:"), "labelHomePage"},
    };
    QLabel* values[5] = {};
    QLabel* tags[5] = {};
    // Grid row 0 holds the logo, so entry i goes to grid row i + 1: the version, entry 1, lands in
    // row 2.
    for (int i = 0; i < 5; ++i) {
        tags[i] = named(rows[i].tagName, rows[i].tag);
        values[i] = named(rows[i].valueName, QString());
        values[i]->setAlignment(Qt::AlignCenter);
        grid->addWidget(tags[i], i + 1, 1);
        grid->addWidget(values[i], i + 1, 2);
    }

    values[0]->setText(version.appName);
    setWindowTitle(QCoreApplication::applicationName());
    logo->setPixmap(QPixmap(skinPath() + QStringLiteral("/icons/tarvo.png")));
    // Same order as rows, since the loop below uses one index for both. An invalid date becomes an
    // empty text and so hides its row; 5 March 2021 gives "20210305".
    const QString raw[] = {
        version.appName, version.versionText,
        version.releaseDate.isValid() ? version.releaseDate.toString(QStringLiteral("yyyyMMdd")) : QString(),
        version.email, version.homepage};
    values[1]->setText(raw[1]);
    values[2]->setText(raw[2]);
    values[3]->setText(raw[3]);
    values[3]->setTextInteractionFlags(Qt::TextSelectableByMouse);
    values[4]->setText(QStringLiteral("<a href=\"%1\">%1").arg(version.homepage));
    values[4]->setOpenExternalLinks(true);
    // A row without a value is hidden; the home page's link text is never empty, so its own
    // address decides.
    for (int i = 1; i < 5; ++i) {
        // The loop starts at 1, so the name row stays visible even with an empty name.
        const bool shown = !raw[i].isEmpty();
        tags[i]->setVisible(shown);
        values[i]->setVisible(shown);
    }
}
