/*
 * Gives a thread an alternate signal stack and ties its memory to the thread through a
 * thread_local owner.
 */
#include "core/base/ThreadSignalStack.h"

#include <csignal>
#include <cstddef>
#include <memory>

namespace pelko {

namespace {

constexpr size_t kSignalStackSize = 64 * 1024;

struct ThreadSignalStack
{
    std::unique_ptr<char[]> memory;

    ~ThreadSignalStack()
    {
        if (!memory)
            return;
        // Disabled before the memory goes, so that no signal lands on freed memory.
        stack_t off{};
        off.ss_flags = SS_DISABLE;
        ::sigaltstack(&off, nullptr);
    }
};

thread_local ThreadSignalStack t_stack;

} // namespace

void armThreadSignalStack()
{
    stack_t current{};
    // A stack already installed stays, so a second call changes nothing.
    if (::sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE))
        return;
    auto memory = std::make_unique<char[]>(kSignalStackSize);
    stack_t stack{};
    stack.ss_sp = memory.get();
    stack.ss_size = kSignalStackSize;
    // Ownership moves only once the stack is accepted. The move keeps the address valid; on
    // failure the memory is freed here.
    if (::sigaltstack(&stack, nullptr) == 0)
        t_stack.memory = std::move(memory);
}

} // namespace pelko
