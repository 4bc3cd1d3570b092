#pragma once
// While a DiskFullAt lives, a write that would take a file of this process past the given size
// fails as it does on a full disk: the write comes back short and nothing more is written (the
// process's file size limit; the signal the kernel raises for it is ignored meanwhile). The limit
// and the signal's handling before it are put back at its end.
#include <csignal>
#include <sys/resource.h>

class DiskFullAt
{
public:
    explicit DiskFullAt(rlim_t bytes)
    {
        m_signal = std::signal(SIGXFSZ, SIG_IGN);
        m_saved = getrlimit(RLIMIT_FSIZE, &m_before) == 0;
        rlimit limit = m_before;
        limit.rlim_cur = bytes;
        m_set = m_saved && setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~DiskFullAt()
    {
        if (m_saved)
            setrlimit(RLIMIT_FSIZE, &m_before);
        std::signal(SIGXFSZ, m_signal);
    }
    DiskFullAt(const DiskFullAt&) = delete;
    DiskFullAt& operator=(const DiskFullAt&) = delete;
    // Whether the limit is in force.
    bool isSet() const { return m_set; }

private:
    rlimit m_before{};
    void (*m_signal)(int) = SIG_DFL;
    bool m_saved = false;
    bool m_set = false;
};
