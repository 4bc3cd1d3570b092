#pragma once
// A first-in first-out queue over storage it keeps: once it has held as many items as it ever
// holds at once, adding and taking items allocates nothing (a std::deque gives its blocks back and
// takes new ones as its items move through them, a few times a second for a live stream).
#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

namespace pelko::player {

template <typename T> class Ring
{
public:
    bool empty() const { return m_count == 0; }
    size_t size() const { return m_count; }
    T& front() { return m_items[m_head]; }

    void push_back(T&& item)
    {
        if (m_count == m_items.size())
            grow();
        m_items[(m_head + m_count) % m_items.size()] = std::move(item);
        ++m_count;
    }

    // The item taken leaves nothing behind in the storage kept.
    void pop_front()
    {
        m_items[m_head] = T();
        m_head = (m_head + 1) % m_items.size();
        --m_count;
    }

    void clear()
    {
        while (!empty())
            pop_front();
        m_head = 0;
    }

    template <typename Visit> void forEach(Visit&& visit)
    {
        for (size_t i = 0; i < m_count; ++i)
            visit(m_items[(m_head + i) % m_items.size()]);
    }

private:
    void grow()
    {
        std::vector<T> bigger(std::max<size_t>(8, 2 * m_items.size()));
        for (size_t i = 0; i < m_count; ++i)
            bigger[i] = std::move(m_items[(m_head + i) % m_items.size()]);
        m_items.swap(bigger);
        m_head = 0;
    }

    std::vector<T> m_items;
    size_t m_head = 0;
    size_t m_count = 0;
};

} // namespace pelko::player
