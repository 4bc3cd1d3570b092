#pragma once
// A signal stack of the calling thread's own, kept until the thread ends. The program's crash
// handler runs on the signal stack (SA_ONSTACK); a thread without one that overflows its stack
// has no room left for the handler and ends the process without a dump. The library's threads
// arm one as they start.
namespace pelko {

// Gives the calling thread a signal stack unless it has one; the stack is given up (disabled,
// then freed) when the thread ends.
void armThreadSignalStack();

} // namespace pelko
