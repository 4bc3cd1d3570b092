// The e-map document: a new file, the repairs of a file without root, "Maps" or "NextMap", map
// ids, positions, camera keys, the names that may become picture files and the pictures that may
// be deleted.
#include "gui/emap/EMapDocument.h"
#include "tests/gui/emap/EMapTest.h"
#include "tests/support/PageTest.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <sys/mount.h>
#include <tinyxml.h>

using namespace emaptest;

namespace {

// A failed QVERIFY returns from this helper only: the test is marked as failed, but the caller
// runs on.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// The text for an unreadable file keeps it apart from an empty one. The "zero length" row needs
// this, since its ".bad" copy must exist and be empty.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

} // namespace

// Each test works in temporary folders of its own, so none depends on another or on a logged-in
// user. Files are checked on three levels: the raw bytes, the nodes xmllint finds, and what a
// second load reports.
class TestEMapDocument : public QObject
{
    Q_OBJECT

private slots:
    void aNewUserGetsAnEmptyDocument()
    {
        QTemporaryDir dir;
        const QString path = emap::mapFilePath(dir.path());
        emap::Loaded loaded = emap::loadDocument(path);
        QCOMPARE(loaded.state, emap::LoadState::Created);
        QVERIFY(loaded.document);
        // Compared from the first byte, so nothing may stand before the XML declaration.
        QVERIFY(readFile(path).startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>"));
        QCOMPARE(xpath(path, QStringLiteral("name(/*)")), QStringLiteral("MapInfo"));
        QCOMPARE(xpath(path, QStringLiteral("count(/MapInfo/Maps)")), QStringLiteral("1"));
        QCOMPARE(xpath(path, QStringLiteral("count(/MapInfo/Maps/*)")), QStringLiteral("0"));
        QCOMPARE(xpath(path, QStringLiteral("string(/MapInfo/NextMap/@id)")), QStringLiteral("1"));
        // The order of the two children is fixed as well: "Maps" first, "NextMap" second.
        QCOMPARE(xpath(path, QStringLiteral("name(/MapInfo/*[1])")), QStringLiteral("Maps"));
        QCOMPARE(xpath(path, QStringLiteral("name(/MapInfo/*[2])")), QStringLiteral("NextMap"));
        // Read again: as it is.
        QCOMPARE(emap::loadDocument(path).state, emap::LoadState::Loaded);
    }

    // The expected "nextMap" is one above the highest map id at any depth when the file gives no
    // usable number: ids 4, 7 and 5 give 8, although 7 belongs to a sub-map. A usable number is
    // kept, as the 6 in "no Maps". The "maps" column counts only the maps directly below "Maps",
    // so the same row expects 2, not 3.
    void aFileWithoutItsPartsIsRepairedAndTheOldOneKept_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("nextMap");
        QTest::addColumn<int>("maps");
        QTest::newRow("zero length") << QByteArray() << "1" << 0;
        QTest::newRow("blank") << QByteArray(" \n\t\n") << "1" << 0;
        QTest::newRow("no NextMap") << QByteArray(
                                           "<MapInfo><Maps><Map id=\"4\" name=\"a\"><Map id=\"7\"/></Map>"
                                           "<Map id=\"5\"/></Maps></MapInfo>")
                                    << "8" << 2;
        QTest::newRow("NextMap without id")
            << QByteArray("<MapInfo><Maps><Map id=\"3\"/></Maps><NextMap/></MapInfo>") << "4" << 1;
        QTest::newRow("NextMap id no number")
            << QByteArray("<MapInfo><Maps><Map id=\"2\"/></Maps><NextMap id=\"x\"/></MapInfo>") << "3" << 1;
        QTest::newRow("no Maps") << QByteArray("<MapInfo><NextMap id=\"6\"/></MapInfo>") << "6" << 0;
        QTest::newRow("other root") << QByteArray("<Other/>") << "1" << 0;
    }
    void aFileWithoutItsPartsIsRepairedAndTheOldOneKept()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, nextMap);
        QFETCH(int, maps);
        QTemporaryDir dir;
        const QString path = emap::mapFilePath(dir.path());
        writeFile(path, content);
        emap::Loaded loaded = emap::loadDocument(path);
        QCOMPARE(loaded.state, emap::LoadState::Repaired);
        QVERIFY(emap::mapsOf(loaded.document.get()));
        QVERIFY(emap::nextMapOf(loaded.document.get()));
        QCOMPARE(readFile(path + QStringLiteral(".bad")), content);
        QCOMPARE(xpath(path, QStringLiteral("count(/*/Maps)")), QStringLiteral("1"));
        QCOMPARE(xpath(path, QStringLiteral("string(/*/NextMap/@id)")), nextMap);
        QCOMPARE(xpath(path, QStringLiteral("count(/*/Maps/Map)")), QString::number(maps));
        // A new map gets an element, with an id no map holds.
        QCOMPARE(emap::takeNextMapId(loaded.document.get()), nextMap);
        // Loaded, not Repaired, shows that the repair reached the disk and is complete: the second
        // load finds nothing more to mend.
        QCOMPARE(emap::loadDocument(path).state, emap::LoadState::Loaded);
    }

    // Unlike a blank file, which is repaired, a file with broken XML may still hold the user's
    // maps. It therefore yields no document that could be saved over it, and no ".bad" copy is
    // made.
    void aFileThatDoesNotParseIsRefusedAndLeftAsItIs()
    {
        QTemporaryDir dir;
        const QString path = emap::mapFilePath(dir.path());
        writeFile(path, "<MapInfo><Maps>");
        emap::Loaded loaded = emap::loadDocument(path);
        QCOMPARE(loaded.state, emap::LoadState::Refused);
        QVERIFY(!loaded.document);
        QCOMPARE(readFile(path), QByteArray("<MapInfo><Maps>"));
        QVERIFY(!QFile::exists(path + QStringLiteral(".bad")));
    }

    void mapIdsComeFromNextMapAndAreNeverReused()
    {
        QTemporaryDir dir;
        // Each call hands out the number in "NextMap" and raises it by one: 1, then 2, which
        // leaves 3 in the element.
        auto document = documentOf(dir.path(), "<MapInfo><Maps/><NextMap id=\"1\"/></MapInfo>");
        QCOMPARE(emap::takeNextMapId(document.get()), QStringLiteral("1"));
        QCOMPARE(emap::takeNextMapId(document.get()), QStringLiteral("2"));
        QCOMPARE(QByteArray(emap::nextMapOf(document.get())->Attribute("id")), QByteArray("3"));
        // A "NextMap" behind the maps (a hand edit) still hands out an unused id.
        auto lagging =
            documentOf(dir.path(), "<MapInfo><Maps><Map id=\"9\"/></Maps><NextMap id=\"2\"/></MapInfo>");
        // Id 9 is taken and "NextMap" says 2, so the answer is 9 + 1 = 10.
        QCOMPARE(emap::takeNextMapId(lagging.get()), QStringLiteral("10"));
        auto none = documentOf(dir.path(), "<MapInfo><Maps/></MapInfo>");
        // Without a "NextMap" element there is no id to give; the caller gets an empty string and
        // has to check for it.
        QCOMPARE(emap::takeNextMapId(none.get()), QString());
    }

    void newMapElementsCarryTheirAttributesInOrder()
    {
        // The new element belongs to no document yet, so the test owns it and the unique_ptr frees
        // it.
        std::unique_ptr<TiXmlElement> map(emap::makeMapElement(QStringLiteral("2"), QPoint(-3, 40),
                                                               QStringLiteral("Halle Süd"),
                                                               QStringLiteral("/x/maps/Halle Süd.png")));
        TiXmlPrinter printer;
        map->Accept(&printer);
        // Comparing the whole printed text pins the order of the attributes, the "x:y" form with a
        // negative x, and the umlaut kept as UTF-8.
        QCOMPARE(QString::fromUtf8(printer.CStr()).trimmed(),
                 QStringLiteral(
                     "<Map id=\"2\" pos=\"-3:40\" name=\"Halle Süd\" image=\"/x/maps/Halle Süd.png\" />"));
        QCOMPARE(emap::attributeText(map.get(), "name"), QStringLiteral("Halle Süd"));
    }

    // A single number counts for both axes, so "15" gives (15, 15), while a side left empty beside
    // a colon gives 0. The "missing" column is needed because constData() of a null QByteArray
    // points to an empty string and never is a null pointer.
    void positionsAreReadLikeTheFileWritesThem_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("missing");
        QTest::addColumn<QPoint>("pos");
        QTest::newRow("x:y") << QByteArray("12:34") << false << QPoint(12, 34);
        QTest::newRow("negative") << QByteArray("-20:35") << false << QPoint(-20, 35);
        QTest::newRow("no colon") << QByteArray("15") << false << QPoint(15, 15);
        QTest::newRow("no y") << QByteArray("120:") << false << QPoint(120, 0);
        QTest::newRow("no x") << QByteArray(":7") << false << QPoint(0, 7);
        QTest::newRow("letters") << QByteArray("a:b") << false << QPoint(0, 0);
        QTest::newRow("empty") << QByteArray("") << false << QPoint(0, 0);
        QTest::newRow("missing") << QByteArray() << true << QPoint(0, 0);
    }
    void positionsAreReadLikeTheFileWritesThem()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, missing);
        QFETCH(QPoint, pos);
        QCOMPARE(emap::readPos(missing ? nullptr : text.constData()), pos);
        // Only complete positions can be written back as the same text. "12:34" and "-20:35" get
        // here; "120:" and ":7" lack a side, "15" has no colon, and "a:b" was read as (0, 0).
        if (!missing && text.contains(':') && pos != QPoint(0, 0) && !text.startsWith(':') &&
            !text.endsWith(':'))
            QCOMPARE(emap::posText(pos.x(), pos.y()), text);
    }

    void cameraKeys()
    {
        long device = -1;
        int channel = -1;
        emap::scanCameraKey(QStringLiteral("12_3"), &device, &channel);
        QCOMPARE(device, 12L);
        QCOMPARE(channel, 3);
        // The variables still hold 12 and 3 from the scan above, so the zeros prove that a text
        // without numbers resets both instead of leaving old values.
        emap::scanCameraKey(QStringLiteral("abc"), &device, &channel);
        QCOMPARE(device, 0L);
        QCOMPARE(channel, 0);
        QCOMPARE(emap::cameraKey(2, 0), QStringLiteral("2_0"));
        // A drop carries only digits, "_", digits of bounded length.
        for (const char* good : {"2_0", "12_63", "123456789_1"})
            QVERIFY2(emap::isCameraKey(good), good);
        // The bound lies between nine and ten digits: "123456789_1" passes above and
        // "1234567890_1" fails here. Signs, blanks, a trailing newline and any text after the
        // channel are refused too.
        for (const char* bad :
             {"", "2_", "_0", "2_0_1", "a_b", "-1_0", "1234567890_1", "2_0\n", "2", "2 _0", "1_2x"})
            QVERIFY2(!emap::isCameraKey(bad), bad);
        QVERIFY(!emap::isCameraKey(QByteArray(5000, '1') + "_1"));
    }

    void aMapNameBecomesAFileNameOnlyInsideMaps()
    {
        const QString folder = QStringLiteral("/u/data/users/admin");
        // Refused names give an empty path. Both kinds of slash count as separators, and control
        // characters such as newline and tab are refused as well.
        for (const char* bad : {"", ".", "..", "../x", "a/b", "a\\b", "x\ny", "tab\there"})
            QVERIFY2(
                emap::pictureTarget(folder, QString::fromUtf8(bad), QStringLiteral("/p/a.png")).isEmpty(),
                bad);
        // The extension is what follows the last dot, with its case kept: "plan.v2.PNG" gives
        // ".PNG", and "v2" is dropped with the old name.
        QCOMPARE(emap::pictureTarget(folder, QStringLiteral("Floor 1"), QStringLiteral("/p/plan.v2.PNG")),
                 QStringLiteral("/u/data/users/admin/maps/Floor 1.PNG"));
        // Two dots are refused only as the whole name; at the start of a longer one they are
        // ordinary characters.
        QCOMPARE(emap::pictureTarget(folder, QStringLiteral("..a"), QStringLiteral("/p/a.jpg")),
                 QStringLiteral("/u/data/users/admin/maps/..a.jpg"));
        // The extension is the file name's own: a dot in a folder above gives none.
        QCOMPARE(emap::pictureTarget(folder, QStringLiteral("Yard"), QStringLiteral("/p.d/plan")),
                 QStringLiteral("/u/data/users/admin/maps/Yard"));
    }

    void picturesAreDeletedOnlyInsideTheMapsFolder()
    {
        QTemporaryDir dir;
        QTemporaryDir elsewhere;
        const QString inside = writePicture(emap::mapsFolder(dir.path()) + QStringLiteral("/a.png"), 4, 4);
        const QString outside = writePicture(elsewhere.path() + QStringLiteral("/b.png"), 4, 4);
        const QString link = emap::mapsFolder(dir.path()) + QStringLiteral("/link.png");
        // The link itself lies in the maps folder, but the file it leads to does not.
        QVERIFY(QFile::link(outside, link));
        // Map 1 names a real file in maps, map 2 a file elsewhere, map 3 the link, and map 4 a
        // path that begins with the maps folder but climbs out of it through "..". Only the first
        // may be deleted.
        const QByteArray xml = "<MapInfo><Maps><Map id=\"1\" image=\"" + inside.toUtf8() +
                               "\"/><Map id=\"2\" image=\"" + outside.toUtf8() +
                               "\"/><Map id=\"3\" image=\"" + link.toUtf8() + "\"/><Map id=\"4\" image=\"" +
                               emap::mapsFolder(dir.path()).toUtf8() + "/../map.xml\"/></Maps></MapInfo>";
        auto document = documentOf(dir.path(), xml);
        // documentOf writes no file, so one is put at map.xml here. Map 4 then names a file that
        // exists, and its refusal cannot come from a missing file.
        QVERIFY(QFile::copy(outside, emap::mapFilePath(dir.path())));
        QVERIFY(emap::removePicture(findElement(document.get(), "Map", QStringLiteral("1"))));
        QVERIFY(!QFile::exists(inside));
        QVERIFY(!emap::removePicture(findElement(document.get(), "Map", QStringLiteral("2"))));
        QVERIFY(!emap::removePicture(findElement(document.get(), "Map", QStringLiteral("3"))));
        QVERIFY(!emap::removePicture(findElement(document.get(), "Map", QStringLiteral("4"))));
        QVERIFY(QFile::exists(outside));
        QVERIFY(QFile::exists(emap::mapFilePath(dir.path())));
    }

    // A maps folder that is a link to, a binding of, or a tmpfs over the user's own pictures is not
    // the page's: a map's removal takes no picture of it, and the picture is told as kept.
    void noPictureIsDeletedThroughAMountOrALinkAtMaps()
    {
        for (const char* how : {"link", "bind", "tmpfs"}) {
            QTemporaryDir dir;
            QTemporaryDir pictures;
            const QString maps = emap::mapsFolder(dir.path());
            const QString own = writePicture(pictures.path() + QStringLiteral("/floor.png"), 4, 4);
            const QByteArray at = QFile::encodeName(maps);
            bool mounted = false;
            // A failed QVERIFY leaves the function at once, so the guard has to undo the mount.
            // Being declared after both temporary folders, it runs before they are removed;
            // otherwise clearing dir would reach through a binding into the pictures.
            auto unmount = qScopeGuard([&] {
                if (mounted)
                    ::umount2(at.constData(), MNT_DETACH);
                mounted = false;
            });
            if (QByteArray(how) == "link") {
                // The link needs the name to be free, so maps is not created in this case, while a
                // mount needs an existing folder to cover.
                QVERIFY(QFile::link(pictures.path(), maps));
            } else {
                QVERIFY(QDir().mkpath(maps));
                mounted = QByteArray(how) == "bind"
                              ? ::mount(QFile::encodeName(pictures.path()).constData(), at.constData(),
                                        nullptr, MS_BIND, nullptr) == 0
                              : ::mount("tmpfs", at.constData(), "tmpfs", 0, "size=1m") == 0;
                QVERIFY2(mounted, how);
                // A new tmpfs is empty and needs a picture of its own. The binding already shows
                // floor.png from the pictures folder.
                if (QByteArray(how) == "tmpfs")
                    writePicture(maps + QStringLiteral("/floor.png"), 4, 4);
            }
            const QString named = maps + QStringLiteral("/floor.png");
            const QByteArray xml =
                "<MapInfo><Maps><Map id=\"1\" image=\"" + named.toUtf8() + "\"/></Maps></MapInfo>";
            auto document = documentOf(dir.path(), xml);
            // The path lies inside maps by its text in all three cases, so the refusal has to come
            // from what maps itself is.
            QVERIFY2(!emap::removePicture(findElement(document.get(), "Map", QStringLiteral("1"))), how);
            QVERIFY2(QFile::exists(named), how);
            // The unmount is done by hand here because the last check looks at the user's picture
            // after the mount is gone. The dismissed guard then does not unmount a second time.
            unmount.dismiss();
            if (mounted)
                ::umount2(at.constData(), MNT_DETACH);
            QVERIFY2(QFile::exists(own), how);
        }
    }
};
PAGE_TEST(TestEMapDocument);

#include "test_emap_document.moc"
