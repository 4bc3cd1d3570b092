#pragma once
// The texts the operator reads for a result code: the library's results and a device upgrade's.
// They are translated in the facade's context ("CGlobalLogic"), where they have always been.
#include <QCoreApplication>
#include <QString>

class CResultTexts
{
    Q_DECLARE_TR_FUNCTIONS(CGlobalLogic)

public:
    // A library result code: "Success", "Offline", ...; "Unknow Error" for a code it does not know.
    static QString library(int code);
    // A device-upgrade result: "Success", "Open file error", ...; "Unkown error" otherwise.
    static QString upgrade(int code);
};
