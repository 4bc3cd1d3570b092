#pragma once
// Requests to end from outside: TERM (a logout, a shutdown, kill), HUP (the terminal or the
// session gone) and INT (Ctrl+C). They are an ordinary end, not a crash: the signal handler only
// hands the request to the thread that armed it (a pipe watched by a QSocketNotifier), which ends
// the program as its own close does, and no dump is written.
// - A request the program has not ended by within the bound (a close that hangs) ends the process
//   at once by that signal; so does the same request sent again (Ctrl+C twice, kill twice). A
//   different one following is taken as part of the same end: a session's end sends TERM and HUP
//   together.
// - In a process that never armed them the three signals keep their default (they end it).
#include <QObject>

class CEndRequests : public QObject
{
    Q_OBJECT

public:
    // Arms the three signals for the calling thread, which must be the one that runs the event
    // loop; the first call makes the one instance, later ones return it. A request ends the
    // process at once when the program has not ended by boundMs after it.
    static CEndRequests* arm(int boundMs);
    static CEndRequests* instance(); // null until armed

    // The signal of the first request, 0 while none came.
    static int requestedSignal();

signals:
    // Once, on the armed thread, for the first request.
    void requested(int signal);

private:
    CEndRequests() = default;
    void onReadable();
};
