#pragma once
// A monitor scheme: named tasks, each a layout of up to 64 windows with the device channels shown
// in each, and named projects, each a timetable of tasks. XMLMonitorScheme keeps one scheme and
// reads and writes it as one XML document; the values are kept as given, their meaning is the
// program's.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class XMLChannel
{
public:
    XMLChannel() = default;
    XMLChannel(int32_t id, int32_t no, int32_t subStream, int32_t timeSpan, int32_t presetPos)
        : id(id), no(no), subStream(subStream), timeSpan(timeSpan), presetPos(presetPos)
    {
    }
    std::unique_ptr<XMLChannel> copy() const { return std::make_unique<XMLChannel>(*this); }

    int32_t id = 0;
    int32_t no = -1;
    int32_t subStream = 0;
    int32_t timeSpan = 0;
    int32_t presetPos = -1;
};

class XMLWindow
{
public:
    explicit XMLWindow(int32_t number = 0) : number(number) {}

    XMLChannel* addChannel(int32_t id, int32_t no, int32_t subStream, int32_t timeSpan, int32_t presetPos);
    // Appends the channel; -1 for none.
    int addChannel(std::unique_ptr<XMLChannel> channel);
    // Removes the first channel with that id and number; -1 when none.
    int removeChannel(int32_t id, int32_t no);
    XMLChannel* findChannel(int32_t id, int32_t no) const;
    XMLChannel* firstChannel();
    XMLChannel* nextChannel();
    size_t channelCount() const { return m_channels.size(); }
    const std::vector<std::unique_ptr<XMLChannel>>& channels() const { return m_channels; }
    std::unique_ptr<XMLWindow> copy() const;

    int32_t number = 0; // 0-based; written as wndNO = number + 1

private:
    std::vector<std::unique_ptr<XMLChannel>> m_channels;
    size_t m_next = 0;
};

class XMLTask
{
public:
    static constexpr int kMaxWindows = 64;

    XMLTask(const char* name, int32_t id);

    // The window of slot index; null for an empty slot or an index outside 0-63.
    XMLWindow* window(int index) const;
    // Sets the count to n and creates every missing window 0 to n-1; -1 (and nothing changed)
    // for n outside 0-64.
    int createWindows(int n);
    // Sets the count to n, deleting the windows from n on or creating the missing ones; -1 (and
    // nothing changed) for n outside 0-64.
    int setWindowCount(int n);
    // Puts the window into the slot of its number, replacing what was there; -1 for none or a
    // number outside 0-63.
    int setWindow(std::unique_ptr<XMLWindow> window);
    void clearWindows();
    std::unique_ptr<XMLTask> copy() const;

    const char* name() const { return m_name; }
    void setName(const char* name);
    int32_t windowCount() const { return m_windowCount; }
    int32_t id() const { return m_id; }
    void setId(int32_t id) { m_id = id; }

private:
    char m_name[64] = {};
    int32_t m_windowCount = 0;
    int32_t m_id = 0;
    std::unique_ptr<XMLWindow> m_windows[kMaxWindows];
};

class XMLItemTask
{
public:
    XMLItemTask(int32_t id = 0, int32_t beginTime = 0, int32_t endTime = 0)
        : id(id), beginTime(beginTime), endTime(endTime)
    {
    }
    int32_t id = 0; // the task's id
    int32_t beginTime = 0;
    int32_t endTime = 0;
};

class XMLProject
{
public:
    explicit XMLProject(const char* name);

    XMLItemTask* addItemTask(int32_t id, int32_t beginTime, int32_t endTime);
    // Removes every item of that task id; the number removed.
    int removeItemTasks(int32_t id);
    // Removes the first item with that task id and begin time; -1 when none.
    int removeItemTask(int32_t id, int32_t beginTime);
    XMLItemTask* findItemTask(int32_t id, int32_t beginTime) const;
    XMLItemTask* firstItemTask();
    XMLItemTask* nextItemTask();
    size_t itemTaskCount() const { return m_items.size(); }
    const std::vector<std::unique_ptr<XMLItemTask>>& itemTasks() const { return m_items; }
    std::unique_ptr<XMLProject> copy() const;

    const char* name() const { return m_name; }

private:
    char m_name[64] = {};
    std::vector<std::unique_ptr<XMLItemTask>> m_items;
    size_t m_next = 0;
};

class XMLMonitorScheme
{
public:
    static constexpr int kNoPath = -101;
    static constexpr int kUnreadable = -102;
    static constexpr int kNoRoot = -201;
    static constexpr int kMissingAttribute = -202;

    XMLMonitorScheme() = default;
    XMLMonitorScheme(const XMLMonitorScheme&) = delete;
    XMLMonitorScheme& operator=(const XMLMonitorScheme&) = delete;

    // Empties the scheme, remembers the path and reads the file. A missing attribute stops the
    // load with -202; what was read before it stays.
    int load(const char* path);
    // Writes to the path of the last load; the argument is not read. A write not kept (-102) leaves
    // the file as it was and is told as a fault of the file's store (core/stores/XmlFile.h).
    int save(int unused = 0);
    const char* lastError() const { return m_lastError; }
    const char* filePath() const { return m_filePath.c_str(); }
    int32_t idCreator() const { return m_idCreator; }

    // A new task with the next id; null for a null name.
    XMLTask* addTask(const char* name, int windowCount);
    // Gives the task the next id and appends it; -1 for none.
    int addTask(std::unique_ptr<XMLTask> task);
    bool hasTask(const char* name) const;
    XMLTask* findTask(const char* name) const;
    XMLTask* findTask(int32_t id) const;
    int removeTask(const char* name);
    // Also removes the task's items from every project.
    int removeTask(int32_t id);
    XMLTask* firstTask();
    XMLTask* nextTask();
    size_t taskCount() const { return m_tasks.size(); }
    void clearTasks();

    XMLProject* addProject(const char* name);
    int addProject(std::unique_ptr<XMLProject> project);
    bool hasProject(const char* name) const;
    XMLProject* findProject(const char* name) const;
    int removeProject(const char* name);
    XMLProject* firstProject();
    XMLProject* nextProject();
    size_t projectCount() const { return m_projects.size(); }
    void clearProjects();

private:
    void setError(const char* text);

    std::string m_filePath; // kept whole: a path cut short would name another file
    std::vector<std::unique_ptr<XMLProject>> m_projects;
    size_t m_nextProject = 0;
    std::vector<std::unique_ptr<XMLTask>> m_tasks;
    size_t m_nextTask = 0;
    int32_t m_idCreator = 0;
    char m_lastError[1024] = {};
};
