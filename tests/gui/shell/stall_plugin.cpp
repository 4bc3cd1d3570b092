// A library whose loading never ends: its constructor tells the crash probe it has begun (a byte
// on the descriptor PELKO_STALL_FD names) and waits for ever, holding the loader's lock as every
// constructor does while it runs.
#include <cstdlib>
#include <unistd.h>

__attribute__((constructor)) static void stallTheLoader()
{
    if (const char* fd = std::getenv("PELKO_STALL_FD"))
        (void)!::write(std::atoi(fd), "s", 1);
    for (;;)
        ::pause();
}
