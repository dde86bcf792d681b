#pragma once

#include <cstddef>
#include <mutex>
#include <set>
#include <string>

namespace kelvara {

// The files that disk writers have named and whose writer threads may not have created
// yet, one registry for the whole program: a name one writer holds is handed to no other
// writer, though no file of that name is on the disk yet. A path is known by its folder and
// name: made absolute and normal, so that writers that spell the folder differently meet.
// The main thread claims names as the writers choose them, a writer thread the names it takes
// in place of one that another program took meanwhile; the writer threads release them once
// they created the file (or failed to), so the registry holds only the files on their way to
// the disk. Thread-safe.
class TPendingFileNames
{
public:
    // The program's registry.
    static TPendingFileNames &Shared();

    // Takes `path` (UTF-8) for a file about to be created, unless it is held already;
    // answers whether it was taken.
    bool Claim(const std::string &path);
    // The file was created, or will not be: another writer may have its name.
    void Release(const std::string &path);
    bool Holds(const std::string &path) const;
    std::size_t Count() const;

private:
    static std::string Key(const std::string &path);

    mutable std::mutex FLock;
    std::set<std::string> FPaths;
};

} // namespace kelvara
