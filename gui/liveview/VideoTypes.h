#pragma once
// What the video window signals carry: the button a window reports and the kind of a message sent
// to a window. Every other value a window signal carries is the window's render handle (void*).
#include <QMetaType>

enum Btn_Type_EX
{
    Btn_Stop = 0,
    Btn_Record = 1,
    Btn_Capture = 2,
    Btn_Audio = 3,
    Btn_Open = 4,
    Btn_Play = 5,
    Btn_Fast = 6,
    Btn_Slow = 7,
    Btn_Config = 8,
};

enum WndMessage_type
{
    Msg_PlayPos = 0,   // integer: play position for the slider
    Msg_PlaySpeed = 1, // integer: play speed
    Msg_Title = 3,     // text: the title
    Msg_Text = 4,      // text: the status text painted on the surface
};

Q_DECLARE_METATYPE(Btn_Type_EX)
Q_DECLARE_METATYPE(WndMessage_type)
