// The alarm linkage file: loading its codes, keeping what was read, and writing it back.
#include "core/base/AppPaths.h"
#include "core/stores/XmlAlarmLink.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// Paths are given in the local 8-bit encoding because load and save take a plain char pointer. The
// returned array owns the bytes: a constData() taken from a temporary stays valid until the end of
// the full expression, so a call such as load(pathFor(name).constData()) is fine, while storing
// that pointer in a variable would leave it dangling.
QByteArray pathFor(const char* name)
{
    return (pelko::appDirectory() + "/" + name).toLocal8Bit();
}

// True when the file opened and write reported the full length. Content goes in by its size, so
// bytes after an embedded NUL are written too, which the NUL case of the refused files depends on.
// The file is closed on return, so a load that follows sees the whole content.
bool writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size();
}

// Puts a text under the application directory and answers its path, ready for load. The content is
// a C string and ends at its first NUL. The QFile goes out of scope before the caller gets the
// path, which flushes and closes it; a file of the same name is truncated first.
QByteArray write(const char* name, const char* content)
{
    const QByteArray path = pathFor(name);
    QFile file(QString::fromLocal8Bit(path));
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(content);
    return path;
}

// Device 3 carries two policies under one action and two VideoLost elements with different values,
// so a test can tell which of the two was read. Device 10 has no children at all and must still
// count. MotionDetecet is the element name the save writes as well, so its spelling is part of the
// format and must stay.
const char* kSample = R"(<?xml version="1.0" encoding="UTF-8" ?>
<AlarmLink>
  <AlarmSet/>
  <AlarmDevice DevID="3" Channel="1" ChannelType="0">
    <MotionDetecet AlarmRecord="1" TimeBefore="5" TimeAfter="30" Emap="1" Capture="0" Sound="1">
      <Policy DevID="3" Channel="1" window="4" stayTime="20" Prepoint="2" Decoder="0" DecoderChanner="0"/>
      <Policy DevID="5" Channel="0" window="6" stayTime="10" Prepoint="0" Decoder="1" DecoderChanner="2"/>
    </MotionDetecet>
    <VideoLost AlarmRecord="0" TimeBefore="10" TimeAfter="60" Emap="0" Capture="1" Sound="0"/>
    <VideoLost AlarmRecord="1" TimeBefore="1" TimeAfter="1" Emap="1" Capture="1" Sound="1"/>
  </AlarmDevice>
  <AlarmDevice DevID="10" Channel="0" ChannelType="0"/>
</AlarmLink>)";

} // namespace

// Follows the sample from the manager to a device, from there to an action and on to its policies.
// A policy is read by copying it into the caller's struct: firstPolicy starts the walk and
// nextPolicy goes on from where the last call stopped.
TEST(AlarmLinkFile, LoadsASampleWithActionsAndPolicies)
{
    CXmlAlarmLinkManager links;
    ASSERT_EQ(links.load(write("alarmlink.xml", kSample).constData()), 0);
    EXPECT_EQ(links.deviceCount(), 2u);

    // A device is looked up by three numbers together: DevID 3, Channel 1 and ChannelType 0, as in
    // the sample's first AlarmDevice.
    CXmlAlarmLinkDevice* device = links.findDevice(3, 1, 0);
    ASSERT_NE(device, nullptr);
    CXmlAlarmLinkAction* motion = device->findAction(kMotionDetect);
    ASSERT_NE(motion, nullptr);
    EXPECT_EQ(motion->AlarmRecord, 1);
    EXPECT_EQ(motion->TimeBefore, 5);
    EXPECT_EQ(motion->TimeAfter, 30);
    EXPECT_FALSE(motion->hasNoPolicy());
    CXmlAlarmLinkPolicy policy;
    ASSERT_EQ(motion->firstPolicy(&policy), 0);
    EXPECT_EQ(policy.window, 4);
    ASSERT_EQ(motion->nextPolicy(&policy), 0);
    EXPECT_EQ(policy.DevID, 5);
    EXPECT_EQ(policy.DecoderChanner, 2);
    // The action holds two policies, so the step after the second answers -1, which is how a
    // caller's loop learns of the end.
    EXPECT_EQ(motion->nextPolicy(&policy), -1);

    // Only the first of two elements of one kind is read.
    CXmlAlarmLinkAction* lost = device->findAction(kVideoLost);
    ASSERT_NE(lost, nullptr);
    EXPECT_EQ(lost->Capture, 1);
    // Both VideoLost elements have Capture 1, so this is the check that tells them apart:
    // TimeBefore is 10 in the first and 1 in the second.
    EXPECT_EQ(lost->TimeBefore, 10);
    EXPECT_TRUE(lost->hasNoPolicy());
    // The sample has no AlarmSensor under device 3, and a kind without an element must not appear
    // as an action with default values.
    EXPECT_FALSE(device->hasAction(kAlarmSensor));
}

// Pairs the result code of a load with the number of devices left in the manager, since a failing
// load may still change the list.
TEST(AlarmLinkFile, LoadFailuresGiveTheirCodes)
{
    const struct
    {
        const char* name;
        const char* content;
        int expected;
        // A kept count of 1 comes about in two ways. In the missing-attribute cases it is the
        // file's device 1, read before the error was met; in broken.xml, which does not parse, it
        // is device 99 from before the load.
        size_t devicesKept;
    } cases[] = {
        {"root.xml",
         "<?xml version=\"1.0\"?><Links><AlarmDevice DevID=\"1\" Channel=\"0\" ChannelType=\"0\"/></Links>",
         CXmlAlarmLinkManager::kNoRoot, 0},
        {"set.xml", "<?xml version=\"1.0\"?><AlarmLink><AlarmSet/></AlarmLink>", 0, 0},
        {"no-type.xml",
         "<AlarmLink><AlarmDevice DevID=\"1\" Channel=\"0\" ChannelType=\"0\"/>"
         "<AlarmDevice DevID=\"2\" Channel=\"0\"/></AlarmLink>",
         CXmlAlarmLinkManager::kMissingAttribute, 1},
        {"action.xml",
         "<AlarmLink><AlarmDevice DevID=\"1\" Channel=\"0\" ChannelType=\"0\">"
         "<AlarmSensor AlarmRecord=\"1\" TimeBefore=\"1\" TimeAfter=\"1\" Emap=\"1\" Capture=\"1\"/>"
         "</AlarmDevice></AlarmLink>",
         CXmlAlarmLinkManager::kMissingAttribute, 1},
        {"policy.xml",
         "<AlarmLink><AlarmDevice DevID=\"1\" Channel=\"0\" ChannelType=\"0\">"
         "<AlarmSensor AlarmRecord=\"1\" TimeBefore=\"1\" TimeAfter=\"1\" Emap=\"1\" Capture=\"1\" "
         "Sound=\"1\">"
         "<Policy DevID=\"1\" Channel=\"0\" window=\"1\" stayTime=\"1\" Prepoint=\"1\" Decoder=\"1\"/>"
         "</AlarmSensor></AlarmDevice></AlarmLink>",
         CXmlAlarmLinkManager::kMissingAttribute, 1},
        {"broken.xml", "<AlarmLink><AlarmDevice", CXmlAlarmLinkManager::kUnreadable, 1},
    };
    // A fresh manager per case, so the count checked below depends on device 99 and the case's own
    // file and not on the case before.
    for (const auto& c : cases) {
        CXmlAlarmLinkManager links;
        // An earlier load's entries are freed by a parse that succeeds, kept by one that fails.
        links.addDevice(99, 0, 0);
        EXPECT_EQ(links.load(write(c.name, c.content).constData()), c.expected) << c.name;
        // For no-type.xml the list goes from device 99 to empty to device 1, and then device 2
        // fails for want of ChannelType: 1 is left.
        EXPECT_EQ(links.deviceCount(), c.devicesKept) << c.name;
    }
    CXmlAlarmLinkManager links;
    EXPECT_EQ(links.load(nullptr), CXmlAlarmLinkManager::kMissingPath);
    EXPECT_EQ(links.load(pathFor("absent.xml").constData()), CXmlAlarmLinkManager::kUnreadable);
    EXPECT_EQ(links.save(nullptr), CXmlAlarmLinkManager::kMissingPath);
    // Save does not create missing directories, and it reports a path it cannot write with the
    // same code that load uses for one it cannot read.
    EXPECT_EQ(links.save(pathFor("no/such/dir/a.xml").constData()), CXmlAlarmLinkManager::kUnreadable);
}

// Builds a link list in memory, saves it, checks the raw text and then loads it into a second
// manager. The text checks pin the exact form of the file, and the reload shows that load and save
// agree on it.
TEST(AlarmLinkFile, SavedFileReadsBackAndCarriesDefaultTimes)
{
    CXmlAlarmLinkManager links;
    // The pointers from addDevice, addAction and addAlarmSet lead to the stored entries and not to
    // copies: the fields set through them below must turn up in the saved file.
    CXmlAlarmLinkDevice* device = links.addDevice(7, 2, 0);
    device->addAction(kAlarmSensor); // left at its defaults
    // Added after the alarm sensor on purpose: the order check on the text below would prove
    // nothing if the actions had been added in the order they are written.
    CXmlAlarmLinkAction* motion = device->addAction(kMotionDetect);
    motion->Emap = 1;
    CXmlAlarmLinkPolicy policy;
    policy.DevID = 7;
    policy.Channel = 2;
    policy.window = 9;
    policy.stayTime = 15;
    motion->addPolicy(policy);
    CXmlAlarmSet* set = links.addAlarmSet(kVideoLost);
    set->Enable = 1;
    // strcpy checks no length, so the field must have room for the text's 17 characters and its
    // terminating NUL.
    std::strcpy(set->SoundPath, "sound/en/lost.wav");

    const QByteArray path = pathFor("saved.xml");
    ASSERT_EQ(links.save(path.constData()), 0);

    QFile file(QString::fromLocal8Bit(path));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    EXPECT_TRUE(text.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>"));
    // The sensor action was not touched after addAction, so these are the defaults: times of 10
    // and 60, and 0 for the rest. The comparison is exact, including attribute order and the blank
    // before the closing slash.
    EXPECT_TRUE(text.contains("<AlarmSensor AlarmRecord=\"0\" TimeBefore=\"10\" TimeAfter=\"60\" Emap=\"0\" "
                              "Capture=\"0\" Sound=\"0\" />"));
    EXPECT_TRUE(text.contains("SoundPath=\"sound/en/lost.wav\""));
    // Actions are written motion first, then the alarm sensor.
    EXPECT_LT(text.indexOf("<MotionDetecet"), text.indexOf("<AlarmSensor"));

    // An outside parser gives a second opinion on the syntax. xmllint may not be installed, and
    // the check is then skipped without failing the test. With --noout it prints no document, and
    // exit code 0 means the file is well formed.
    const QString xmllint = QStandardPaths::findExecutable("xmllint");
    if (!xmllint.isEmpty()) {
        EXPECT_EQ(QProcess::execute(xmllint, {"--noout", QString::fromLocal8Bit(path)}), 0);
    }

    // A new manager starts empty, so whatever it finds below can come from the file alone.
    CXmlAlarmLinkManager again;
    ASSERT_EQ(again.load(path.constData()), 0);
    CXmlAlarmLinkDevice* reread = again.findDevice(7, 2, 0);
    ASSERT_NE(reread, nullptr);
    ASSERT_NE(reread->findAction(kMotionDetect), nullptr);
    CXmlAlarmLinkPolicy first;
    ASSERT_EQ(reread->findAction(kMotionDetect)->firstPolicy(&first), 0);
    EXPECT_EQ(first.window, 9);
    EXPECT_EQ(first.stayTime, 15);
    EXPECT_EQ(reread->findAction(kAlarmSensor)->TimeAfter, 60);
}

// An action owns a list of policies, so a clone has to copy that list and not share it.
TEST(AlarmLinkFile, ClonesAreDeepCopies)
{
    CXmlAlarmLinkAction action(kVideoShelter);
    CXmlAlarmLinkPolicy policy;
    policy.DevID = 1;
    action.addPolicy(policy);
    // clone returns a raw pointer that the caller must delete, hence the unique_ptr.
    std::unique_ptr<CXmlAlarmLinkAction> copy(action.clone());
    // Emptying the original after the clone was made is the proof: with a shared list the copy
    // would be empty as well.
    action.clearPolicies();
    EXPECT_TRUE(action.hasNoPolicy());
    EXPECT_FALSE(copy->hasNoPolicy());
    EXPECT_EQ(copy->kind(), kVideoShelter);
    EXPECT_EQ(copy->removePolicy(1, 0), 0);
    // The copy held a single policy for device 1, channel 0. The first call removed it, so the
    // same call now finds no match and answers -1.
    EXPECT_EQ(copy->removePolicy(1, 0), -1);
}

// Load has to turn down a file by its nature, size or nesting depth with kUnreadable. The accepted
// cases at 32 levels and at the size limit fix where the boundary lies, so a limit that is too
// strict fails here as well.
TEST(AlarmLinkFile, HostileFilesAreRefusedAsUnreadable)
{
    // Each opening tag has its closing tag, so the text is well formed and depth is the one reason
    // to refuse it.
    const QByteArray deep = QByteArray("<AlarmLink>") + QByteArray("<a>").repeated(60000) +
                            QByteArray("</a>").repeated(60000) + "</AlarmLink>";
    // TinyXML reads an unknown "<!...>" or "<?...?>" up to its first '>', so the nesting hidden in
    // a comment of a document type or in a processing instruction would reach its parser.
    const QByteArray hiddenInDoctype =
        "<!DOCTYPE r [ <!-- " + QByteArray("<a>").repeated(60000) + " --> ]><AlarmLink/>";
    const QByteArray hiddenInInstruction = "<?pi " + QByteArray("<a>").repeated(60000) + " ?><AlarmLink/>";
    // The root counts as a level: AlarmLink plus 32 nested elements makes 33, one too deep.
    const QByteArray nested33 =
        "<AlarmLink>" + QByteArray("<a>").repeated(32) + QByteArray("</a>").repeated(32) + "</AlarmLink>";
    // AlarmLink plus 31 nested elements makes 32, the deepest nesting that is accepted.
    const QByteArray nested32 =
        "<AlarmLink>" + QByteArray("<a>").repeated(31) + QByteArray("</a>").repeated(31) + "</AlarmLink>";
    const struct
    {
        const char* what;
        // A case makes its own path because some of them are no regular file but a directory or a
        // pipe. It answers whether that worked, so a failed setup is not taken for a refusal.
        std::function<bool(const QString& path)> make;
        int expected;
    } cases[] = {
        {"60000 nested elements", [&](const QString& p) { return writeFile(p, deep); },
         CXmlAlarmLinkManager::kUnreadable},
        {"33 levels", [&](const QString& p) { return writeFile(p, nested33); },
         CXmlAlarmLinkManager::kUnreadable},
        {"32 levels", [&](const QString& p) { return writeFile(p, nested32); }, 0},
        {"nesting inside a document type", [&](const QString& p) { return writeFile(p, hiddenInDoctype); },
         CXmlAlarmLinkManager::kUnreadable},
        {"nesting inside a processing instruction",
         [&](const QString& p) { return writeFile(p, hiddenInInstruction); },
         CXmlAlarmLinkManager::kUnreadable},
        {"another encoding",
         [](const QString& p) {
             return writeFile(p, "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><AlarmLink/>");
         },
         CXmlAlarmLinkManager::kUnreadable},
        {"a NUL byte", [](const QString& p) { return writeFile(p, QByteArray("<AlarmLink/>\0<a>", 16)); },
         CXmlAlarmLinkManager::kUnreadable},
        {"a directory", [](const QString& p) { return QDir().mkpath(p); }, CXmlAlarmLinkManager::kUnreadable},
        {"a pipe", [](const QString& p) { return ::mkfifo(QFile::encodeName(p).constData(), 0600) == 0; },
         CXmlAlarmLinkManager::kUnreadable},
        {"larger than the limit",
         [](const QString& p) {
             // The 12 bytes written are a complete document. The resize then stretches the file to
             // one byte over the limit without a buffer of that size in memory.
             QFile f(p);
             return f.open(QIODevice::WriteOnly) && f.write("<AlarmLink/>") == 12 &&
                    f.resize(CXmlAlarmLinkManager::kMaxFileBytes + 1);
         },
         CXmlAlarmLinkManager::kUnreadable},
        {"at the limit",
         [](const QString& p) {
             QByteArray text = "<AlarmLink>";
             // Fills up with blanks to the exact limit. The opening tag is 11 bytes and the
             // closing one 12, so the padding is the limit minus 23 and the sum is the limit
             // itself.
             text += QByteArray(int(CXmlAlarmLinkManager::kMaxFileBytes) - text.size() - 12, ' ');
             text += "</AlarmLink>";
             return writeFile(p, text);
         },
         0},
    };
    int n = 0;
    for (const auto& c : cases) {
        // The running number gives each case a path of its own; the directory and the pipe could
        // not be replaced by a plain write from a later case.
        const QString path = pelko::appDirectory() + "/hostile-" + QString::number(n++) + ".xml";
        ASSERT_TRUE(c.make(path)) << c.what;
        CXmlAlarmLinkManager links;
        // The pipe has no writer, and an ordinary blocking open for reading would wait for one
        // forever, so load has to return without waiting.
        EXPECT_EQ(links.load(QFile::encodeName(path).constData()), c.expected) << c.what;
    }
}

// Saves the same path twice, once as a new file and once over an existing file with wider
// permissions, and expects mode 0600 at the end.
TEST(AlarmLinkFile, SavedFileIsTheOwnersAlone)
{
    // With a umask of 0 no permission bits are masked away, so the mode found later is the work of
    // save. The umask belongs to the whole process and must be put back for the tests that follow.
    const mode_t previous = ::umask(0);
    CXmlAlarmLinkManager links;
    links.addDevice(1, 0, 0);
    const QByteArray path = pathFor("private.xml");
    // The result is kept and checked further down: a failing ASSERT returns at once, and here that
    // would skip restoring the umask.
    const int saved = links.save(path.constData());
    // An existing file written by someone else's rules is narrowed when it is saved over.
    ::chmod(path.constData(), 0644);
    const int savedAgain = links.save(path.constData());
    ::umask(previous);
    ASSERT_EQ(saved, 0);
    ASSERT_EQ(savedAgain, 0);
    struct stat info;
    ASSERT_EQ(::stat(path.constData(), &info), 0);
    // st_mode also holds the file type, so the mask leaves just the permission, set-id and sticky
    // bits. 0600 is read and write for the owner and nothing for group or others.
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    CXmlAlarmLinkManager back;
    EXPECT_EQ(back.load(path.constData()), 0);
    EXPECT_EQ(back.deviceCount(), 1u);
}
