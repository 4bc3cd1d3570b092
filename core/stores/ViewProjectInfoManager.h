#pragma once
// Saved views: a name and the device channels of a block of live windows, saved from what plays
// and reopened by the program. They live in "view.db" in the logged-in user's data directory.
#include "core/stores/ProjectStore.h"

class CViewProjectInfoManager : public CProjectStore<Pelko_ViewProjectInfo>
{
public:
    static const char* const kCreateProjects;
    static const char* const kCreateProjectVideo;

    // The store, created on first call (it opens the file of the current data directory).
    static CViewProjectInfoManager* instance();
    static void destroyInstance();

    bool loadViewProjects() { return load(); }
    // The new ProjectID (also written into the record), or 0.
    int addViewProject(Pelko_ViewProjectInfo* project) { return add(project); }
    int updateViewProject(int key, const Pelko_ViewProjectInfo& project)
    {
        return update(key, project) ? 1 : 0;
    }
    // A removed view is reported as event (3,22) with its record before it is freed.
    int removeViewProject(int key) { return remove(key) ? 1 : 0; }
    bool getViewProject(int key, Pelko_ViewProjectInfo* out) const { return copy(key, out); }
    bool getFirstViewProject(Pelko_ViewProjectInfo* out) { return first(out); }
    bool getNextViewProject(Pelko_ViewProjectInfo* out) { return next(out); }
    // The first view whose name equals the text byte for byte; false for a null name.
    bool getViewProjectByName(const char* name, Pelko_ViewProjectInfo* out = nullptr) const;

private:
    CViewProjectInfoManager();

    int32_t& keyOf(Pelko_ViewProjectInfo& record) const override { return record.ProjectID; }
    QVariantList projectValues(const Pelko_ViewProjectInfo& record) const override;
    int fillFromRow(const QSqlQuery& row, Pelko_ViewProjectInfo* record) const override;
    void onRemoved(Pelko_ViewProjectInfo& record) override;
};
