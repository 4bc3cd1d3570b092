#pragma once
// Crash handling: fatal signals (SEGV, BUS, FPE, ILL, ABRT) on any thread write
// CrashDumpFile.dmp beside the program (signal, faulting address, backtrace, memory maps), start
// the crash reporter Pindrel with its seven arguments and end the process with status 255.
// Everything the handler needs is prepared when it is installed, so the handler itself only
// makes async-signal-safe calls.
#include <QString>
#include <QStringList>

// The reporter's first six arguments; the seventh, the exception text, is made at the crash.
struct CrashReportSetup
{
    QString dumpPath;      // where the dump goes
    QString reporterPath;  // the reporter program
    QStringList arguments; // its first six arguments
};

// The program's own setup: dump beside it, Pindrel beside it, arguments from its name and version.
CrashReportSetup defaultCrashReportSetup(const QString& executablePath, const QString& applicationName);

// Arms the handlers for the process (idempotent; a later call replaces the setup).
void installCrashHandler(const CrashReportSetup& setup);

// Formats the exception text the reporter gets as its seventh argument into out (zero-filled by
// the caller, at least 128 bytes); async-signal-safe.
void formatCrashText(char* out, int size, unsigned code, unsigned long address, unsigned long param);
