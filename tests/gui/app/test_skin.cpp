// The skin: colour texts, the role table with its fallbacks, the style-sheet substitution, and
// the shipped default skin holding every picture the program names.
#include "gui/app/AppDirectory.h"
#include "gui/app/ClientSettings.h"
#include "gui/app/Skin.h"
#include "gui_app_fixture.h"
#include "platform/xmlguard/XmlGuard.h"
#include "tests/support/HostileXml.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QRegularExpression>
#include <cstdlib>
#include <gtest/gtest.h>
#include <vector>

namespace {

// skinColor gives this colour for a role that nothing has filled, so the tests below compare with
// it to tell filled from unfilled. A skin that set a role to exactly rgb(0,0,128) would therefore
// count as unfilled here.
const QColor kDarkBlue(0, 0, 128);

// Puts the colours text unescaped into the Color element, so the caller must pass well-formed Item
// elements. A failed ASSERT leaves only this helper, not the test that called it. The file is
// closed when f goes out of scope, so loadSkin can read the whole of it afterwards.
void writeSkinXml(const QString& theme, const QByteArray& colours)
{
    const QString dir = appDirectory() + QStringLiteral("/skin/") + theme;
    QDir().mkpath(dir);
    QFile f(dir + QStringLiteral("/skin.xml"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The white "#StaticText" under Other is a decoy. The next test but one expects dark blue for
    // that role, which fails if the loader also takes items from outside Color.
    f.write("<?xml version=\"1.0\"?>\n<Skin><Other><Item name=\"#StaticText\" "
            "value=\"#ffffff\"/></Other><Color>\n" +
            colours + "</Color></Skin>\n");
}

TEST(Skin, ColourTexts)
{
    // None of the good texts below gives this colour, so finding it after the call means the
    // parser did not touch its output.
    const QColor start(9, 9, 9);
    // The good texts show what is tolerated: blanks around the text and the numbers, either letter
    // case, and empty parts between commas. "rgb(,1,,2,3)" loses its two empty parts and leaves 1,
    // 2, 3. Too few or too many parts, three-digit hex and colour words are refused.
    const struct
    {
        const char* text;
        QColor expected; // start means "left as it was"
    } cases[] = {
        {"#010203", QColor(1, 2, 3)},
        {"rgb(1,2,3)", QColor(1, 2, 3)},
        {"  #0A0b0C ", QColor(10, 11, 12)},
        {"RGB( 1, 2 ,3)", QColor(1, 2, 3)},
        {"rgb(,1,,2,3)", QColor(1, 2, 3)},
        {"#abc", start},
        {"#12345g", start},
        {"#1234567", start},
        {"rgb(1,2)", start},
        {"rgb(1,2,3,4)", start},
        {"rgb(a,b,c)", start},
        {"", start},
        {"red", start},
    };
    for (const auto& c : cases) {
        // Set afresh for each case, otherwise a refused text would show the colour of the case
        // before it.
        QColor colour = start;
        parseSkinColor(QString::fromLatin1(c.text), colour);
        EXPECT_EQ(colour, c.expected) << c.text;
    }
}

TEST(Skin, RolesRepeatTheColourBeforeThem)
{
    // The theme names the folder that loadSkin reads, so it has to be set before the load.
    setTheme(QStringLiteral("plain"));
    // "#StaticText" and "#ButtonText" missing; "#TitleBackBegin" the first good entry;
    // "#TitleBackEnd" unparsable; "#LoginBack" given twice (the later wins).
    writeSkinXml(QStringLiteral("plain"), "<Item name=\"#TitleBackBegin\" value=\"rgb(10,20,30)\"/>\n"
                                          "<Item name=\"#TitleBackEnd\" value=\"#abc\"/>\n"
                                          "<Item name=\"#MainTitleBackBegin\" value=\"#102030\"/>\n"
                                          "<Item name=\"#LoginBack\" value=\"#000001\"/>\n"
                                          "<Item name=\"#LoginBack\" value=\"#000002\"/>\n"
                                          "<Item value=\"#ffffff\"/>\n"
                                          "<Item name=\"#Border\"/>\n"
                                          "<Item name=\"#Border\" value=\"#0000ff\"/>\n");
    // A role without a usable entry takes the colour of the role before it: "#LoginBack" ends as
    // 0,0,2 and the two video widget roles repeat that until "#Border" brings 0,0,255. The item
    // without a name changes no role, and the "#Border" item without a value does not stop the
    // complete one after it.
    loadSkin();
    EXPECT_EQ(skinPath(), QDir(appDirectory()).absolutePath() + QStringLiteral("/skin/plain"));
    // The bare numbers 1 and 99 show that asking for a number with no filled role gives the
    // default colour.
    const struct
    {
        int role;
        QColor expected;
    } cases[] = {
        {SkinColor_StaticText, kDarkBlue}, // before the first good entry
        {SkinColor_ButtonText, kDarkBlue},
        {SkinColor_TitleBackBegin, QColor(10, 20, 30)},
        {SkinColor_TitleBackEnd, QColor(10, 20, 30)}, // "#abc" repeats the colour before it
        {SkinColor_MainTitleBackBegin, QColor(16, 32, 48)},
        {SkinColor_MainTitleBackEnd, QColor(16, 32, 48)},
        {SkinColor_LoginBack, QColor(0, 0, 2)},
        {SkinColor_VideoWidgetSelected, QColor(0, 0, 2)},
        {SkinColor_VideoWidgetUnSelected, QColor(0, 0, 2)},
        {SkinColor_Border, QColor(0, 0, 255)},
        {SkinColor_LoginTitlePartBack, QColor(0, 0, 255)},
        {SkinColor_PlaybackTimeLine, kDarkBlue}, // never filled
        {1, kDarkBlue},
        {99, kDarkBlue},
    };
    for (const auto& c : cases)
        EXPECT_EQ(skinColor(c.role), c.expected) << c.role;
}

TEST(Skin, MissingButtonTextRepeatsStaticText)
{
    // There is no setTheme call, so this test relies on "default" being the theme in force when it
    // starts.
    writeSkinXml(QStringLiteral("default"), "<Item name=\"#StaticText\" value=\"#112233\"/>\n");
    loadSkin();
    EXPECT_EQ(skinColor(SkinColor_StaticText), QColor(0x11, 0x22, 0x33));
    // Here a good colour stands before the missing role and is repeated. In the test above nothing
    // good came before it, so it stayed dark blue.
    EXPECT_EQ(skinColor(SkinColor_ButtonText), QColor(0x11, 0x22, 0x33));
}

TEST(Skin, StyleSheetNamesAndSkinPath)
{
    // The substitution puts in the value as it is written: "rgb(1,2,3)" arrives in the sheet
    // unchanged and is not turned into hex.
    writeSkinXml(QStringLiteral("default"), "<Item name=\"#Border\" value=\"#0000ff\"/>\n"
                                            "<Item name=\"#BorderDark\" value=\"#000011\"/>\n"
                                            "<Item name=\"#Text\" value=\"rgb(1,2,3)\"/>\n");
    loadSkin();
    // The lower-case "#text" checks that names match by case, as it must come through untouched.
    // The value "#000011" must not turn up at all, because the shorter name has already broken up
    // "#BorderDark".
    QString sheet = QStringLiteral("QWidget{color:#Text;border:1px solid #Border;}"
                                   "QToolButton{image:url(@skinpath/buttons/skin.png);} #text #BorderDark");
    applySkin(sheet);
    const QString skin = QDir(appDirectory()).absolutePath() + QStringLiteral("/skin/default");
    // Names go in ascending order, so "#Border" is replaced inside "#BorderDark" too.
    EXPECT_EQ(sheet, QStringLiteral("QWidget{color:rgb(1,2,3);border:1px solid #0000ff;}"
                                    "QToolButton{image:url(") +
                         skin + QStringLiteral("/buttons/skin.png);} #text #0000ffDark"));
}

TEST(Skin, NoSkinFileLeavesEverythingDefault)
{
    // No skin.xml is written for this theme, so the load finds nothing to read.
    setTheme(QStringLiteral("absent"));
    loadSkin();
    EXPECT_EQ(skinColor(SkinColor_Border), kDarkBlue);
    QString sheet = QStringLiteral("a{color:#Border;background:url(@skinpath/x.png)}");
    applySkin(sheet);
    // Without loaded colours the names stay in the sheet as plain text, but @skinpath is still
    // replaced, since it depends on the theme alone.
    EXPECT_TRUE(sheet.contains(QStringLiteral("#Border")));
    EXPECT_TRUE(sheet.contains(QStringLiteral("/skin/absent/x.png")));
}

// Used both for the list of required files and for the comparison of the split buttons, so a count
// added here needs its buttons/split picture in the default skin. The vector is static, which
// keeps the returned reference valid.
const std::vector<int>& splitCounts()
{
    static const std::vector<int> counts = {1, 4, 6, 8, 9, 13, 16, 20, 25, 36, 64};
    return counts;
}

QString splitPicture(int count)
{
    return QStringLiteral("buttons/split%1.png").arg(count);
}

// These are file name stems and must match the files' letter case, as with "decoder". Each needs
// three pictures: plain, _hover and _pressed.
const std::vector<const char*>& homePages()
{
    static const std::vector<const char*> pages = {
        "Home",      "Monitor",      "DeviceManager", "PlayBack",    "RecordSettings", "Log",
        "AlarmInfo", "DeviceConfig", "AlarmConfig",   "TourConfig",  "UserManager",    "SystemConfig",
        "Map",       "decoder",      "Backup",        "BatchUpgrade"};
    return pages;
}

// The device configuration panel's buttons (the other two are home page buttons).
const std::vector<const char*>& configPanelButtons()
{
    // Unlike the home pages, these need only the plain picture.
    static const std::vector<const char*> buttons = {
        "Network",     "EncodeConfig",      "CameraParam", "OutputMode", "PTZConfig",   "ChannelManager",
        "ToolManager", "ExceptionHandling", "VideoDetect", "AlarmInOut", "DiskManager", "Pictures"};
    return buttons;
}

// The share of pixels whose colours differ clearly; pictures of different sizes differ wholly.
double differingPixelShare(const QImage& a, const QImage& b)
{
    // This also keeps the loops in bounds, because they walk the size of a and read b at the same
    // places.
    if (a.size() != b.size())
        return 1.0;
    int differing = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            // Sums the differences of the four channels, so a change in transparency counts like a
            // change in colour. A pixel off by 12 in each channel gives 48 and still counts as
            // equal; 49 counts as different.
            const int d = std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) +
                          std::abs(qBlue(p) - qBlue(q)) + std::abs(qAlpha(p) - qAlpha(q));
            if (d > 48)
                ++differing;
        }
    }
    // The cast comes before the division, as whole-number division would give 0 for every share
    // below 1. The pictures must not be empty, which expectDistinct ensures by refusing null ones.
    return double(differing) / (a.width() * a.height());
}

TEST(Skin, HostileSkinFilesAreTakenAsNoSkinFile)
{
    // The cases are built from this one good document. Those not marked as refused must still
    // yield its #102030, so a loader that simply turned everything away would fail too.
    const QByteArray good = "<Skin><Color><Item name=\"#Border\" value=\"#102030\"/></Color></Skin>";
    int n = 0;
    for (const auto& c : pelko::test::hostileXmlCases(good, pelko::xmlguard::kSmallFileBytes)) {
        SCOPED_TRACE(c.what);
        // Clears what the case before loaded, so that its colours cannot pass for the result of
        // this one.
        forgetSkin();
        // Each case gets a theme folder of its own (hostile0, hostile1 and so on), so no case can
        // read a file left by another.
        const QString theme = QStringLiteral("hostile%1").arg(n++);
        const QString file = appDirectory() + QStringLiteral("/skin/") + theme + QStringLiteral("/skin.xml");
        ASSERT_TRUE(QDir().mkpath(QFileInfo(file).absolutePath()));
        ASSERT_TRUE(c.make(file));
        setTheme(theme);
        // The capture has to exist before loadSkin runs, and a new one for each case keeps the
        // counts apart.
        guitest::DebugLogCapture log;
        loadSkin();
        EXPECT_EQ(skinColor(SkinColor_Border), c.refused ? kDarkBlue : QColor(0x10, 0x20, 0x30));
        // A refused file must be reported exactly once by its full path, and an accepted one not
        // at all.
        EXPECT_EQ(log.countNaming(file + QLatin1Char(' ')), c.refused ? 1 : 0);
    }
    forgetSkin();
}

// Every picture of the skin folder that the program's pages name.
QStringList pictureNames()
{
    // Paths are relative to the skin folder. Some entries are not pictures, such as skin.xml and
    // style.ss, and are only checked for being there. Both "icons/" and "icon/" occur and are
    // different folders.
    QStringList names = {
        "skin.xml",
        "style.ss",
        "icons/tarvo.png",
        "icons/IPC_Connected.png",
        "icons/IPC_Disconnected.png",
        "icons/IPC_RealPlayed.png",
        "icons/DVR_Connected.png",
        "icons/DVR_Disconnected.png",
        "icons/Channel_Connected.png",
        "icons/Channel_Disconnected.png",
        "icons/Group.png",
        "icons/View.png",
        "icons/wnd_backgroud.png",
        "icons/extend.png",
        "icons/PanelLeftArrow.png",
        "icons/PanelRightArrow.png",
        "icons/PanelDownArrow.png",
        "icons/PanelUpArrow.png",
        "buttons/OpenFile.png",
        "buttons/SlowNormal.png",
        "buttons/SlowDisabled.png",
        "buttons/PlayNormal.png",
        "buttons/PauseNormal.png",
        "buttons/FastNormal.png",
        "buttons/FastDisabled.png",
        "buttons/StopNormal.png",
        "buttons/StopDisabled.png",
        "icons/iris_narrow.png",
        "icons/iris_enlarg.png",
        "icons/image_narrow.png",
        "icons/image_enlarg.png",
        "icons/focus_narrow.png",
        "icons/focus_enlarg.png",
        "buttons/sys_min.png",
        "buttons/sys_max.png",
        "buttons/sys_normal.png",
        "buttons/sys_cls.png",
        "buttons/skin.png",
        "buttons/update.png",
        "buttons/arrowdown.png",
        "buttons/reduce.png",
        "buttons/plus.png",
        "buttons/config.png",
        "buttons/ptz_start.png",
        "buttons/ptz_stop.png",
        "buttons/preset_jump.png",
        "buttons/StartTour.png",
        "buttons/StopTour.png",
        "buttons/StartRecordAll.png",
        "buttons/StopRecordAll.png",
        "buttons/MaximazeWindow.png",
        "buttons/SaveView.png",
        "logos/logo_top_main.png",
        "logos/logo_top_login.png",
        "image/loading_124_124.gif",
        "image/alarmtip.gif",
        "image/Loading.png",
        "buttons/tab_close.png",
    };
    for (int split : splitCounts())
        names << splitPicture(split);
    // Sixteen pages with three pictures each add 48 names.
    for (const char* page : homePages()) {
        for (const char* suffix : {".png", "_hover.png", "_pressed.png"})
            names << QStringLiteral("buttons/") + QLatin1String(page) + QLatin1String(suffix);
    }
    for (const char* button : configPanelButtons())
        names << QStringLiteral("buttons/") + QLatin1String(button) + QStringLiteral(".png");
    // The PTZ pad's arrows, one per wedge.
    for (const char* arrow : {"up", "down", "left", "right", "leftup", "leftdown", "rightup", "rightdown"})
        names << QStringLiteral("buttons/ptz_%1.png").arg(QLatin1String(arrow));
    // The record list's row buttons and the sixteen steps of a running span download.
    names << QStringLiteral("icons/download.png") << QStringLiteral("icons/TimeDownload.png")
          << QStringLiteral("icons/flag.png") << QStringLiteral("icons/delete.png");
    // The device manager's edit and cloud buttons.
    names << QStringLiteral("icons/edit.png") << QStringLiteral("icons/cloud.png");
    // The client accounts' cards.
    names << QStringLiteral("buttons/user_admin.png") << QStringLiteral("buttons/user_operator.png")
          << QStringLiteral("buttons/removeUser.png") << QStringLiteral("buttons/checked.png");
    // The TV wall's scheme bar.
    names << QStringLiteral("icon/PreProgramSave.png") << QStringLiteral("icon/PreProgramResave.png")
          << QStringLiteral("icon/AddTourPlan.png");
    // The e-map's maps.
    names << QStringLiteral("icons/map.png");
    // The numbered files run from TimeDownload1.png to TimeDownload16.png; the one without a
    // number is added separately above.
    for (int step = 1; step <= 16; ++step)
        names << QStringLiteral("icons/TimeDownload%1.png").arg(step);
    // The icon theme the pictures come from is credited beside them.
    names << QStringLiteral("breeze-icon-theme.copyright");
    return names;
}

QString builtSkin()
{
    // PELKO_SKIN_DIR has to be a string literal for QStringLiteral to accept it. The closing slash
    // lets callers append a relative name directly.
    return QStringLiteral(PELKO_SKIN_DIR) + QStringLiteral("/default/");
}

// Pictures that mean different things must look different: no two of the list are the same
// picture, nor nearly so (a few changed pixels would not tell a person anything).
void expectDistinct(const QStringList& names)
{
    // Runs parallel to names, so the same index fits both in the message below. An unreadable
    // picture ends the helper before any comparison, which keeps the two lists in step.
    QList<QImage> pictures;
    for (const QString& name : names) {
        QImage picture(builtSkin() + name);
        ASSERT_FALSE(picture.isNull()) << name.toStdString();
        pictures << picture.convertToFormat(QImage::Format_ARGB32);
    }
    for (int i = 0; i < pictures.size(); ++i) {
        // Starting at i + 1 compares each pair once and no picture with itself; the sixteen home
        // pictures make 120 pairs.
        for (int j = i + 1; j < pictures.size(); ++j) {
            // More than 2 percent of the pixels must differ clearly. For two 32 by 32 pictures,
            // with 1024 pixels, 20 are too few and 21 are enough.
            EXPECT_GT(differingPixelShare(pictures[i], pictures[j]), 0.02)
                << names[i].toStdString() << " looks like " << names[j].toStdString();
        }
    }
}

TEST(Skin, DefaultSkinHoldsEveryPictureThePagesName)
{
    const QString skin = builtSkin();
    for (const QString& name : pictureNames()) {
        const QString path = skin + name;
        ASSERT_TRUE(QFileInfo(path).isFile()) << path.toStdString();
        // A GIF is decoded only where the installed Qt has a reader for that format; elsewhere its
        // presence has to do. Files with other endings are never opened as pictures.
        const bool readable =
            name.endsWith(QStringLiteral(".png")) ||
            (name.endsWith(QStringLiteral(".gif")) && QImageReader::supportedImageFormats().contains("gif"));
        if (readable) {
            EXPECT_FALSE(QImage(path).isNull()) << path.toStdString();
        }
    }
    // The sounds lie beside the skin folder, hence the step up from it.
    const QString sounds = QStringLiteral(PELKO_SKIN_DIR) + QStringLiteral("/../sound/en_us/");
    for (const char* sound : {"lost.wav", "outAlarm.wav", "motion.wav", "cover.wav"}) {
        QFile wav(sounds + QLatin1String(sound));
        ASSERT_TRUE(wav.open(QIODevice::ReadOnly)) << sound;
        // A WAV file begins with the four bytes "RIFF", so this catches an empty or wrong file
        // without decoding the sound.
        EXPECT_TRUE(wav.read(4) == "RIFF") << sound;
    }
}

TEST(Skin, HomeButtonsLookDifferent)
{
    QStringList names;
    for (const char* page : homePages())
        names << QStringLiteral("buttons/") + QLatin1String(page) + QStringLiteral(".png");
    expectDistinct(names);
    // A button's hover and pressed pictures show the state on the same picture.
    for (const char* page : homePages()) {
        // The three states are compared only within one button, so the hover pictures of two pages
        // are never set against each other.
        const QString base = QStringLiteral("buttons/") + QLatin1String(page);
        expectDistinct({base + QStringLiteral(".png"), base + QStringLiteral("_hover.png"),
                        base + QStringLiteral("_pressed.png")});
    }
}

TEST(Skin, ConfigPanelButtonsLookDifferent)
{
    // The panel also shows these two home page buttons, so they join the comparison although
    // configPanelButtons leaves them out.
    QStringList names = {"buttons/SystemConfig.png", "buttons/RecordSettings.png"};
    for (const char* button : configPanelButtons())
        names << QStringLiteral("buttons/") + QLatin1String(button) + QStringLiteral(".png");
    expectDistinct(names);
}

TEST(Skin, SplitButtonsLookDifferent)
{
    QStringList names;
    for (int count : splitCounts())
        names << splitPicture(count);
    expectDistinct(names);
}

TEST(Skin, DeviceStatesLookDifferent)
{
    // A playing camera and a playing channel share their meaning, and may share their picture.
    expectDistinct({"icons/IPC_Connected.png", "icons/IPC_Disconnected.png", "icons/IPC_RealPlayed.png",
                    "icons/Channel_Disconnected.png"});
    // Channel_Connected is compared here and not in the call above, because there it would be
    // paired with IPC_RealPlayed, which it may equal.
    expectDistinct(
        {"icons/Channel_Connected.png", "icons/Channel_Disconnected.png", "icons/IPC_Connected.png"});
    expectDistinct({"icons/DVR_Connected.png", "icons/DVR_Disconnected.png"});
    expectDistinct(
        {"buttons/sys_min.png", "buttons/sys_max.png", "buttons/sys_normal.png", "buttons/sys_cls.png"});
}

TEST(Skin, PlaybackButtonsLookDifferent)
{
    // Each transport button and its disabled picture; the panel arrows of the playback page.
    expectDistinct({"buttons/OpenFile.png", "buttons/SlowNormal.png", "buttons/PlayNormal.png",
                    "buttons/PauseNormal.png", "buttons/FastNormal.png", "buttons/StopNormal.png"});
    // Only these three have a disabled picture in the list. Each is compared with its own normal
    // picture, not with those of the other buttons.
    for (const char* button : {"Slow", "Fast", "Stop"})
        expectDistinct({QStringLiteral("buttons/%1Normal.png").arg(QLatin1String(button)),
                        QStringLiteral("buttons/%1Disabled.png").arg(QLatin1String(button))});
    expectDistinct({"icons/PanelDownArrow.png", "icons/PanelUpArrow.png", "icons/PanelLeftArrow.png",
                    "icons/PanelRightArrow.png"});
}

TEST(Skin, DefaultSkinFillsEveryRole)
{
    const QString target = appDirectory() + QStringLiteral("/skin/default");
    QDir().mkpath(target);
    // QFile::copy does not overwrite, so this fails if the target folder already holds a skin.xml.
    ASSERT_TRUE(QFile::copy(builtSkin() + QStringLiteral("skin.xml"), target + QStringLiteral("/skin.xml")));
    loadSkin();
    // The roles are given as numbers, and those left out of the list are not checked; 1, for one,
    // is expected to stay dark blue in an earlier test. A role that repeats the colour before it
    // passes as well as one with an entry of its own.
    for (int role : {0, 2, 3, 4, 5, 9, 10, 11, 12, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23})
        EXPECT_NE(skinColor(role), kDarkBlue) << role;

    QFile style(builtSkin() + QStringLiteral("style.ss"));
    ASSERT_TRUE(style.open(QIODevice::ReadOnly));
    QString sheet = QString::fromUtf8(style.readAll());
    // A colour name that skin.xml does not define stays in the text, and the last check looks for
    // such leftovers. It would find " #Border" but not "QFrame#Border", where a letter stands
    // before the hash sign.
    applySkin(sheet);
    EXPECT_FALSE(sheet.contains(QStringLiteral("@skinpath")));
    // Every colour name of the sheet is one skin.xml defines (object names follow a class name).
    EXPECT_FALSE(sheet.contains(QRegularExpression(QStringLiteral("(^|[^A-Za-z0-9_])#[A-Z][A-Za-z]+"))))
        << sheet.toStdString();
}

} // namespace
