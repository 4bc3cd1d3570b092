#pragma once
// CStoreNotice: the one way the program tells the user of a write that the data folder did not
// keep. The library's stores (through the facade's events), the program's own log store and
// settings files, and the pages whose adds a store refused all report here; none of them shows a
// text of its own for it.
//
// A store's fault is told once per episode, from its first failed write until it keeps one again,
// so a disk that stays full does not flood the user. What the user asked for and was refused (a
// device that was not added) is told every time, and opens the episode of its store. Reports that
// come within a moment of each other go out as one toast, grouped by why:
//   Not saved because the disk is full: the devices LobbyNVR, GateCamera (not added), the operation
//   log entry "Login".
// Texts of their own (a damaged store set aside) come first in that toast, each as it was given.
// Any thread may report; the toast goes out on the GUI thread through the sink the facade sets
// (its postMessage hook).
#include "platform/fileguard/StoreFault.h"

#include <QCoreApplication>
#include <QString>
#include <QStringList>
#include <functional>

class CStoreNotice
{
    Q_DECLARE_TR_FUNCTIONS(CStoreNotice)

public:
    using Fault = pelko::storeguard::Fault;
    // How long reports are gathered into one message.
    static constexpr int kGatherMs = 250;

    // Where the messages go; empty drops them.
    static void setSink(std::function<void(const QString&)> sink);
    // Forgets the episodes and what waits to be told (a new session of the library).
    static void reset();

    // A write of the store did not keep what (a phrase: "changes to the device list"): told once
    // until the store keeps a write again.
    static void writeFailed(const QString& store, const QString& what, Fault why);
    // The store kept a write: its next failure is told again.
    static void writeKept(const QString& store);
    // A write of one of the program's own files at path (store "map": the e-map document, "tvwall":
    // the TV wall's pre-programs, "preview": the windows to reopen), kept or not, error the system's
    // error (errno) of a failure: told as writeFailed or writeKept, why as the error and the folder
    // say.
    static void fileWritten(const QString& store, const QString& path, bool kept, int error);
    // What the user asked for was refused because the store could not keep it: always told.
    static void refused(const QString& store, const QString& what, Fault why);
    // What the user asked for was refused because the store could not keep it, told in a text of
    // its own (which names why): always told, and it stands for the store's report of the same
    // moment, which would name the loss less closely (one toast replaces another on screen).
    static void refusedWithText(const QString& store, const QString& text);
    // The user's settings file at path did not keep what the user asked for: always told, with
    // why as its folder says.
    static void settingsNotSaved(const QString& path);
    // A text of its own about the data folder (a damaged store set aside): it goes out with the
    // reports of the same moment, so that several stores found damaged at one login are all named,
    // none hiding another.
    static void tell(const QString& text);
    // The devices (by name, in order) that the device store refused to add.
    static void devicesNotAdded(const QStringList& names, Fault why);
    // When result is a store's refusal (PELKO_CLIENT_ERROR_STORE_*), the device name joins the
    // ones not added and true is answered; else false and nothing happens.
    static bool collectNotAdded(int result, const QString& name, QStringList* names, Fault* why);

    // The fault a library result names; None for any other result.
    static Fault faultOfResult(int result);
    // What a library store's failed write loses, by the store's name ("devices").
    static QString changesTo(const QString& store);
    // Why, as it follows "because".
    static QString reasonText(Fault why);

    // While held, what is reported waits, and goes out as one toast once let go: a login holds it
    // until the user's data has been read, so that every store found damaged on the way is named
    // in one toast (one toast replaces another on screen).
    static void hold();
    static void letGo();

    // Sends what was gathered now (held or not), on the calling thread; whether there was
    // something to send.
    static bool flush();
};
