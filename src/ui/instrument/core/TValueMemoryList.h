#pragma once

#include <algorithm>
#include <vector>

namespace kelvara {

// The value memories of one kind that the running program keeps, found by the object they
// belong to: `ObjectOf`, a member function of TMemory, names it, compared by identity. The
// list does not own its memories until Free, which frees them and the list; a memory that
// ends before leaves the list through Remove, one that ends after finds no list. A global
// of this type needs no constructor or destructor to run. Main thread.
template <class TMemory, auto ObjectOf>
class TValueMemoryList
{
public:
    // The memory of `object` when there is one; nil otherwise.
    template <class TObject>
    TMemory *Find(const TObject *object) const noexcept
    {
        if (!FMemories) {
            return nullptr;
        }
        const auto found = std::ranges::find_if(*FMemories, [object](const TMemory *memory) {
            return (memory->*ObjectOf)() == object;
        });
        return found != FMemories->end() ? *found : nullptr;
    }

    // The memory of `object`, made and listed when there is none.
    template <class TObject>
    TMemory &For(TObject *object)
    {
        if (TMemory *found = Find(object)) {
            return *found;
        }
        if (!FMemories) {
            FMemories = new std::vector<TMemory *>;
        }
        auto *memory = new TMemory(object);
        FMemories->push_back(memory);
        return *memory;
    }

    void Remove(const TMemory *memory) noexcept
    {
        if (FMemories) {
            std::erase(*FMemories, memory);
        }
    }

    void Free() noexcept
    {
        std::vector<TMemory *> *memories = FMemories;
        FMemories = nullptr;
        if (!memories) {
            return;
        }
        for (TMemory *memory : *memories) {
            delete memory;
        }
        delete memories;
    }

private:
    std::vector<TMemory *> *FMemories = nullptr;
};

} // namespace kelvara
