// Tour projects and saved views: the exports over the tour store and the view store. Reads copy
// whole records out of the stores' caches.
#include "PelkoClient.h"
#include "core/api/ChannelSession.h"
#include "core/api/LibraryState.h"
#include "core/api/PreviewHandle.h"
#include "core/api/RecordCheck.h"
#include "core/api/SessionRegistry.h"
#include "core/base/CodePage.h"
#include "core/stores/TourInfoManager.h"
#include "core/stores/ViewProjectInfoManager.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int kViewWindowLimit = 500; // first window + count must stay below this

CTourInfoManager* tours()
{
    return CTourInfoManager::instance();
}

// A running tour waits for its next due time or, with an empty store, for a change: it looks again.
int toursChanged(int result)
{
    if (CPreviewHandle* handle = CPreviewHandle::existing())
        handle->tourProjectsChanged();
    return result;
}

CViewProjectInfoManager* views()
{
    return CViewProjectInfoManager::instance();
}

// A change the store's file did not keep (a statement or its commit) answers why:
// PELKO_CLIENT_ERROR_STORE_FULL, _READONLY or _DENIED; any other answer stays as it is.
int kept(int result, CStoreBase& store)
{
    if (result > 0)
        return result;
    const int why = store.lastWriteResult();
    return why != PELKO_CLIENT_ERROR_UNKNOWN ? why : result;
}

// A tour's name must end inside its field (a name without its end would be stored cut) and hold
// whole characters; its stay time lies in the range the tour page offers.
bool tourFits(const char* operation, const Pelko_ProjectInfo& project)
{
    return pelko::RecordCheck(operation)
        .fitsField(project.Name, "the name")
        .wholeCharacters(pelko::fieldBytes(project.Name), "the name")
        .within(project.StayTime, PELKO_TOUR_STAY_MIN, PELKO_TOUR_STAY_MAX, "the stay time")
        .passed();
}

} // namespace

// ---- Tour projects --------------------------------------------------------------------------------

PELKO_CLIENT_API int Pelko_Client_GetTourProjectsCount(void)
{
    return tours()->count();
}

PELKO_CLIENT_API int Pelko_Client_GetFirstTourProject(Pelko_ProjectInfo* out)
{
    if (!out)
        return PELKO_CLIENT_ERROR_INVALID_PARAM;
    return tours()->getFirstTourProject(out) ? 1 : -2;
}

PELKO_CLIENT_API int Pelko_Client_GetNextTourProject(Pelko_ProjectInfo* out)
{
    if (!out)
        return PELKO_CLIENT_ERROR_INVALID_PARAM;
    return tours()->getNextTourProject(out) ? 1 : -2;
}

PELKO_CLIENT_API int Pelko_Client_GetTourProject(int tourIndex, Pelko_ProjectInfo* out)
{
    if (!out)
        return PELKO_CLIENT_ERROR_INVALID_PARAM;
    return tours()->getTourProject(tourIndex, out) ? 1 : 0;
}

PELKO_CLIENT_API int Pelko_Client_AppendTourProject(Pelko_ProjectInfo* project)
{
    if (!project)
        return 0;
    if (!tourFits("Add tour", *project))
        return PELKO_CLIENT_ERROR_INVALID_PARAM;
    return toursChanged(kept(tours()->addTourProject(project), tours()->store()));
}

PELKO_CLIENT_API int Pelko_Client_EditTourProject(int tourIndex, const Pelko_ProjectInfo* project)
{
    if (!project)
        return 0;
    if (!tourFits("Edit tour", *project))
        return PELKO_CLIENT_ERROR_INVALID_PARAM;
    return toursChanged(kept(tours()->updateTourProject(tourIndex, *project), tours()->store()));
}

PELKO_CLIENT_API int Pelko_Client_RemoveTourProject(int tourIndex)
{
    return toursChanged(kept(tours()->removeTourProject(tourIndex), tours()->store()));
}

// ---- Saved views ----------------------------------------------------------------------------------

PELKO_CLIENT_API int Pelko_Client_CreateViewProject(const char* name, int firstWindow, int count)
{
    PELKO_REQUIRE_STARTED();
    if (!name || firstWindow < 0 || count < 0 || firstWindow + count >= kViewWindowLimit)
        return PELKO_CLIENT_ERROR_INVALID_PARAM;
    Pelko_ViewProjectInfo view;
    std::memset(&view, 0, sizeof view);
    // A name cut to its field would be another view than the one asked for.
    if (!pelko::RecordCheck("Create view").fits(view.Name, QByteArray(name), "the name").passed())
        return PELKO_CLIENT_ERROR_INVALID_PARAM;
    if (views()->getViewProjectByName(name))
        return PELKO_CLIENT_ERROR_VIEW_NAMEHASEXIST;

    pelko::copyToField(view.Name, name);
    view.WindowMode = count;
    if (count == 0)
        return PELKO_CLIENT_ERROR_NOT_PLAYING;

    // The record holds 64 windows; windows of a larger range beyond the 64th are not saved.
    const int saved = std::min(count, int(sizeof view.WndInfo / sizeof view.WndInfo[0]));
    bool anyPlaying = false;
    CSessionRegistry* registry = CSessionRegistry::instance();
    for (int i = 0; i < saved; ++i) {
        ChannelSession* session = registry->channelSession(firstWindow + i);
        if (!session || session->playState() != ChannelSession::Playing)
            continue;
        Pelko_ProjectWndInfo& entry = view.WndInfo[i];
        entry.isValid = 1;
        entry.DeviceID = session->deviceId();
        entry.Channel = session->channel();
        entry.Stream = session->stream();
        anyPlaying = true;
    }
    if (!anyPlaying)
        return PELKO_CLIENT_ERROR_NOT_PLAYING;
    return kept(views()->addViewProject(&view), views()->store());
}

PELKO_CLIENT_API int Pelko_Client_GetFirstViewProject(Pelko_ViewProjectInfo* out)
{
    if (!out)
        return PELKO_CLIENT_ERROR_INVALID_PARAM;
    return views()->getFirstViewProject(out) ? 1 : -2;
}

PELKO_CLIENT_API int Pelko_Client_GetNextViewProject(Pelko_ViewProjectInfo* out)
{
    if (!out)
        return PELKO_CLIENT_ERROR_INVALID_PARAM;
    return views()->getNextViewProject(out) ? 1 : -2;
}

PELKO_CLIENT_API int Pelko_Client_GetViewProject(int projectId, Pelko_ViewProjectInfo* out)
{
    if (!out)
        return PELKO_CLIENT_ERROR_INVALID_PARAM;
    return views()->getViewProject(projectId, out) ? 1 : 0;
}

PELKO_CLIENT_API int Pelko_Client_RemoveViewProject(int projectId)
{
    return kept(views()->removeViewProject(projectId), views()->store());
}
