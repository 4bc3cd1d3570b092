#pragma once
// What the PTZ serial page and the serial port page share: the fixed items of their serial boxes
// and how a stored value selects one and a save reads it back.
#include <QStringList>

class QComboBox;

namespace serialform {

// "1200" ... "115200".
QStringList baudRates();
// Fills the baud, data-bits, stop-bits and parity boxes with their fixed items (the parity words
// translated in the page's context).
void fillSerialBoxes(QComboBox* baud, QComboBox* dataBits, QComboBox* stopBits, QComboBox* parity,
                     const QStringList& parityWords);
// Shows a stored setting: the baud item of that value, data bits - 5, stop bits - 1, parity; a
// value outside a list leaves its box without a current item.
void showSerial(QComboBox* baud, QComboBox* dataBits, QComboBox* stopBits, QComboBox* parity, int baudRate,
                int bits, int stop, int parityValue);
// Reads a setting back; a box without a current item keeps the stored value.
void readSerial(const QComboBox* baud, const QComboBox* dataBits, const QComboBox* stopBits,
                const QComboBox* parity, int32_t* baudRate, int32_t* bits, int32_t* stop,
                int32_t* parityValue);

} // namespace serialform
