#pragma once
// One part of the library's runtime that is made on first use and may end before the runtime
// does. Its pointer is read without a lock, so a thread that is being stopped inside the part's
// destructor can still reach it where the part allows that. The part's own class makes and deletes
// it (its constructor and destructor stay private there). T may be incomplete where the slot is
// declared: only the class's own code, which passes the make and end functions, needs it whole.
#include <atomic>
#include <mutex>

template <typename T> class RuntimePart
{
public:
    enum class Clear
    {
        AfterEnd,  // reachable while it ends (its threads stop inside the destructor)
        BeforeEnd, // unreachable first, then ended outside the lock (its threads look it up)
        Locked     // unreachable first, ended under the lock: a caller meanwhile waits for the
                   // end and then gets a new one, never two at once (a store's database
                   // connection name is taken until its end)
    };

    template <typename Make> T* get(Make make)
    {
        if (T* object = existing())
            return object;
        std::lock_guard<std::mutex> lock(m_mutex);
        if (T* object = existing())
            return object;
        T* object = make();
        m_object.store(object, std::memory_order_release);
        return object;
    }
    T* existing() const { return m_object.load(std::memory_order_acquire); }
    template <typename End> void drop(End end, Clear clear = Clear::AfterEnd)
    {
        T* object = nullptr;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            object = existing();
            if (!object)
                return;
            if (clear == Clear::AfterEnd) {
                end(object);
                m_object.store(nullptr, std::memory_order_release);
                return;
            }
            m_object.store(nullptr, std::memory_order_release);
            if (clear == Clear::Locked) {
                end(object);
                return;
            }
        }
        end(object);
    }

private:
    std::mutex m_mutex;
    std::atomic<T*> m_object{nullptr};
};
