/*
 * Holds a monitoring layout in memory and keeps it in one XML file: tasks with numbered windows
 * and their channels, and projects that list tasks by id with begin and end times. Containers own
 * their children, and the find and walk methods lend plain pointers to them. A walk is a stored
 * position that the first method resets, the next method advances and eraseAt() corrects after a
 * removal. load() replaces the whole content and remembers the path that save() writes to; save()
 * fails while that path is empty.
 */
#include "core/stores/XmlMonitorScheme.h"

#include "core/base/CodePage.h"
#include "core/stores/XmlFile.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Names live in 64-byte fields; a given name is compared as it would be stored.
void storeName(char (&field)[64], const char* name)
{
    pelko::copyToField(field, name);
}

// Cuts the given name the same way before comparing, so a task stored under a shortened name is
// still found by its full one. Two long names that are equal after the cut count as the same.
bool sameName(const char* field, const char* name)
{
    char given[64] = {};
    storeName(given, name);
    return std::strncmp(field, given, sizeof given) == 0;
}

// Lends the item at next and steps on. At the end it gives null without moving, so an item
// appended later comes up at the next call. The vector holds pointers, so its growth does not move
// the items already lent.
template <typename T> T* take(const std::vector<std::unique_ptr<T>>& items, size_t& next)
{
    if (next >= items.size())
        return nullptr;
    return items[next++].get();
}

// Erases the item at position, keeping a walk over the list on the item that followed it.
template <typename T> void eraseAt(std::vector<std::unique_ptr<T>>& items, size_t& next, size_t position)
{
    items.erase(items.begin() + std::ptrdiff_t(position));
    // With next at 3, erasing position 1 shifts the rest down, and next becomes 2 to name the same
    // item. Erasing position 3 needs no change, because the follower moves into that place.
    if (position < next)
        --next;
}

// The load stops at the first required attribute that is missing; the error names it.
class AttributeReader
{
public:
    // The reference to an array keeps its length known, so sizeof in missing() gives 1024 and not
    // the size of a pointer.
    explicit AttributeReader(char (&error)[1024]) : m_error(error) {}

    // Only an absent attribute fails, and out is then left alone; text without a number counts as
    // present and gives 0.
    bool integer(const TiXmlElement* element, const char* name, int32_t* out)
    {
        const char* text = element->Attribute(name);
        if (!text)
            return missing(name);
        *out = int32_t(std::strtol(text, nullptr, 10));
        return true;
    }
    // Written with "%lu"; values above the signed range come back as the same 32 bits.
    bool unsignedInteger(const TiXmlElement* element, const char* name, int32_t* out)
    {
        // For example "3000000000" is held as -1294967296, and save() turns it back into
        // 3000000000.
        const char* text = element->Attribute(name);
        if (!text)
            return missing(name);
        *out = int32_t(uint32_t(std::strtoul(text, nullptr, 10)));
        return true;
    }
    // The text belongs to the document and ends with it, so the caller has to copy what it keeps.
    const char* text(const TiXmlElement* element, const char* name)
    {
        const char* value = element->Attribute(name);
        if (!value)
            missing(name);
        return value;
    }

private:
    // The result is false each time, so a reader can report and fail in one return statement.
    bool missing(const char* name)
    {
        std::snprintf(m_error, sizeof m_error, "Not Found Attribute=[%s]", name);
        return false;
    }
    char (&m_error)[1024];
};

} // namespace

// ---- Window ---------------------------------------------------------------------------------------

XMLChannel* XMLWindow::addChannel(int32_t id, int32_t no, int32_t subStream, int32_t timeSpan,
                                  int32_t presetPos)
{
    // Repeated id and no pairs are not refused; findChannel() and removeChannel() then take the
    // first.
    m_channels.push_back(std::make_unique<XMLChannel>(id, no, subStream, timeSpan, presetPos));
    return m_channels.back().get();
}

// Takes ownership of the channel; -1 means that none was given.
int XMLWindow::addChannel(std::unique_ptr<XMLChannel> channel)
{
    if (!channel)
        return -1;
    m_channels.push_back(std::move(channel));
    return 0;
}

int XMLWindow::removeChannel(int32_t id, int32_t no)
{
    for (size_t n = 0; n < m_channels.size(); ++n) {
        if (m_channels[n]->id == id && m_channels[n]->no == no) {
            eraseAt(m_channels, m_next, n);
            return 0;
        }
    }
    return -1;
}

XMLChannel* XMLWindow::findChannel(int32_t id, int32_t no) const
{
    for (const auto& channel : m_channels) {
        if (channel->id == id && channel->no == no)
            return channel.get();
    }
    return nullptr;
}

XMLChannel* XMLWindow::firstChannel()
{
    m_next = 0;
    return take(m_channels, m_next);
}

XMLChannel* XMLWindow::nextChannel()
{
    return take(m_channels, m_next);
}

// A deep copy: the new window owns its own channels, so either window can be changed or destroyed
// without the other.
std::unique_ptr<XMLWindow> XMLWindow::copy() const
{
    auto out = std::make_unique<XMLWindow>(number);
    for (const auto& channel : m_channels)
        out->m_channels.push_back(channel->copy());
    return out;
}

// ---- Task -----------------------------------------------------------------------------------------

XMLTask::XMLTask(const char* name, int32_t id) : m_id(id)
{
    setName(name);
}

void XMLTask::setName(const char* name)
{
    // A null name is stored as an empty one.
    storeName(m_name, name ? name : "");
}

XMLWindow* XMLTask::window(int index) const
{
    if (index < 0 || index >= kMaxWindows)
        return nullptr;
    return m_windows[index].get();
}

// Sets the count and fills the empty slots below it. With windows in slots 0 and 1 and n = 4, only
// 2 and 3 are created, and the first two keep their channels. Slots from n upwards are not
// touched; setWindowCount() drops those. An n out of range changes nothing.
int XMLTask::createWindows(int n)
{
    if (n < 0 || n > kMaxWindows)
        return -1;
    m_windowCount = n;
    for (int slot = 0; slot < n; ++slot) {
        if (!m_windows[slot])
            m_windows[slot] = std::make_unique<XMLWindow>(slot);
    }
    return 0;
}

int XMLTask::setWindowCount(int n)
{
    // Must come before the loop, where a negative n would index in front of the array.
    if (n < 0 || n > kMaxWindows)
        return -1;
    // Going from 9 windows to 4 destroys slots 4 to 8 with their channels, while 0 to 3 survive.
    for (int slot = n; slot < kMaxWindows; ++slot)
        m_windows[slot].reset();
    return createWindows(n);
}

// The window's own number chooses the slot, and a window already there is destroyed. The count
// stays as it is, and save() writes only slots below it.
int XMLTask::setWindow(std::unique_ptr<XMLWindow> window)
{
    if (!window || window->number < 0 || window->number >= kMaxWindows)
        return -1;
    // Read before the move, which leaves window null.
    const int slot = window->number;
    m_windows[slot] = std::move(window);
    return 0;
}

// The count stays, so window() gives null for these slots until createWindows() fills them again.
void XMLTask::clearWindows()
{
    for (auto& slot : m_windows)
        slot.reset();
}

// The copy has the id, name, count and empty slots of its source; it gets an id of its own when
// addTask() takes it in.
std::unique_ptr<XMLTask> XMLTask::copy() const
{
    auto out = std::make_unique<XMLTask>(m_name, m_id);
    out->m_windowCount = m_windowCount;
    for (int slot = 0; slot < kMaxWindows; ++slot) {
        if (m_windows[slot])
            out->m_windows[slot] = m_windows[slot]->copy();
    }
    return out;
}

// ---- Project --------------------------------------------------------------------------------------

XMLProject::XMLProject(const char* name)
{
    storeName(m_name, name ? name : "");
}

XMLItemTask* XMLProject::addItemTask(int32_t id, int32_t beginTime, int32_t endTime)
{
    m_items.push_back(std::make_unique<XMLItemTask>(id, beginTime, endTime));
    return m_items.back().get();
}

int XMLProject::removeItemTasks(int32_t id)
{
    int removed = 0;
    // Goes from the back, so an erase shifts only items already looked at and none is skipped. The
    // result is how many were removed, 0 for none.
    for (size_t n = m_items.size(); n-- > 0;) {
        if (m_items[n]->id == id) {
            eraseAt(m_items, m_next, n);
            ++removed;
        }
    }
    return removed;
}

// Task id and begin time identify an item together, as a project can list the same task at several
// times.
int XMLProject::removeItemTask(int32_t id, int32_t beginTime)
{
    for (size_t n = 0; n < m_items.size(); ++n) {
        if (m_items[n]->id == id && m_items[n]->beginTime == beginTime) {
            eraseAt(m_items, m_next, n);
            return 0;
        }
    }
    return -1;
}

XMLItemTask* XMLProject::findItemTask(int32_t id, int32_t beginTime) const
{
    for (const auto& item : m_items) {
        if (item->id == id && item->beginTime == beginTime)
            return item.get();
    }
    return nullptr;
}

XMLItemTask* XMLProject::firstItemTask()
{
    m_next = 0;
    return take(m_items, m_next);
}

XMLItemTask* XMLProject::nextItemTask()
{
    return take(m_items, m_next);
}

// The items are plain values, copied into new objects that the new project owns.
std::unique_ptr<XMLProject> XMLProject::copy() const
{
    auto out = std::make_unique<XMLProject>(m_name);
    for (const auto& item : m_items)
        out->m_items.push_back(std::make_unique<XMLItemTask>(*item));
    return out;
}

// ---- Scheme ---------------------------------------------------------------------------------------

void XMLMonitorScheme::setError(const char* text)
{
    // The text is an argument and not the format, so a percent sign in it is copied as it is; a
    // text too long is cut and still terminated.
    std::snprintf(m_lastError, sizeof m_lastError, "%s", text);
}

XMLTask* XMLMonitorScheme::addTask(const char* name, int windowCount)
{
    if (!name)
        return nullptr;
    // Removing a task does not lower the counter, so its id is not handed to the next one.
    auto task = std::make_unique<XMLTask>(name, ++m_idCreator);
    // The clamp gives a task for a count out of range too: 100 becomes 64 windows and -3 becomes
    // none. Without it createWindows() would refuse the count.
    task->createWindows(std::clamp(windowCount, 0, int(XMLTask::kMaxWindows)));
    m_tasks.push_back(std::move(task));
    return m_tasks.back().get();
}

int XMLMonitorScheme::addTask(std::unique_ptr<XMLTask> task)
{
    if (!task)
        return -1;
    // Replaces the id the task came with, so a copy of a listed task does not share the id of its
    // source.
    task->setId(++m_idCreator);
    m_tasks.push_back(std::move(task));
    return 0;
}

bool XMLMonitorScheme::hasTask(const char* name) const
{
    return findTask(name) != nullptr;
}

// The first match wins. addTask() does not refuse a name already in use, so ask hasTask() first
// where names must be unique.
XMLTask* XMLMonitorScheme::findTask(const char* name) const
{
    if (!name)
        return nullptr;
    for (const auto& task : m_tasks) {
        if (sameName(task->name(), name))
            return task.get();
    }
    return nullptr;
}

XMLTask* XMLMonitorScheme::findTask(int32_t id) const
{
    for (const auto& task : m_tasks) {
        if (task->id() == id)
            return task.get();
    }
    return nullptr;
}

int XMLMonitorScheme::removeTask(const char* name)
{
    if (!name)
        return -1;
    for (size_t n = 0; n < m_tasks.size(); ++n) {
        if (sameName(m_tasks[n]->name(), name)) {
            eraseAt(m_tasks, m_nextTask, n);
            return 0;
        }
    }
    return -1;
}

int XMLMonitorScheme::removeTask(int32_t id)
{
    for (size_t n = 0; n < m_tasks.size(); ++n) {
        if (m_tasks[n]->id() == id) {
            eraseAt(m_tasks, m_nextTask, n);
            // Project items refer to a task by id, so they go with it; left behind, they would
            // name a task that is gone.
            for (auto& project : m_projects)
                project->removeItemTasks(id);
            return 0;
        }
    }
    return -1;
}

XMLTask* XMLMonitorScheme::firstTask()
{
    m_nextTask = 0;
    return take(m_tasks, m_nextTask);
}

XMLTask* XMLMonitorScheme::nextTask()
{
    return take(m_tasks, m_nextTask);
}

// Restarts the ids as well, so the next added task gets id 1. Projects are cleared by a separate
// call, which load() also makes.
void XMLMonitorScheme::clearTasks()
{
    m_tasks.clear();
    m_nextTask = 0;
    m_idCreator = 0;
}

XMLProject* XMLMonitorScheme::addProject(const char* name)
{
    if (!name)
        return nullptr;
    m_projects.push_back(std::make_unique<XMLProject>(name));
    return m_projects.back().get();
}

int XMLMonitorScheme::addProject(std::unique_ptr<XMLProject> project)
{
    if (!project)
        return -1;
    m_projects.push_back(std::move(project));
    return 0;
}

bool XMLMonitorScheme::hasProject(const char* name) const
{
    return findProject(name) != nullptr;
}

XMLProject* XMLMonitorScheme::findProject(const char* name) const
{
    if (!name)
        return nullptr;
    for (const auto& project : m_projects) {
        if (sameName(project->name(), name))
            return project.get();
    }
    return nullptr;
}

// Only the project and its items go; the tasks it listed stay in the scheme.
int XMLMonitorScheme::removeProject(const char* name)
{
    if (!name)
        return -1;
    for (size_t n = 0; n < m_projects.size(); ++n) {
        if (sameName(m_projects[n]->name(), name)) {
            eraseAt(m_projects, m_nextProject, n);
            return 0;
        }
    }
    return -1;
}

XMLProject* XMLMonitorScheme::firstProject()
{
    m_nextProject = 0;
    return take(m_projects, m_nextProject);
}

XMLProject* XMLMonitorScheme::nextProject()
{
    return take(m_projects, m_nextProject);
}

void XMLMonitorScheme::clearProjects()
{
    m_projects.clear();
    m_nextProject = 0;
}

// Builds the whole tree from memory and writes it in one call. Linked elements belong to their
// parents, so nothing is deleted here. An empty list leaves out its element, which load() accepts.
int XMLMonitorScheme::save(int)
{
    if (m_filePath.empty()) {
        setError("Invalid Param");
        return kNoPath;
    }
    TiXmlDocument document;
    document.LinkEndChild(new TiXmlDeclaration("1.0", "UTF-8", ""));
    auto* root = new TiXmlElement("MonitorScheme");
    document.LinkEndChild(root);
    if (!m_tasks.empty()) {
        auto* tasks = new TiXmlElement("Tasks");
        // Saved so that numbering goes on after a load: with idCreator 7 the next added task gets
        // 8.
        tasks->SetAttribute("idCreator", int(m_idCreator));
        for (const auto& task : m_tasks) {
            auto* t = new TiXmlElement("Task");
            t->SetAttribute("id", int(task->id()));
            t->SetAttribute("name", task->name());
            t->SetAttribute("windows", int(task->windowCount()));
            for (int slot = 0; slot < task->windowCount(); ++slot) {
                XMLWindow* window = task->window(slot);
                // An emptied slot is left out; at the next load the window count brings it back as
                // a window without channels.
                if (!window)
                    continue;
                auto* w = new TiXmlElement("Window");
                // Windows count from 0 in memory and from 1 in the file, so slot 0 is written as 1
                // and load() takes the 1 off again.
                w->SetAttribute("wndNO", int(window->number + 1));
                for (const auto& channel : window->channels()) {
                    auto* c = new TiXmlElement("Channel");
                    c->SetAttribute("id", int(channel->id));
                    c->SetAttribute("no", int(channel->no));
                    c->SetAttribute("subStream", int(channel->subStream));
                    c->SetAttribute("timeSpan", int(channel->timeSpan));
                    c->SetAttribute("presetPos", int(channel->presetPos));
                    w->LinkEndChild(c);
                }
                t->LinkEndChild(w);
            }
            tasks->LinkEndChild(t);
        }
        root->LinkEndChild(tasks);
    }
    if (!m_projects.empty()) {
        auto* projects = new TiXmlElement("Projects");
        for (const auto& project : m_projects) {
            auto* p = new TiXmlElement("Project");
            p->SetAttribute("name", project->name());
            for (const auto& item : project->itemTasks()) {
                auto* i = new TiXmlElement("ITask");
                i->SetAttribute("id", int(item->id));
                // An unsigned 32-bit value has at most 10 digits, so 16 bytes hold it. The cast
                // through uint32_t below ensures that: -1 is written as 4294967295, where a 64-bit
                // unsigned long would otherwise need 20 digits.
                char number[16];
                std::snprintf(number, sizeof number, "%lu",
                              static_cast<unsigned long>(uint32_t(item->beginTime)));
                i->SetAttribute("beginTime", number);
                std::snprintf(number, sizeof number, "%lu",
                              static_cast<unsigned long>(uint32_t(item->endTime)));
                i->SetAttribute("endTime", number);
                p->LinkEndChild(i);
            }
            projects->LinkEndChild(p);
        }
        root->LinkEndChild(projects);
    }
    if (!pelko::saveUserXml(document, m_filePath.c_str())) {
        setError("Save File Failed");
        return kUnreadable;
    }
    return 0;
}

// Replaces the whole scheme. A null path leaves the content alone; after that check it is gone
// even when the file cannot be read. When a required attribute is missing, the entries read before
// it stay and m_lastError names the attribute.
int XMLMonitorScheme::load(const char* path)
{
    if (!path) {
        setError("Invalid Param");
        return kNoPath;
    }
    clearProjects();
    clearTasks();
    // Kept before the read, so save() can create a file that is not there yet.
    m_filePath = path;
    TiXmlDocument document;
    // Tasks of 64 windows with their channels: the larger bound.
    if (!pelko::loadUserXml(path, pelko::xmlguard::kLargeFileBytes, &document)) {
        setError("Load File Failed");
        return kUnreadable;
    }
    const TiXmlElement* root = document.FirstChildElement("MonitorScheme");
    if (!root) {
        setError("Not Found Root Node");
        return kNoRoot;
    }
    // Writes straight into m_lastError, so the returns for a missing attribute need no setError().
    AttributeReader read(m_lastError);
    if (const TiXmlElement* tasks = root->FirstChildElement("Tasks")) {
        // Required once Tasks is there. Without Tasks the counter keeps the 0 that clearTasks()
        // gave it.
        if (!read.integer(tasks, "idCreator", &m_idCreator))
            return kMissingAttribute;
        for (const TiXmlElement* t = tasks->FirstChildElement("Task"); t; t = t->NextSiblingElement("Task")) {
            int32_t id = 0;
            int32_t windows = 0;
            if (!read.integer(t, "id", &id) || !read.integer(t, "windows", &windows))
                return kMissingAttribute;
            const char* name = read.text(t, "name");
            if (!name)
                return kMissingAttribute;
            // Keeps the id from the file instead of going through addTask(), which would number
            // the task anew and break the references of the project items.
            auto created = std::make_unique<XMLTask>(name, id);
            // A count outside 0-64 gives a task without windows rather than a partial layout.
            created->createWindows(windows);
            // Taken before the move empties created. The task is listed before its windows are
            // read, so a fault in one of them leaves the task with what was read so far.
            XMLTask* task = created.get();
            m_tasks.push_back(std::move(created));
            for (const TiXmlElement* w = t->FirstChildElement("Window"); w;
                 w = w->NextSiblingElement("Window")) {
                int32_t wndNO = 0;
                if (!read.integer(w, "wndNO", &wndNO))
                    return kMissingAttribute;
                // With 4 windows, wndNO 1 to 4 give slots 0 to 3. A wndNO of 0 or 5 gives null,
                // and that window is skipped with its channels, whose attributes are then not
                // checked.
                XMLWindow* window = task->window(wndNO - 1);
                if (!window)
                    continue;
                for (const TiXmlElement* c = w->FirstChildElement("Channel"); c;
                     c = c->NextSiblingElement("Channel")) {
                    // Collected first, so a channel is added only when all five attributes are
                    // there. The chain stops at the first absent one, which is the one the error
                    // names.
                    XMLChannel values;
                    if (!read.integer(c, "id", &values.id) || !read.integer(c, "no", &values.no) ||
                        !read.integer(c, "subStream", &values.subStream) ||
                        !read.integer(c, "timeSpan", &values.timeSpan) ||
                        !read.integer(c, "presetPos", &values.presetPos))
                        return kMissingAttribute;
                    window->addChannel(values.id, values.no, values.subStream, values.timeSpan,
                                       values.presetPos);
                }
            }
        }
    }
    // Read apart from the tasks: the ids of the items are taken as they are and not looked up in
    // the task list.
    if (const TiXmlElement* projects = root->FirstChildElement("Projects")) {
        for (const TiXmlElement* p = projects->FirstChildElement("Project"); p;
             p = p->NextSiblingElement("Project")) {
            const char* name = read.text(p, "name");
            if (!name)
                return kMissingAttribute;
            // Not null here, since the name was checked above. The project is listed before its
            // items, so those read before a fault stay.
            XMLProject* project = addProject(name);
            for (const TiXmlElement* i = p->FirstChildElement("ITask"); i;
                 i = i->NextSiblingElement("ITask")) {
                XMLItemTask item;
                if (!read.integer(i, "id", &item.id) ||
                    !read.unsignedInteger(i, "beginTime", &item.beginTime) ||
                    !read.unsignedInteger(i, "endTime", &item.endTime))
                    return kMissingAttribute;
                project->addItemTask(item.id, item.beginTime, item.endTime);
            }
        }
    }
    return 0;
}
