/*
 * Edits a table of channel names in a dialog built on demand. setChannelNames copies the table and
 * creates one field per channel, OK checks that each text fits its slot, and channelNames writes
 * the fields back into the copy and hands the whole table out. The position of a field in m_fields
 * is its slot number in the table, which is what ties the three steps together.
 */
#include "gui/remoteconfig/channel/CChannelNameSet.h"
#include "gui/remoteconfig/FormKit.h"

#include "gui/widgets/ByteLimit.h"
#include "gui/widgets/FancyMessageBox.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <cstring>

namespace {

// The gaps between the columns and beside the buttons are empty room, not panels of the skin.
const QString kEmptyRoom = QStringLiteral("background: transparent;");

} // namespace

CChannelNameSet::CChannelNameSet(QWidget* parent)
    : CFramelessDialog(parent, Family::Deep), m_names(kNames * kNameSize, '\0')
{
    setObjectName("CChannelNameSet");
    setWindowTitle(tr("ChannelName Setting"));
}

// Byte `cut` is the first one dropped, so if it is a UTF-8 continuation byte the cut lies inside a
// character. Take 62 ASCII letters and a three-byte character, cut to 63: byte 63 is a
// continuation, byte 62 a lead byte, so 62 bytes remain.
QByteArray CChannelNameSet::cutName(const QString& text, int bytes)
{
    QByteArray local = text.toLocal8Bit();
    if (local.size() <= bytes)
        return local;
    int cut = bytes;
    // Back off over the continuation bytes of a character the cut would split.
    while (cut > 0 && (uchar(local.at(cut)) & 0xC0) == 0x80)
        --cut;
    local.truncate(cut);
    return local;
}

// Call it once per dialog: it installs the layout and appends to m_fields. The count is held to
// 0..64.
void CChannelNameSet::setChannelNames(const char* names, int count)
{
    m_names.fill('\0');
    if (names)
        std::memcpy(m_names.data(), names, size_t(m_names.size()));
    m_count = std::max(0, std::min(count, int(kNames)));

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(40, 60, 40, 20);
    grid->setSpacing(10);
    for (int i = 0; i < m_count; ++i) {
        const QString field = tr("ChannelName") + QString::number(i + 1);
        auto* label = new QLabel(field, this);
        label->setFixedSize(120, 25);
        const char* slot = m_names.constData() + kNameSize * i;
        // strnlen stops at the slot's end, so a name that fills all 64 bytes without a NUL does
        // not run into the next slot.
        auto* edit = new QLineEdit(QString::fromLocal8Bit(slot, int(strnlen(slot, kNameSize))), this);
        edit->setFixedSize(120, 25);
        // A name slot holds 63 bytes and its NUL: typing and pasting stop there and say so.
        kit::limitBytes(edit, kNameSize - 1, 0, field);
        m_fields << edit;
        // Connected after the field has its first text, so loading a name does not raise the
        // length warning.
        connect(edit, &QLineEdit::textChanged, this, &CChannelNameSet::onChannelNameChanged);
        // Two channels share a row: index 4 goes to row 2 on the left, index 5 to row 2 on the
        // right.
        const int row = i / 2;
        if (i % 2 == 0) {
            grid->addWidget(label, row, 0);
            grid->addWidget(edit, row, 1);
            auto* gap = new QWidget(this);
            gap->setObjectName("channelNameGap");
            gap->setStyleSheet(kEmptyRoom);
            gap->setFixedSize(30, 25);
            grid->addWidget(gap, row, 2);
        } else {
            grid->addWidget(label, row, 3);
            grid->addWidget(edit, row, 4);
        }
    }
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(10);
    auto* ok = formkit::button(this, tr("OK"), "toolButtonOK");
    auto* cancel = formkit::button(this, tr("Cancel"), "toolButtonCancel");
    for (QToolButton* b : {ok, cancel})
        b->setFixedSize(75, 30);
    // Equal gaps either side keep the two buttons in the middle.
    QWidget* gaps[2];
    for (QWidget*& w : gaps) {
        w = new QWidget(this);
        w->setObjectName("channelNameGap");
        w->setStyleSheet(kEmptyRoom);
        w->setFixedHeight(30);
        w->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    buttons->addWidget(gaps[0]);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addWidget(gaps[1]);
    // Rounds up to the first free row: 5 channels fill rows 0 to 2, and the buttons take row 3.
    grid->addLayout(buttons, (m_count + 1) / 2, 0, 1, 5);
    connect(ok, &QToolButton::clicked, this, &CChannelNameSet::onBtnOk);
    connect(cancel, &QToolButton::clicked, this, &CChannelNameSet::onBtnCancel);
}

int CChannelNameSet::channelNames(char* out)
{
    for (int i = 0; i < m_fields.size(); ++i) {
        char* slot = m_names.data() + kNameSize * i;
        // Clearing the slot first removes the tail of a longer old name and leaves the NUL after
        // at most 63 bytes. Slots beyond the shown channels keep the bytes they were given.
        std::memset(slot, 0, kNameSize);
        const QByteArray name = cutName(m_fields.at(i)->text(), kNameSize - 1);
        std::memcpy(slot, name.constData(), size_t(name.size()));
    }
    if (out)
        std::memcpy(out, m_names.constData(), size_t(m_names.size()));
    return 1;
}

void CChannelNameSet::onChannelNameChanged(QString text)
{
    if (text.toLocal8Bit().size() >= kNameSize)
        showMessage(tr("The channel name is too long!"));
}

void CChannelNameSet::onBtnOk()
{
    // A name its slot cannot hold whole (one given longer than typing takes) is not taken cut.
    for (int i = 0; i < m_fields.size(); ++i) {
        // The first name that is too long stops the check, gets the focus and leaves the dialog
        // open.
        if (!kit::fitsBytes(m_fields.at(i)->text(), kNameSize - 1)) {
            showMessage(kit::byteLimitText(tr("ChannelName") + QString::number(i + 1), kNameSize - 1));
            m_fields.at(i)->setFocus();
            return;
        }
    }
    accept();
}

// The edits live only in the fields, so closing leaves m_names as it was.
void CChannelNameSet::onBtnCancel()
{
    close();
}
