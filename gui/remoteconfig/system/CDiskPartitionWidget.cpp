/*
 * Lets the user split a disk's total between two number fields that mirror each other. The
 * caller's sizes are kept as members and written into the fields when the dialog is shown; from
 * then on an edit goes through follow, which updates both members and rewrites the opposite field.
 * A live flag per field breaks the loop that the two textChanged handlers would otherwise form.
 * The members, not the texts, are what OK checks and the caller reads.
 */
#include "gui/remoteconfig/system/CDiskPartitionWidget.h"
#include "gui/remoteconfig/FormKit.h"

#include "gui/widgets/EnterPresses.h"
#include "gui/widgets/FancyMessageBox.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Applied to each part, so a disk below 2048 MB in total cannot be accepted.
constexpr int kSmallestPartitionMB = 1024;
}

CDiskPartitionWidget::CDiskPartitionWidget(QWidget* parent) : CFramelessDialog(parent, Family::Deep)
{
    setObjectName(QStringLiteral("CDiskPartitionWidget"));
    setWindowTitle(tr("Partiton"));
    resize(365, 180);

    auto* recordLabel = new QLabel(tr("Record Partition"), this);
    recordLabel->setObjectName(QStringLiteral("labelRecordPartition"));
    m_recordEdit = formkit::lineEdit(this, "lineEditRecordPartition", 0, formkit::Menu::Own);
    auto* pictureLabel = new QLabel(tr("Picture Partition"), this);
    pictureLabel->setObjectName(QStringLiteral("labelPicturePartition"));
    m_pictureEdit = formkit::lineEdit(this, "lineEditPicturePartition", 0, formkit::Menu::Own);

    auto* fields = new QGridLayout;
    fields->addWidget(recordLabel, 0, 0);
    fields->addWidget(m_recordEdit, 0, 1);
    fields->addWidget(new QLabel(tr("M"), this), 0, 2);
    fields->addWidget(pictureLabel, 1, 0);
    fields->addWidget(m_pictureEdit, 1, 1);
    fields->addWidget(new QLabel(tr("M"), this), 1, 2);

    m_ok = formkit::button(this, tr("OK"), "toolButtonOK");
    m_cancel = formkit::button(this, tr("Cancel"), "toolButtonCancel");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QToolButton* button : {m_ok, m_cancel}) {
        button->setMinimumSize(75, 30);
        buttons->addWidget(button);
    }
    buttons->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 45, 20, 20);
    layout->addLayout(fields);
    layout->addLayout(buttons);

    connect(m_pictureEdit, &QLineEdit::textChanged, this, &CDiskPartitionWidget::onPicPartitionChanged);
    connect(m_recordEdit, &QLineEdit::textChanged, this, &CDiskPartitionWidget::onRecPartitionChanged);
    connect(m_ok, &QToolButton::clicked, this, &CDiskPartitionWidget::onBtnOK);
    connect(m_cancel, &QToolButton::clicked, this, &CDiskPartitionWidget::onBtnCancel);
    kit::enterPresses(this, m_ok);
}

CDiskPartitionWidget::~CDiskPartitionWidget() = default;

void CDiskPartitionWidget::setSizes(int recordMB, int pictureMB, int totalMB)
{
    m_recordMB = recordMB;
    m_pictureMB = pictureMB;
    m_totalMB = totalMB;
}

void CDiskPartitionWidget::showEvent(QShowEvent* event)
{
    m_recordEditLive = true;
    m_pictureEditLive = true;
    // Writing the record size already runs follow when the text changes. Because the total is
    // record plus picture, it derives the same picture size again (8000 - 5000 = 3000), and the
    // second write then changes nothing.
    m_recordEdit->setText(QString::number(m_recordMB));
    m_pictureEdit->setText(QString::number(m_pictureMB));
    CFramelessDialog::showEvent(event);
}

void CDiskPartitionWidget::onPicPartitionChanged(QString text)
{
    if (m_pictureEditLive)
        follow(text, false);
}

void CDiskPartitionWidget::onRecPartitionChanged(QString text)
{
    if (m_recordEditLive)
        follow(text, true);
}

void CDiskPartitionWidget::follow(const QString& text, bool recordEdited)
{
    bool& otherLive = recordEdited ? m_pictureEditLive : m_recordEditLive;
    int& edited = recordEdited ? m_recordMB : m_pictureMB;
    int& other = recordEdited ? m_pictureMB : m_recordMB;
    QLineEdit* editedField = recordEdited ? m_recordEdit : m_pictureEdit;
    QLineEdit* otherField = recordEdited ? m_pictureEdit : m_recordEdit;

    // Rewriting the other field must not feed back into this one.
    otherLive = false;
    bool number = false;
    const int value = text.toInt(&number, 10);
    const int v = number ? value : 0; // what is not a number counts as 0
    // With a total of 8000, typing 3000 gives 3000 and 5000; -5 gives 0 and 8000; 9000 gives 8000
    // and 0.
    if (v < 0) {
        edited = 0;
        other = m_totalMB;
        // This field is still live, so correcting its text calls follow once more with the
        // corrected value. That inner call arrives at the same sizes and sets otherLive back to
        // true; the write to the other field below then finds its text unchanged and raises no
        // signal.
        editedField->setText(QString::number(edited));
        otherField->setText(QString::number(other));
    } else if (v > m_totalMB) {
        edited = m_totalMB;
        other = 0;
        editedField->setText(QString::number(edited));
        otherField->setText(QString::number(other));
    } else {
        edited = v;
        other = m_totalMB - v;
        otherField->setText(QString::number(other)); // the edited field keeps what was typed
    }
    otherLive = true;
}

void CDiskPartitionWidget::onBtnOK()
{
    // 1024 itself passes. The checks use the members, so an emptied field counts as 0 and is
    // refused.
    if (m_recordMB < kSmallestPartitionMB) {
        showMessage(tr("Record partition size can not be less than 1G"));
        return;
    }
    if (m_pictureMB < kSmallestPartitionMB) {
        showMessage(tr("Snap partition size can not be less than 1G"));
        return;
    }
    accept();
}

void CDiskPartitionWidget::onBtnCancel()
{
    // Ends exec() without Accepted, so the caller sends nothing.
    close();
}
