#pragma once
// Buffers whose owner goes while the library may still write into them (a read not answered
// yet): kept until the library has ended, then freed. While no library runs a buffer is freed
// at once, as nothing can write into it any more.
#include <memory>

class CKeptBuffers
{
public:
    static void keep(std::unique_ptr<char[]> buffer);
    static int count();
    // The facade's life: from libraryStarted() buffers are kept; libraryEnded(), called once the
    // library's threads have ended, frees them.
    static void libraryStarted();
    static void libraryEnded();
};
