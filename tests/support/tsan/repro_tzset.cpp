// Two threads set the local zone from the environment, the way Qt does before each local-time
// conversion. No code of this project and no Qt: what the thread checker reports here lies wholly
// inside the C library, whose tzset() guards its zone name with a lock of its own.
#include <cstdlib>
#include <ctime>
#include <thread>

int main()
{
    unsetenv("TZ");
    auto readZone = [] {
        for (int i = 0; i < 200; ++i)
            tzset();
    };
    std::thread first(readZone);
    std::thread second(readZone);
    first.join();
    second.join();
    return 0;
}
