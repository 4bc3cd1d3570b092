// The monitor scheme document: tasks of windows and channels, projects of timed tasks.
#include "core/base/AppPaths.h"
#include "core/stores/XmlMonitorScheme.h"

#include <QFile>
#include <QRegularExpression>
#include <QUuid>
#include <gtest/gtest.h>

namespace {

// Drives the monitor scheme through files and in memory: tests load XML written here, change
// tasks, windows and projects, save, and check objects, codes or the saved text. The scheme keeps
// the path given to load, and save, which takes none, writes there or answers kNoPath before the
// first load. Each document gets a name of its own, so no test reads another's. A written file is
// complete once this function returns, because the local QFile flushes when it is destroyed.
QByteArray writeFile(const char* content)
{
    const QByteArray path =
        (pelko::appDirectory() + "/scheme-" + QUuid::createUuid().toString(QUuid::Id128) + ".xml")
            .toLocal8Bit();
    QFile file(QString::fromLocal8Bit(path));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
    return path;
}

// A file that does not open is reported, and the caller goes on with an empty text that fails its
// own checks too.
QByteArray readFile(const char* path)
{
    QFile file(QString::fromLocal8Bit(path));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

TEST(MonitorScheme, AnEmptySchemeIsTheRootAlone)
{
    XMLMonitorScheme scheme;
    EXPECT_EQ(scheme.save(), XMLMonitorScheme::kNoPath);
    EXPECT_STREQ(scheme.lastError(), "Invalid Param");
    const QByteArray path = writeFile("<MonitorScheme/>");
    ASSERT_EQ(scheme.load(path.constData()), 0);
    ASSERT_EQ(scheme.save(), 0);
    // The whole file is compared: without tasks and projects neither list element is written, so
    // load has to accept their absence.
    EXPECT_EQ(readFile(path.constData()), "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<MonitorScheme />\n");
    ASSERT_EQ(scheme.load(path.constData()), 0);
    EXPECT_EQ(scheme.taskCount(), 0u);
    EXPECT_EQ(scheme.projectCount(), 0u);
    EXPECT_EQ(scheme.idCreator(), 0);
}

TEST(MonitorScheme, SavedSchemeLoadsBackEqual)
{
    const QByteArray path = writeFile("<MonitorScheme/>");
    XMLMonitorScheme scheme;
    ASSERT_EQ(scheme.load(path.constData()), 0);
    XMLTask* four = scheme.addTask("Four", 4);
    ASSERT_NE(four, nullptr);
    EXPECT_EQ(four->id(), 1);
    four->window(0)->addChannel(7, 0, 1, 30, -1);
    four->window(3)->addChannel(8, 2, 0, 0, -1);
    ASSERT_EQ(four->setWindow(nullptr), -1);
    auto spare = std::make_unique<XMLWindow>(1);
    spare->addChannel(9, 0, 0, 0, 5);
    // The window carries its slot number, 1, and takes the place of the empty window there; the
    // task owns it from here on.
    ASSERT_EQ(four->setWindow(std::move(spare)), 0);
    auto copy = four->copy();
    copy->setName("Copy");
    // addTask gives the copy an id of its own, 2, so it does not share the 1 of its source;
    // idCreator and findTask(2) show it below.
    ASSERT_EQ(scheme.addTask(std::move(copy)), 0);
    XMLProject* day = scheme.addProject("Day");
    day->addItemTask(1, 0, 3600);
    // As int32_t the value is -294967296; written as signed text it would not read 4000000000
    // below.
    day->addItemTask(2, 3600, int32_t(4000000000u)); // written unsigned
    ASSERT_EQ(scheme.save(), 0);

    const QByteArray text = readFile(path.constData());
    EXPECT_TRUE(text.contains("<Tasks idCreator=\"2\">")) << text.constData();
    EXPECT_TRUE(text.contains("<ITask id=\"2\" beginTime=\"3600\" endTime=\"4000000000\" />"))
        << text.constData();

    XMLMonitorScheme loaded;
    ASSERT_EQ(loaded.load(path.constData()), 0);
    EXPECT_EQ(loaded.idCreator(), 2);
    ASSERT_EQ(loaded.taskCount(), 2u);
    XMLTask* task = loaded.findTask("Four");
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(task->id(), 1);
    EXPECT_EQ(task->windowCount(), 4);
    ASSERT_NE(task->window(1), nullptr);
    XMLChannel* channel = task->window(1)->findChannel(9, 0);
    ASSERT_NE(channel, nullptr);
    EXPECT_EQ(channel->presetPos, 5);
    EXPECT_EQ(task->window(0)->channelCount(), 1u);
    // Slot 2 was not given a channel and still comes back as a window, unlike a slot that holds no
    // window.
    EXPECT_EQ(task->window(2)->channelCount(), 0u);
    EXPECT_EQ(loaded.findTask(2), loaded.findTask("Copy"));
    XMLProject* project = loaded.findProject("Day");
    ASSERT_NE(project, nullptr);
    ASSERT_NE(project->findItemTask(2, 3600), nullptr);
    EXPECT_EQ(uint32_t(project->findItemTask(2, 3600)->endTime), 4000000000u);
}

TEST(MonitorScheme, EmptySlotsAreLeftOutAndWindowsOutsideTheCountIgnored)
{
    XMLMonitorScheme scheme;
    const QByteArray path = writeFile("<MonitorScheme/>");
    ASSERT_EQ(scheme.load(path.constData()), 0);
    XMLTask* task = scheme.addTask("T", 4);
    ASSERT_EQ(task->setWindowCount(2), 0); // drops windows 2 and 3
    ASSERT_EQ(task->setWindowCount(4), 0); // makes them again, empty
    ASSERT_EQ(task->setWindow(std::make_unique<XMLWindow>(2)), 0);
    // Empties the slots but keeps the count of 4, so slot 3 can be filled again below.
    task->clearWindows();
    for (int slot : {0, 1, 3})
        ASSERT_EQ(task->setWindow(std::make_unique<XMLWindow>(slot)), 0);
    ASSERT_EQ(scheme.save(), 0);
    const QByteArray text = readFile(path.constData());
    QStringList numbers;
    for (const auto& match :
         QRegularExpression("<Window wndNO=\"(\\d+)\"").globalMatch(QString::fromUtf8(text)))
        numbers << match.captured(1);
    // wndNO is the slot plus one: slots 0, 1 and 3 give 1, 2 and 4, and the empty slot 2 writes
    // nothing.
    EXPECT_EQ(numbers, (QStringList{"1", "2", "4"})) << text.constData();

    // wndNO 70 has no slot: the window and its channels are skipped.
    ASSERT_EQ(scheme.load(
                  writeFile("<MonitorScheme><Tasks idCreator=\"5\"><Task id=\"5\" name=\"x\" windows=\"1\">"
                            "<Window wndNO=\"70\"><Channel id=\"1\" no=\"1\" subStream=\"0\" timeSpan=\"0\" "
                            "presetPos=\"0\"/></Window><Window wndNO=\"1\"/></Task></Tasks></MonitorScheme>")
                      .constData()),
              0);
    ASSERT_NE(scheme.findTask(5), nullptr);
    EXPECT_EQ(scheme.findTask(5)->window(0)->channelCount(), 0u);
    // Slot 69 is where wndNO 70 would go, and the task has one window.
    EXPECT_EQ(scheme.findTask(5)->window(69), nullptr);
}

TEST(MonitorScheme, LoadFailuresGiveTheirCodeAndTextAndKeepWhatWasRead)
{
    const struct
    {
        const char* content;
        int code;
        const char* error;
        // Tasks left in the list after the load. A task counts once its own attributes are read,
        // so one whose channel lacks presetPos stays, while one without a name does not.
        size_t tasks;
        // The same holds for a project whose ITask lacks endTime.
        size_t projects;
    } cases[] = {
        {"<MonitorScheme>", XMLMonitorScheme::kUnreadable, "Load File Failed", 0, 0},
        {"<Scheme/>", XMLMonitorScheme::kNoRoot, "Not Found Root Node", 0, 0},
        {"<MonitorScheme><Tasks/></MonitorScheme>", XMLMonitorScheme::kMissingAttribute,
         "Not Found Attribute=[idCreator]", 0, 0},
        {"<MonitorScheme><Tasks idCreator=\"1\"><Task name=\"a\" windows=\"1\"/></Tasks></MonitorScheme>",
         XMLMonitorScheme::kMissingAttribute, "Not Found Attribute=[id]", 0, 0},
        {"<MonitorScheme><Tasks idCreator=\"2\"><Task id=\"1\" name=\"a\" windows=\"1\"/><Task id=\"2\" "
         "windows=\"1\"/>"
         "</Tasks></MonitorScheme>",
         XMLMonitorScheme::kMissingAttribute, "Not Found Attribute=[name]", 1, 0},
        {"<MonitorScheme><Tasks idCreator=\"1\"><Task id=\"1\" name=\"a\" windows=\"1\"><Window wndNO=\"1\">"
         "<Channel id=\"1\" no=\"0\" subStream=\"0\" "
         "timeSpan=\"0\"/></Window></Task></Tasks></MonitorScheme>",
         XMLMonitorScheme::kMissingAttribute, "Not Found Attribute=[presetPos]", 1, 0},
        {"<MonitorScheme><Projects><Project name=\"p\"><ITask id=\"1\" beginTime=\"0\"/></Project></Projects>"
         "</MonitorScheme>",
         XMLMonitorScheme::kMissingAttribute, "Not Found Attribute=[endTime]", 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.content);
        XMLMonitorScheme scheme;
        // This task must be gone in every case, even for the document that does not parse: the
        // load empties the lists whatever comes of it.
        scheme.addTask("before", 1);
        EXPECT_EQ(scheme.load(writeFile(c.content).constData()), c.code);
        EXPECT_STREQ(scheme.lastError(), c.error);
        EXPECT_EQ(scheme.taskCount(), c.tasks);
        EXPECT_EQ(scheme.projectCount(), c.projects);
    }
    XMLMonitorScheme scheme;
    EXPECT_EQ(scheme.load(nullptr), XMLMonitorScheme::kNoPath);
    EXPECT_STREQ(scheme.lastError(), "Invalid Param");
    // Saving to a place that cannot be written.
    ASSERT_EQ(scheme.load((pelko::appDirectory() + "/no/such/dir/scheme.xml").toLocal8Bit().constData()),
              XMLMonitorScheme::kUnreadable);
    // The refused load still set the path, or this would answer kNoPath.
    EXPECT_EQ(scheme.save(), XMLMonitorScheme::kUnreadable);
    EXPECT_STREQ(scheme.lastError(), "Save File Failed");
}

TEST(MonitorScheme, TaskAndProjectLists)
{
    XMLMonitorScheme scheme;
    EXPECT_EQ(scheme.addTask(nullptr, 1), nullptr);
    // The two addTask forms refuse null differently: a null pointer for a name, -1 for a task.
    EXPECT_EQ(scheme.addTask(std::unique_ptr<XMLTask>()), -1);
    EXPECT_EQ(scheme.addProject(nullptr), nullptr);
    for (const char* name : {"a", "b", "c"})
        scheme.addTask(name, 1);
    XMLProject* p1 = scheme.addProject("p1");
    XMLProject* p2 = scheme.addProject("p2");
    for (XMLProject* p : {p1, p2}) {
        // Task 3 stands twice in each project, before and after task 1, so the removal has to go
        // through the whole list.
        p->addItemTask(3, 0, 10);
        p->addItemTask(1, 10, 20);
        p->addItemTask(3, 20, 30);
    }
    // Removing task 3 by id removes its items from every project.
    EXPECT_EQ(scheme.removeTask(int32_t(3)), 0);
    EXPECT_EQ(scheme.removeTask(int32_t(3)), -1);
    for (XMLProject* p : {p1, p2}) {
        ASSERT_EQ(p->itemTaskCount(), 1u);
        EXPECT_EQ(p->firstItemTask()->id, 1);
    }
    EXPECT_FALSE(scheme.hasTask("c"));
    EXPECT_FALSE(scheme.hasTask(nullptr));

    // A walk goes on after a removal of the entry it stands on.
    ASSERT_EQ(scheme.firstTask()->id(), 1);
    // Task 1 is where the walk stands; with 3 gone too, 2 is the single one left to visit.
    EXPECT_EQ(scheme.removeTask("a"), 0);
    EXPECT_EQ(scheme.nextTask()->id(), 2);
    EXPECT_EQ(scheme.nextTask(), nullptr);

    XMLTask* task = scheme.findTask("b");
    EXPECT_EQ(task->setWindowCount(65), -1);
    EXPECT_EQ(task->windowCount(), 1) << "nothing changed";
    EXPECT_EQ(task->createWindows(-1), -1);

    // Names are compared as stored, over 64 bytes.
    const std::string longName(80, 'n');
    scheme.addProject(longName.c_str());
    // The 80 characters are stored as 63 and a terminator. The lookup cuts its argument the same
    // way, so the long name is found, and names that differ only after the 63rd character count as
    // equal.
    EXPECT_TRUE(scheme.hasProject(longName.c_str()));
    EXPECT_EQ(std::string(scheme.findProject(longName.c_str())->name()), std::string(63, 'n'));
    EXPECT_EQ(scheme.removeProject("p1"), 0);
    EXPECT_EQ(scheme.removeProject("p1"), -1);
    // p2 is still the same object: removing a project does not move the others.
    EXPECT_EQ(scheme.firstProject(), p2);
}

} // namespace
