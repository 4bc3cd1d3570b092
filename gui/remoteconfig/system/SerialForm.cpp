/*
 * Converts between the stored numbers of a serial setting and the positions of four combo boxes.
 * The boxes are filled first; showSerial and readSerial then apply opposite offsets, so a listed
 * value survives the round trip unchanged.
 */
#include "gui/remoteconfig/system/SerialForm.h"

#include <QComboBox>

namespace serialform {

namespace {

void selectIndex(QComboBox* box, int index)
{
    box->setCurrentIndex(index >= 0 && index < box->count() ? index : -1);
}

} // namespace

QStringList baudRates()
{
    return {"1200", "2400", "4800", "9600", "19200", "38400", "57600", "115200"};
}

void fillSerialBoxes(QComboBox* baud, QComboBox* dataBits, QComboBox* stopBits, QComboBox* parity,
                     const QStringList& parityWords)
{
    baud->addItems(baudRates());
    dataBits->addItems({"5", "6", "7", "8"});
    stopBits->addItems({"1", "2"});
    parity->addItems(parityWords);
}

void showSerial(QComboBox* baud, QComboBox* dataBits, QComboBox* stopBits, QComboBox* parity, int baudRate,
                int bits, int stop, int parityValue)
{
    baud->setCurrentIndex(baud->findText(QString::number(baudRate)));
    // Works because the items run from 5 to 8 without a gap: 8 data bits select index 3, and
    // readSerial turns 3 back into 8.
    selectIndex(dataBits, bits - 5);
    selectIndex(stopBits, stop - 1);
    selectIndex(parity, parityValue);
}

// The targets should already hold the stored setting, since a box without a selection leaves its
// target untouched.
void readSerial(const QComboBox* baud, const QComboBox* dataBits, const QComboBox* stopBits,
                const QComboBox* parity, int32_t* baudRate, int32_t* bits, int32_t* stop,
                int32_t* parityValue)
{
    if (baud->currentIndex() >= 0)
        *baudRate = baud->currentText().toInt();
    if (dataBits->currentIndex() >= 0)
        *bits = dataBits->currentIndex() + 5;
    if (stopBits->currentIndex() >= 0)
        *stop = stopBits->currentIndex() + 1;
    if (parity->currentIndex() >= 0)
        *parityValue = parity->currentIndex();
}

} // namespace serialform
