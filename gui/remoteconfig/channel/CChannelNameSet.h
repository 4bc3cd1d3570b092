#pragma once
// CChannelNameSet: the "ChannelName Setting" dialog, the names of all of a device's channels, two
// to a row, in editable fields. It works on its own copy of a names table in the overlay record's
// layout (64 names of 64 bytes) and offers the edited names back in that layout. Typing and
// pasting stop at a slot's 63 bytes; a name of 64 bytes or more given to a field is warned about at
// every change and refused by OK (channelNames would cut it to 63 bytes on a character boundary).
#include "gui/widgets/CFramelessDialog.h"

#include <QByteArray>
#include <QList>

class QLineEdit;

class CChannelNameSet : public CFramelessDialog
{
    Q_OBJECT

public:
    static constexpr int kNames = 64;
    static constexpr int kNameSize = 64;

    explicit CChannelNameSet(QWidget* parent = nullptr);

    // Copies the table (4,096 bytes; null: empty names) and builds one field per channel.
    void setChannelNames(const char* names, int count);
    // Writes every field into its slot of the dialog's copy and copies the whole table out; 1.
    int channelNames(char* out);
    QList<QLineEdit*> nameFields() const { return m_fields; }
    int channelCount() const { return m_count; }

    // Text in the local code page, cut to at most `bytes` bytes without splitting a character.
    static QByteArray cutName(const QString& text, int bytes);

public slots:
    void onChannelNameChanged(QString text);
    void onBtnOk();
    void onBtnCancel();

private:
    QByteArray m_names;
    int m_count = 0;
    QList<QLineEdit*> m_fields;
};
