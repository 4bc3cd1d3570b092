/*
 * Gathers reports of failed data-folder writes and turns them into one message for the sink. A
 * report locks the shared state, joins the pending list and starts a timer on the application
 * object's thread unless a flush is already marked as scheduled. When the timer fires, flush()
 * takes the whole list and words it outside the lock. The set of failing stores decides whether a
 * plain write failure is reported again, while refusals and free texts bypass that test. Holding
 * leaves reports pending past the timer, and letting go schedules them anew.
 */
#include "gui/app/StoreNotice.h"

#include "PelkoClient.h"

#include <QMetaObject>
#include <QTimer>
#include <algorithm>
#include <mutex>
#include <set>
#include <vector>

namespace {

struct Report
{
    QString store;
    QString what;
    pelko::storeguard::Fault why;
    // Set for refusals, which a later refusal of the same store must not erase from the pending
    // list; plain write failures are erased.
    bool refused;
    QString text; // a text of its own, told as it is (store, what and why unused)
};

struct State
{
    // Guards every other field here. It is not recursive, so a method that holds it must not call
    // one that locks it again.
    std::mutex mutex;
    std::function<void(const QString&)> sink;
    std::set<QString> failing; // stores in a fault episode
    std::vector<Report> pending;
    bool flushScheduled = false;
    bool held = false;
};

State& state()
{
    // Lives to the very end: reports may come from threads that end after the program's objects.
    static auto* s = new State;
    return *s;
}

// The gathered reports go out, unless held: letGo() then sends them.
void flushUnlessHeld()
{
    // The lock ends with the inner block because flush() takes the same mutex. The flag is cleared
    // even while held, so that letGo() can schedule a new flush.
    State& s = state();
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        s.flushScheduled = false;
        if (s.held)
            return;
    }
    CStoreNotice::flush();
}

// Called with the state locked: the gathered reports go out once the moment has passed.
void scheduleFlush(State& s)
{
    // The first report fixes the moment of sending: one that comes 100 ms later joins the same
    // message and does not push the 250 ms back.
    if (s.flushScheduled)
        return;
    s.flushScheduled = true;
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return; // nothing to run it: flush() sends it when called
    // The reporting thread may run no event loop, which a timer needs, so the timer is started by
    // a queued call on the application object's thread.
    QMetaObject::invokeMethod(
        app,
        [] { QTimer::singleShot(CStoreNotice::kGatherMs, QCoreApplication::instance(), &flushUnlessHeld); },
        Qt::QueuedConnection);
}

} // namespace

void CStoreNotice::setSink(std::function<void(const QString&)> sink)
{
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.sink = std::move(sink);
}

void CStoreNotice::reset()
{
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    // flushScheduled is left alone, since a timer may still be under way. It then finds an empty
    // list, or sends what was reported since.
    s.failing.clear();
    s.pending.clear();
    s.held = false;
}

void CStoreNotice::hold()
{
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.held = true;
}

void CStoreNotice::letGo()
{
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.held)
        return;
    s.held = false;
    // If the timer fired during the hold, nothing else would send these reports. If it is still
    // running, scheduleFlush() adds no second one.
    if (!s.pending.empty())
        scheduleFlush(s);
}

void CStoreNotice::writeFailed(const QString& store, const QString& what, Fault why)
{
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    // insert() tells whether the store was new to the set. Three failures of "devices" in a row
    // give one report; after writeKept("devices") the next failure gives another.
    if (!s.failing.insert(store).second)
        return;
    s.pending.push_back({store, what, why, false, QString()});
    scheduleFlush(s);
}

void CStoreNotice::writeKept(const QString& store)
{
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    // Ends the episode only: a failure already pending is still told.
    s.failing.erase(store);
}

void CStoreNotice::fileWritten(const QString& store, const QString& path, bool kept, int error)
{
    if (kept)
        writeKept(store);
    else
        writeFailed(store, changesTo(store), pelko::storeguard::fileWriteFault(error, path));
}

void CStoreNotice::refused(const QString& store, const QString& what, Fault why)
{
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    // Together with the erase below this covers both orders: a store report that came before is
    // removed, and one that comes later finds the store already failing and is dropped. Earlier
    // refusals stay, so two refused requests are both told.
    s.failing.insert(store);
    // The refusal names what was lost more closely than the store's own report of the same write.
    s.pending.erase(std::remove_if(s.pending.begin(), s.pending.end(),
                                   [&](const Report& r) { return r.store == store && !r.refused; }),
                    s.pending.end());
    s.pending.push_back({store, what, why, true, QString()});
    scheduleFlush(s);
}

void CStoreNotice::refusedWithText(const QString& store, const QString& text)
{
    // flush() takes an empty text as the sign of a report to be grouped by reason, so an empty one
    // must not get into the list.
    if (text.isEmpty())
        return;
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.failing.insert(store);
    s.pending.erase(std::remove_if(s.pending.begin(), s.pending.end(),
                                   [&](const Report& r) { return r.store == store && !r.refused; }),
                    s.pending.end());
    s.pending.push_back({store, QString(), Fault::None, true, text});
    scheduleFlush(s);
}

void CStoreNotice::tell(const QString& text)
{
    if (text.isEmpty())
        return;
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    // With no store name the text touches no episode, and repeated texts are merged only in
    // flush().
    s.pending.push_back({QString(), QString(), Fault::None, false, text});
    scheduleFlush(s);
}

void CStoreNotice::settingsNotSaved(const QString& path)
{
    // No error number is at hand here, so the reason comes from probing the folder.
    refused(QStringLiteral("settings"), changesTo(QStringLiteral("settings")),
            pelko::storeguard::probeFolder(path));
}

void CStoreNotice::devicesNotAdded(const QStringList& names, Fault why)
{
    if (names.isEmpty())
        return;
    // All names go into one phrase with one reason: "A" and "B" give "the devices A, B (not
    // added)".
    const QString list = names.join(QStringLiteral(", "));
    refused(QStringLiteral("devices"),
            names.size() == 1 ? tr("the device %1 (not added)").arg(list)
                              : tr("the devices %1 (not added)").arg(list),
            why);
}

bool CStoreNotice::collectNotAdded(int result, const QString& name, QStringList* names, Fault* why)
{
    // On false, names and why are untouched. Over several calls names grows, while why holds the
    // fault of the latest refusal.
    const Fault fault = faultOfResult(result);
    if (fault == Fault::None)
        return false;
    *names << name;
    *why = fault;
    return true;
}

CStoreNotice::Fault CStoreNotice::faultOfResult(int result)
{
    switch (result) {
    case PELKO_CLIENT_ERROR_STORE_FULL:
        return Fault::Full;
    case PELKO_CLIENT_ERROR_STORE_READONLY:
        return Fault::ReadOnly;
    case PELKO_CLIENT_ERROR_STORE_DENIED:
        return Fault::Denied;
    default:
        return Fault::None;
    }
}

QString CStoreNotice::changesTo(const QString& store)
{
    if (store == QLatin1String("devices"))
        return tr("changes to the device list");
    if (store == QLatin1String("users"))
        return tr("changes to the client users");
    if (store == QLatin1String("view"))
        return tr("changes to the saved views");
    if (store == QLatin1String("tour"))
        return tr("changes to the tours");
    if (store == QLatin1String("alarmSetting"))
        return tr("changes to the alarm settings");
    if (store == QLatin1String("recordplan"))
        return tr("changes to the record plans");
    if (store == QLatin1String("storage"))
        return tr("changes to the list of recordings");
    if (store == QLatin1String("aiface"))
        return tr("changes to the face records");
    // The library's settings file is the user's settings file the program writes too.
    if (store == QLatin1String("settings") || store == QLatin1String("config"))
        return tr("changes to the user's settings");
    if (store == QLatin1String("map"))
        return tr("changes to the e-map");
    if (store == QLatin1String("alarmlink"))
        return tr("changes to the alarm linkage");
    if (store == QLatin1String("backup") || store == QLatin1String("backupPeriod"))
        return tr("changes to the backup settings");
    if (store == QLatin1String("tvwall"))
        return tr("changes to the TV wall's pre-programs");
    if (store == QLatin1String("preview"))
        return tr("the windows to reopen");
    // A store not listed is shown by its raw name, so "foo" gives "changes to foo".
    return tr("changes to %1").arg(store);
}

QString CStoreNotice::reasonText(Fault why)
{
    switch (why) {
    case Fault::Full:
        return tr("the disk is full");
    case Fault::ReadOnly:
        return tr("the data folder is read-only");
    case Fault::Denied:
        return tr("there is no permission to write the data folder");
    default:
        return tr("the data folder cannot be written");
    }
}

bool CStoreNotice::flush()
{
    State& s = state();
    std::vector<Report> reports;
    std::function<void(const QString&)> sink;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        s.flushScheduled = false;
        // The swap empties the list under the lock, so each report is taken by one flush only.
        // With no sink set, the reports taken here are dropped.
        reports.swap(s.pending);
        sink = s.sink;
    }
    if (reports.empty() || !sink)
        return false;
    // The texts of their own first, then one sentence per reason, in the order the reasons came.
    QStringList sentences;
    // Holds each reason once, in order of first appearance. Full, Denied, Full gives two
    // sentences, the first naming both losses that share Full.
    std::vector<Fault> reasons;
    for (const Report& r : reports) {
        if (!r.text.isEmpty()) {
            if (!sentences.contains(r.text))
                sentences << r.text;
        } else if (std::find(reasons.begin(), reasons.end(), r.why) == reasons.end()) {
            reasons.push_back(r.why);
        }
    }
    for (Fault why : reasons) {
        QStringList whats;
        for (const Report& r : reports) {
            // Different stores can share a phrase: "settings" and "config" failing for the same
            // reason are named once.
            if (r.text.isEmpty() && r.why == why && !whats.contains(r.what))
                whats << r.what;
        }
        sentences << tr("Not saved because %1: %2.").arg(reasonText(why), whats.join(QStringLiteral(", ")));
    }
    // Called with the mutex released, so a sink that itself reports a failure does not deadlock.
    sink(sentences.join(QLatin1Char(' ')));
    return true;
}
