#pragma once
// Tour projects: a name, a stay time and up to 64 window assignments that the tour runner shows
// one project after another. They live in "tour.db" in the logged-in user's data directory.
#include "core/stores/ProjectStore.h"

class CTourInfoManager : public CProjectStore<Pelko_ProjectInfo>
{
public:
    static const char* const kCreateProjects;
    static const char* const kCreateProjectVideo;

    // The store, created on first call (it opens the file of the current data directory).
    static CTourInfoManager* instance();
    static void destroyInstance();

    bool loadTourProjects() { return load(); }
    // 1 stored (the record's TourIndex holds the new key), 0 failed.
    int addTourProject(Pelko_ProjectInfo* project) { return add(project) > 0 ? 1 : 0; }
    int updateTourProject(int key, const Pelko_ProjectInfo& project) { return update(key, project) ? 1 : 0; }
    int removeTourProject(int key) { return remove(key) ? 1 : 0; }
    bool getTourProject(int key, Pelko_ProjectInfo* out) const { return copy(key, out); }
    bool getFirstTourProject(Pelko_ProjectInfo* out) { return first(out); }
    bool getNextTourProject(Pelko_ProjectInfo* out) { return next(out); }

private:
    CTourInfoManager();

    int32_t& keyOf(Pelko_ProjectInfo& record) const override { return record.TourIndex; }
    QVariantList projectValues(const Pelko_ProjectInfo& record) const override;
    int fillFromRow(const QSqlQuery& row, Pelko_ProjectInfo* record) const override;
};
