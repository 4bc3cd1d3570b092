// Pictures of what the alarm pages share: the weekly period dialog with bars on three days, the
// motion area dialog with a block selected over a snapshot, and the linkage section filled from a
// recorder's block.
#include "gui/remoteconfig/alarm/CAlarmLinkage.h"
#include "gui/remoteconfig/alarm/CAreaSelect.h"
#include "tools/screens/ScreenBook.h"

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QTemporaryDir>
#include <cstring>

namespace {

// A street scene as a camera would show it, drawn here so the picture needs no file.
QString writeSnapshot(const QString& folder)
{
    QImage image(704, 576, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient sky(0, 0, 0, 300);
    sky.setColorAt(0, QColor(120, 160, 205));
    sky.setColorAt(1, QColor(200, 215, 230));
    painter.fillRect(0, 0, 704, 300, sky);
    painter.fillRect(0, 300, 704, 276, QColor(95, 98, 102));
    painter.fillRect(60, 120, 220, 180, QColor(160, 120, 90));
    painter.fillRect(420, 80, 200, 220, QColor(140, 140, 150));
    // Dashes 50 pixels wide start every 90 pixels: x runs from 0 to 630, so there are eight, and
    // the last ends at 680, inside the 704-pixel width.
    for (int x = 0; x < 704; x += 90)
        painter.fillRect(x, 430, 50, 8, QColor(230, 230, 230));
    painter.end();
    const QString path = folder + "/snapshot.png";
    image.save(path);
    return path;
}

} // namespace

PELKO_SCREENS(alarmkit)
{
    const QString sheet = ScreenBook::useProgramSkin();

    QWidget page;
    page.setStyleSheet(sheet);
    auto* section = new CAlarmLinkage(&page);
    EVENT_LINKAGE_INFO block;
    std::memset(&block, 0, sizeof block);
    block.RecordMask[0] = 1;
    block.AlarmOutMask[1] = 1;
    block.RecordDelay = 30;
    block.AlarmOutDelay = 60;
    block.PTZActivition[0] = {1, 12};
    block.WriteLog = 1;
    section->fill(&block, 8, 2);
    // The page has no layout, so the section is placed by hand: 40 extra pixels and an offset of
    // 20 leave a margin of 20 on every side. The size hint is asked after fill(), so it is that of
    // the filled section.
    page.resize(section->sizeHint() + QSize(40, 40));
    section->move(20, 20);
    section->resize(section->sizeHint());
    book.addWidget("remoteconfig-alarm-linkage",
                   "The linkage section of an alarm page for an 8-channel recorder with 2 alarm outputs",
                   &page);

    CAlarmPeriod* period = section->periodDialog();
    ALARM_PERIOD_INFO week;
    std::memset(&week, 0, sizeof week);
    // An entry is an on flag, then start and end as hour, minute, second. Day 1 is Monday, so the
    // next entry, {1, 13, 30, 0, 18, 0, 0}, is Monday 13:30 to 18:00. Day 3 leaves slot 1 zeroed
    // between two used ones.
    week.Day[1][0] = {1, 8, 0, 0, 12, 0, 0};
    week.Day[1][1] = {1, 13, 30, 0, 18, 0, 0};
    week.Day[3][0] = {1, 0, 0, 0, 6, 30, 0};
    week.Day[3][2] = {1, 20, 0, 0, 24, 0, 0};
    week.Day[5][0] = {1, 9, 15, 0, 17, 45, 0};
    period->setAlarmPeriod(&week, true);
    period->setStyleSheet(sheet);
    book.addWidget("remoteconfig-period-dialog",
                   "The weekly period dialog: sections on Monday, Wednesday and Friday drawn as green bars",
                   period);
    period->hide();

    // Declared before the dialog, so it is destroyed after it and the snapshot file outlives its
    // user.
    QTemporaryDir folder;
    CAreaSelect area;
    area.setStyleSheet(sheet);
    area.setPicture(writeSnapshot(folder.path()));
    int32_t masks[32] = {};
    // One mask per row, one bit per column: nine set bits are 0x1FF, and shifted by 4 they become
    // 0x1FF0, bits 4 to 12. Five rows give a block of 45 cells.
    for (int row = 3; row <= 7; ++row)
        masks[row] = int32_t(((1u << 9) - 1) << 4); // columns 4-12
    area.setArea(12, 16, masks);
    book.addWidget("remoteconfig-area-select",
                   "The motion area dialog: a block of cells selected over a snapshot of the channel", &area);
}
