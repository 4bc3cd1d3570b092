#pragma once
// Function page 38: up to 36 record-plan channels bound to device channels (Device Set), their
// recording volumes and settings (Disk Set) and each bound channel's week plan (Time Set). Only the
// page factory's entry reaches it.
#include <QWidget>

class CRecordPlanDeviceSetWidget;
class CRecordPlanDiskSetWidget;
class CRecordPlanTimeSetWidget;
class QTabWidget;

class CRecordPlanWidget : public QWidget
{
    Q_OBJECT

public:
    explicit CRecordPlanWidget(QWidget* parent = nullptr);
    ~CRecordPlanWidget() override;

    static void registerPage();

    QTabWidget* tabs() const { return m_tabs; }
    CRecordPlanDeviceSetWidget* deviceSetWidget() const { return m_deviceSetWidget; }
    CRecordPlanDiskSetWidget* diskSetWidget() const { return m_diskSetWidget; }
    CRecordPlanTimeSetWidget* timeSetWidget() const { return m_timeSetWidget; }

private:
    QTabWidget* m_tabs = nullptr;
    CRecordPlanDeviceSetWidget* m_deviceSetWidget = nullptr;
    CRecordPlanDiskSetWidget* m_diskSetWidget = nullptr;
    CRecordPlanTimeSetWidget* m_timeSetWidget = nullptr;
};
