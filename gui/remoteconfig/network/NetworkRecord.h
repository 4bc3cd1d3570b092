#pragma once
// The conventions every network page follows between its record and its form: switches, 32-bit
// integers, IPv4 addresses in network order, fixed-width 8-bit texts, and the port check of the
// net-common record. Pure functions over records and texts, so they are tested without a form.
#include "platform/configrecords/Network.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>

class QLineEdit;
class QCheckBox;
class CConfigPageBase;

namespace netpage {

// Dotted decimal: four dot-separated groups of 1-3 decimal digits, each 0-255, leading zeros read
// as decimal ("127.168.001.010" is 127.168.1.10). Blanks an input mask leaves are ignored. The
// host-order value, or nothing for a text that does not parse.
std::optional<quint32> parseIPv4(const QString& text);
// An address field of a record (network order) as dotted decimal; 0 shows as 0.0.0.0.
QString ipv4Text(int32_t field);
// Stores a parsed address into a record field; false (field untouched) when the text does not parse.
bool storeIPv4(int32_t* field, const QString& text);

// A port or number field's text: decimal, an empty or non-numeric text gives 0.
int32_t signedOf(const QString& text);
uint32_t unsignedOf(const QString& text);

// The bytes of a text field up to its first NUL, never past its width.
QByteArray fieldBytes(const char* field, int width);
// The fixed-width copy: at most width bytes, the rest of the field zero; a text of width bytes or
// more fills the field without a terminator.
void copyFixed(char* field, int width, const QByteArray& bytes);
// The text and its terminator, at most width - 1 bytes of it; the field's bytes after the
// terminator stay as they were.
void copyEnded(char* field, int width, const QByteArray& bytes);
// A copy that always leaves a terminator: the text is cut, on a character boundary, to at most
// width - 1 bytes of the local code page.
void copyTerminated(char* field, int width, const QString& text);

// Text fields of the form. Shown in the local code page; the field's bytes are remembered with the
// edit, so an edit the operator left alone is stored back byte for byte even when the bytes are
// not valid in that code page.
void showText(QLineEdit* edit, const char* field, int width);
void storeText(QLineEdit* edit, char* field, int width);
template <size_t N> void showText(QLineEdit* edit, const char (&field)[N])
{
    showText(edit, field, int(N));
}
template <size_t N> void storeText(QLineEdit* edit, char (&field)[N])
{
    storeText(edit, field, int(N));
}

// Texts written as their bytes and one NUL, the field's bytes behind the NUL kept: the text is cut,
// on a character boundary, to width - 1 bytes of its codec, so nothing lands outside the field.
// The edit remembers what it was given: an edit the operator left alone leaves its field as the
// device sent it, byte for byte.
enum class TextCodec
{
    Local8Bit,
    Latin1,
};
QByteArray encodedCut(const QString& text, int maxBytes, TextCodec codec);
void showEndedText(QLineEdit* edit, const char* field, int width, TextCodec codec);
void storeEndedText(QLineEdit* edit, char* field, int width, TextCodec codec);
template <size_t N> void showEndedText(QLineEdit* edit, const char (&field)[N], TextCodec codec)
{
    showEndedText(edit, field, int(N), codec);
}
template <size_t N> void storeEndedText(QLineEdit* edit, char (&field)[N], TextCodec codec)
{
    storeEndedText(edit, field, int(N), codec);
}

// Switch byte <-> check box.
void showSwitch(QCheckBox* box, uint8_t value);
uint8_t switchOf(const QCheckBox* box);

// The load guard of every network page: the record is the page's type for the bound device and
// channel of the configuration window.
bool isOwnRecord(const CConfigPageBase* page, int type, long device, int channel);

// The port check of the net-common record (TCP, HTTP, RTSP and, when present, ONVIF ports): the
// reserved ports 34568-34570 and any pair of equal ports refuse the save. The refusal's text, or
// an empty text when the ports pass.
QString portConflict(const netrecord::NetCommon& record);
// The same check with its toast: false when it refuses.
bool passesPortCheck(const netrecord::NetCommon& record);

} // namespace netpage
