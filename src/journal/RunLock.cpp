/*
 * Naming shared by the POSIX and Windows run locks: the lock folder beside the journal, the check
 * that a name is 32 lowercase hex digits, and making one.
 */
#include "journal/RunLock.h"

#include <random>

namespace zor::journal {

std::string RunFolder(const std::string& journalPath)
{
    return journalPath + "-runs";
}

bool IsRunName(const std::string& name)
{
    if (name.size() != 32)
        return false;
    for (char c : name)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

std::string NewRunName()
{
    std::random_device random;
    std::string name;
    while (name.size() < 32)
        name += "0123456789abcdef"[random() % 16];
    return name;
}

} // namespace zor::journal
