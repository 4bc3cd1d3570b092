#pragma once
// Sets the process's time zone for one test and puts the previous one back at its end, so that
// tests after it in the same process see the zone they started with.
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

class LocalZone
{
public:
    explicit LocalZone(const char* zone)
    {
        if (const char* previous = std::getenv("TZ"))
            m_previous = previous;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~LocalZone()
    {
        if (m_previous)
            setenv("TZ", m_previous->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    LocalZone(const LocalZone&) = delete;
    LocalZone& operator=(const LocalZone&) = delete;

private:
    std::optional<std::string> m_previous;
};
