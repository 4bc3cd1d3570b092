#pragma once
// The model manager fed by the facade over the real library on a simulated device world: each
// case logs in, makes the group "Site" and adds the devices it needs.
#include "event_recorder.h"
#include "model_dump.h"

#include "gui/app/ClientSettings.h"
#include "gui/app/GlobalData.h"
#include "gui/app/ModelManager.h"

#include <QRegularExpression>
#include <QStandardItemModel>
#include <gtest/gtest.h>
#include <memory>

namespace guitest {

inline const char* const kModelsAdminPassword = "tarvo-admin-7";

class ModelsOnWorld : public ::testing::Test
{
protected:
    void start(const QByteArray& world)
    {
        useWorld(world);
        writeFile(QStringLiteral("config.ini"),
                  QByteArray("[Secrets]\ndefaultAdminPassword=") + kModelsAdminPassword + "\n");
        manager = CModelManager::instance();
        logic = CGlobalLogic::instance();
        rec = std::make_unique<EventRecorder>(logic);
        ASSERT_EQ(
            logic->userLogin(QStringLiteral("admin"), QString::fromLatin1(kModelsAdminPassword), 0, nullptr),
            1);
        group = logic->addGroup(QStringLiteral("Site"));
        ASSERT_GT(group, 0);
    }
    void TearDown() override
    {
        // Shut-down order of the program: the facade (and with it the library) first.
        CGlobalLogic::releaseInstance();
        CModelManager::releaseInstance();
        CGlobalData::releaseInstance();
        rec.reset();
    }

    QStandardItemModel* model(int type) const { return manager->getModel(type); }
    QStringList dump(int type, const QList<int>& roles = {}) const { return dumpModel(model(type), roles); }

    long addByAddress(const QString& address, const QString& name, const QString& password = QString())
    {
        return logic->addDevice(group, 0, address, 34567, QString(), QStringLiteral("admin"), password, name,
                                0);
    }

    // Waits until the library has reported the device's login, whatever its outcome.
    bool waitLogin(long id)
    {
        return waitFor(
            [&] {
                return rec->lines()
                           .filter(QRegularExpression(QStringLiteral("^updateDeviceStatus %1 ").arg(id)))
                           .size() > 0;
            },
            10000);
    }
    bool waitConnected(long id)
    {
        return waitFor([&] { return rec->lines().contains(QStringLiteral("deviceConnected %1").arg(id)); },
                       10000);
    }

    CModelManager* manager = nullptr;
    CGlobalLogic* logic = nullptr;
    std::unique_ptr<EventRecorder> rec;
    int group = 0;
};

} // namespace guitest
