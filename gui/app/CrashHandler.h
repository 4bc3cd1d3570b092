#pragma once
// Crash handling. Every signal that would end the program unasked leaves CrashDumpFile.dmp (signal,
// how it came, faulting address, thread, what the program was told last, backtrace, memory maps):
// - a fault (SEGV, BUS, FPE, ILL, ABRT, TRAP, SYS, XCPU, XFSZ, QUIT) on any thread, std::terminate
//   (an exception nobody caught, a joinable thread destroyed) and qFatal, which abort: the dump,
//   the crash reporter Pindrel with its seven arguments (started with no signal blocked and
//   SIGPIPE at its default), the end with status 255;
// - the other signals whose default ends the process (ALRM, USR1, USR2, ...), left to the handler
//   only where nobody else handles it: the dump naming the sender, then the end the signal asks
//   for (the process ends by that signal).
// TERM, HUP and INT, the requests to end of a logout, a shutdown or Ctrl+C, are no crash: they
// are the program's ordinary end (EndRequests.h) and leave no dump.
// An earlier dump is never written over: it moves to CrashDumpFile-1.dmp (the first free number)
// and the latest is always CrashDumpFile.dmp.
// A write to a pipe or socket whose reader has gone fails with EPIPE instead of ending the program.
// The dump goes beside the program, or, where that folder cannot be written, into the user's
// data folder for the program (fallbackDumpPath). Everything the handler needs is prepared when
// it is installed, so the handler itself only makes async-signal-safe calls.
#include <QString>
#include <QStringList>

// The reporter's first six arguments; the seventh, the exception text, is made at the crash.
struct CrashReportSetup
{
    QString dumpPath;         // where the dump goes
    QString fallbackDumpPath; // where it goes when dumpPath's folder cannot be written
    QString reporterPath;     // the reporter program
    QStringList arguments;    // its first six arguments
};

// The program's own setup: dump beside it (or in its user data folder), Pindrel beside it,
// arguments from its name and version.
CrashReportSetup defaultCrashReportSetup(const QString& executablePath, const QString& applicationName);

// Arms the handlers for the process (idempotent; a later call replaces the setup).
void installCrashHandler(const CrashReportSetup& setup);

// The dump the handler would write now: the path beside the program when its folder can be
// written, else the fallback.
QString crashDumpPath();

// Formats the exception text the reporter gets as its seventh argument into out (zero-filled by
// the caller, at least 128 bytes); async-signal-safe.
void formatCrashText(char* out, int size, unsigned code, unsigned long address, unsigned long param);
