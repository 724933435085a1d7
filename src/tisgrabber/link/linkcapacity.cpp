// SPDX-License-Identifier: LGPL-2.1-or-later
// LinkCapacity: how fast a network interface carries the streams, by setting, environment or the kernel's word.
#include "linkcapacity.h"

#include "logging.h"
#include "mutex.h"
#include "threadsafety.h"

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>

namespace LinkCapacity {

namespace {

constexpr uint64_t kBitsPerMegabit = 1000000;
// Longer settings name no interface and no speed.
constexpr size_t kMaxEnvironmentLength = 1024;

// Guards g_settings; a leaf, held for a lookup or an edit. Key "" is every interface's.
Mutex g_mutex;
std::map<std::string, uint64_t> g_settings TS_GUARDED_BY(g_mutex);

uint64_t settingFor(const std::string& strInterface)
{
    MutexLock lock(g_mutex);
    auto it = g_settings.find(strInterface);
    if (it == g_settings.end())
        it = g_settings.find(std::string());
    return it != g_settings.end() ? it->second : 0;
}

uint64_t megabits(const std::string& strText)
{
    char* pEnd = nullptr;
    const unsigned long long nValue = std::strtoull(strText.c_str(), &pEnd, 10);
    return pEnd != nullptr && *pEnd == '\0' && !strText.empty() ? nValue : 0;
}

// "1000" or "eth1=1000,eth2=100"; a name given wins over a bare number.
uint64_t environmentFor(const std::string& strInterface)
{
    const char* szValue = std::getenv("TISGRABBER_LINK_SPEED");
    if (szValue == nullptr)
        return 0;
    const std::string strValue(szValue, strnlen(szValue, kMaxEnvironmentLength));
    uint64_t nEvery = 0;
    size_t nBegin = 0;
    while (nBegin <= strValue.size()) {
        size_t nEnd = strValue.find(',', nBegin);
        if (nEnd == std::string::npos)
            nEnd = strValue.size();
        const std::string strItem = strValue.substr(nBegin, nEnd - nBegin);
        const size_t nEquals = strItem.find('=');
        if (nEquals == std::string::npos)
            nEvery = megabits(strItem);
        else if (strItem.compare(0, nEquals, strInterface) == 0 && nEquals == strInterface.size())
            return megabits(strItem.substr(nEquals + 1));
        nBegin = nEnd + 1;
    }
    return nEvery;
}

// Only a network card's speed is a wire's; the kernel answers -1 or nothing for a card
// without a link.
uint64_t kernelFor(const std::string& strInterface)
{
    if (strInterface.empty() || strInterface.find('/') != std::string::npos)
        return 0;
    const std::string strFolder = "/sys/class/net/" + strInterface;
    struct stat device {};
    if (stat((strFolder + "/device").c_str(), &device) != 0)
        return 0;
    long long nSpeed = 0;
    std::ifstream file(strFolder + "/speed");
    if (!(file >> nSpeed) || nSpeed <= 0)
        return 0;
    return static_cast<uint64_t>(nSpeed);
}

}

void set(const std::string& strInterface, uint64_t nMegabitsPerSecond)
{
    MutexLock lock(g_mutex);
    if (nMegabitsPerSecond == 0)
        g_settings.erase(strInterface);
    else
        g_settings[strInterface] = nMegabitsPerSecond;
}

Capacity of(const std::string& strInterface)
{
    if (const uint64_t nSet = settingFor(strInterface))
        return {nSet * kBitsPerMegabit, Source::Setting};
    if (const uint64_t nEnvironment = environmentFor(strInterface))
        return {nEnvironment * kBitsPerMegabit, Source::Environment};
    if (const uint64_t nKernel = kernelFor(strInterface))
        return {nKernel * kBitsPerMegabit, Source::Kernel};
    return {};
}

const char* sourceName(Source source)
{
    switch (source) {
    case Source::Setting:
        return "the host's setting";
    case Source::Environment:
        return "TISGRABBER_LINK_SPEED";
    case Source::Kernel:
        return "the network card";
    case Source::Unknown:
        break;
    }
    return "nowhere";
}

}
