#pragma once
// The skin: skin/<GUI/theme>/ beside the program, with skin.xml (named colours), style.ss (the
// style sheet, naming those colours and "@skinpath") and the picture folders. Loaded once at
// start-up, in the GUI thread.
#include <QColor>
#include <QIcon>
#include <QRect>
#include <QString>

enum SkinColor_Role
{
    SkinColor_StaticText = 0,
    SkinColor_ButtonText = 2,
    SkinColor_Border = 3,
    SkinColor_DarkBorder = 4,
    SkinColor_TitleTextColor = 5,
    SkinColor_TitleBackBegin = 9,
    SkinColor_TitleBackEnd = 10,
    SkinColor_MainTitleBackBegin = 11,
    SkinColor_MainTitleBackEnd = 12,
    SkinColor_PlaybackTimeLine = 13,
    SkinColor_RecordMannal = 14,
    SkinColor_RecordRegular = 15,
    SkinColor_RecordMotion = 16,
    SkinColor_RecordIOAlarm = 17,
    SkinColor_LoginTitleBackBegin = 18,
    SkinColor_LoginTitleBackEnd = 19,
    SkinColor_LoginTitlePartBack = 20,
    SkinColor_LoginBack = 21,
    SkinColor_VideoWidgetSelected = 22,
    SkinColor_VideoWidgetUnSelected = 23,
};

void loadSkin();
// Back to no skin loaded; for test programs that give each case an application directory of its own.
void forgetSkin();
QString skinPath();
// The stored colour of the role, or dark blue when there is none.
QColor skinColor(int role);
// "#rrggbb" or "rgb(r,g,b)" (any case, blanks around); anything else leaves color as it was.
void parseSkinColor(const QString& text, QColor& color);
// Replaces every skin.xml name by its value (names in ascending order), then "@skinpath".
void applySkin(QString& styleSheet);
// Start-up's use: load the skin, set the window icon and the application style sheet. Without
// the skin's style sheet (a broken install) a plain built-in style is set, and buttons that miss
// their picture show a text.
void installSkin();
// What was missing of the skin at installSkin, for the client log ("No skin: <folder>"); empty
// when the skin was whole.
QString skinProblem();

// Draws icon centred in rect with a blurred shadow; cached per icon, mode and height.
class QPainter;
void paintShadowedIcon(QPainter* painter, const QIcon& icon, const QRect& rect, const QColor& shadow,
                       int radius, const QPoint& offset, QIcon::Mode mode);
