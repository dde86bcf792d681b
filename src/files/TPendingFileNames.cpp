/*
 * Keeps a locked set of normalized paths, so that writers can reserve a file name before the file
 * exists and give it up afterwards.
 */
#include "files/TPendingFileNames.h"

#include <filesystem>

namespace kelvara {

TPendingFileNames &TPendingFileNames::Shared()
{
    static TPendingFileNames registry;
    return registry;
}

std::string TPendingFileNames::Key(const std::string &path)
{
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    // If no absolute path can be had, the path as given is normalized instead, so "a/../b" still
    // meets "b".
    return (error ? std::filesystem::path(path) : absolute).lexically_normal().string();
}

bool TPendingFileNames::Claim(const std::string &path)
{
    std::string key = Key(path);
    const std::lock_guard lock(FLock);
    // False when the path was held already; the set is then unchanged.
    return FPaths.insert(std::move(key)).second;
}

void TPendingFileNames::Release(const std::string &path)
{
    std::string key = Key(path);
    const std::lock_guard lock(FLock);
    FPaths.erase(key);
}

bool TPendingFileNames::Holds(const std::string &path) const
{
    std::string key = Key(path);
    const std::lock_guard lock(FLock);
    return FPaths.count(key) != 0;
}

std::size_t TPendingFileNames::Count() const
{
    const std::lock_guard lock(FLock);
    return FPaths.size();
}

} // namespace kelvara
