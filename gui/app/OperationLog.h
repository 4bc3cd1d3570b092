#pragma once
// The operation-log records the facade writes for what the operator did: one writer per kind,
// each building one record and handing it to the sink (the local log store's queue). The texts
// are translated in the facade's context ("CGlobalLogic"), where they have always been.
#include "PelkoClient.h"

#include <QCoreApplication>
#include <QString>
#include <functional>

class COperationLog
{
    Q_DECLARE_TR_FUNCTIONS(CGlobalLogic)

public:
    using Sink = std::function<void(const Pelko_LogInfo&)>;
    explicit COperationLog(Sink sink);

    void login();
    // status 0 main stream, 1 sub stream, 2 stopped
    void preview(long device, int channel, int status);
    // kind is the record's sub-type (5 started, 6 stopped)
    void record(long device, int channel, int kind);
    // kind 0 started, 1 stopped; textIndex 0 local, 1 device playback; nothing for no device
    void playback(long device, int channel, int kind, int textIndex);
    // state 1 on, 0 off
    void sound(long device, int channel, int state);
    // status 1 started, 0 stopped; other states write nothing
    void talk(long device, int status);
    void ptz(long device, int channel);
    void color(long device, int channel);
    void removeView(const Pelko_ViewProjectInfo& view);
    void saveView(const QString& name);
    void callView(const Pelko_ViewProjectInfo& view);
    void download(const Pelko_RecordInfo& file);
    // The library's automatic IP change moved the device: "Modify IP" with its name and both
    // addresses.
    void addressMoved(long device, const QString& name, const QString& from, const QString& to);

private:
    void write(int subType, long device, int channel, int count, const QByteArray& info, size_t max) const;

    Sink m_sink;
};
