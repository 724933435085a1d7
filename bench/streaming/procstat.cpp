// SPDX-License-Identifier: LGPL-2.1-or-later
// CPU time from /proc: the whole machine's, the bench's with the kernel's threads, and that of given processes (the cameras).
#include "procstat.h"

#include <dirent.h>
#include <sched.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <functional>
#include <sstream>

namespace {

// The kernel's thread that starts all its others.
constexpr pid_t kKernelThreads = 2;

// A file that cannot be opened or is empty gives an empty string, which both parsers below reject,
// so a process that exits between the listing and the read is skipped.
std::string firstLineOf(const std::string& strPath)
{
    std::ifstream file(strPath);
    std::string strLine;
    std::getline(file, strLine);
    return strLine;
}

double ticksPerSecond()
{
    // Asked of the system once and kept; the fallback of 100 keeps the divisions by this value
    // away from zero and negative numbers.
    static const double dTicks = static_cast<double>(sysconf(_SC_CLK_TCK));
    return dTicks > 0.0 ? dTicks : 100.0;
}

// Each process of /proc with its stat read.
void forEachProcess(const std::function<void(pid_t, const ProcessStat&)>& visit)
{
    DIR* pDir = opendir("/proc");
    if (pDir == nullptr)
        return;
    while (const dirent* pEntry = readdir(pDir)) {
        char* pEnd = nullptr;
        const long nPid = std::strtol(pEntry->d_name, &pEnd, 10);
        ProcessStat stat;
        // The name must be a number to its last character, so "self" or "12ab" is passed over
        // before a stat file is opened for it.
        if (nPid > 0 && *pEnd == '\0' && parseProcessStat(firstLineOf(std::string("/proc/") + pEntry->d_name + "/stat"), stat))
            visit(static_cast<pid_t>(nPid), stat);
    }
    closedir(pDir);
}

// Each thread of a process.
void forEachThread(pid_t pid, const std::function<void(pid_t)>& visit)
{
    DIR* pDir = opendir(("/proc/" + std::to_string(pid) + "/task").c_str());
    if (pDir == nullptr)
        return;
    while (const dirent* pEntry = readdir(pDir)) {
        char* pEnd = nullptr;
        const long nTid = std::strtol(pEntry->d_name, &pEnd, 10);
        if (nTid > 0 && *pEnd == '\0')
            visit(static_cast<pid_t>(nTid));
    }
    closedir(pDir);
}

long long threadsRunNanoseconds(pid_t pid)
{
    long long nNanoseconds = 0;
    forEachThread(pid, [pid, &nNanoseconds](pid_t tid) {
        nNanoseconds += runNanosecondsOfSchedstat(firstLineOf("/proc/" + std::to_string(pid) + "/task/" + std::to_string(tid) + "/schedstat"));
    });
    return nNanoseconds;
}

}

long long idleTicksOfStatLine(const std::string& strLine)
{
    std::istringstream stream(strLine);
    std::string strName;
    long long aField[8] = {};
    stream >> strName;
    for (long long& nField : aField)
        stream >> nField;
    // The name must be exactly "cpu", which turns away the per-CPU lines such as "cpu0", and all
    // eight numbers must have been read. "cpu 10 0 5 100 7 0 1 2" gives 100 + 7 + 2 = 109.
    if (strName != "cpu" || !stream)
        return -1;
    // user nice system idle iowait irq softirq steal
    return aField[3] + aField[4] + aField[7];
}

bool parseProcessStat(const std::string& strLine, ProcessStat& stat)
{
    const size_t nBegin = strLine.find('(');
    // Searching from the end keeps a name with its own parenthesis whole: "7 (a) b) S 1" gives the
    // command "a) b".
    const size_t nEnd = strLine.rfind(')');
    if (nBegin == std::string::npos || nEnd == std::string::npos || nEnd < nBegin)
        return false;
    stat.strCommand = strLine.substr(nBegin + 1, nEnd - nBegin - 1);
    // After the name: state (field 3), ppid (4), ... utime (14) and stime (15).
    std::istringstream stream(strLine.substr(nEnd + 1));
    std::string strState;
    long long nParent = 0;
    stream >> strState >> nParent;
    std::string strField;
    // Skips the nine fields 5 to 13, so that the next read is utime. A line that ends early leaves
    // the stream failed, which the check below turns into false.
    for (int nField = 5; nField < 14 && stream >> strField; ++nField) {
    }
    long long nUser = 0;
    long long nSystem = 0;
    stream >> nUser >> nSystem;
    if (!stream)
        return false;
    stat.parent = static_cast<pid_t>(nParent);
    stat.nCpuTicks = nUser + nSystem;
    return true;
}

double machineBusySeconds()
{
    // Read together, so the idle time and the clock cover the same span.
    timespec now {};
    clock_gettime(CLOCK_BOOTTIME, &now);
    const long long nIdle = idleTicksOfStatLine(firstLineOf("/proc/stat"));
    const long nCpus = sysconf(_SC_NPROCESSORS_ONLN);
    if (nIdle < 0 || nCpus <= 0)
        return 0.0;
    const double dUp = static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
    // With 4 CPUs, 100 s since boot and 30000 idle ticks at 100 per second, this is 400 - 300 =
    // 100 busy seconds.
    return static_cast<double>(nCpus) * dUp - static_cast<double>(nIdle) / ticksPerSecond();
}

double processesCpuSeconds(const std::vector<pid_t>& pids)
{
    long long nTicks = 0;
    for (pid_t pid : pids) {
        ProcessStat stat;
        // A pid whose stat cannot be read adds nothing to the sum.
        if (parseProcessStat(firstLineOf("/proc/" + std::to_string(pid) + "/stat"), stat))
            nTicks += stat.nCpuTicks;
    }
    return static_cast<double>(nTicks) / ticksPerSecond();
}

long long runNanosecondsOfSchedstat(const std::string& strLine)
{
    std::istringstream stream(strLine);
    long long nRun = 0;
    return stream >> nRun ? nRun : 0;
}

double processesRunSeconds(const std::vector<pid_t>& pids)
{
    long long nNanoseconds = 0;
    for (pid_t pid : pids)
        nNanoseconds += threadsRunNanoseconds(pid);
    return static_cast<double>(nNanoseconds) * 1e-9;
}

double benchAndKernelCpuSeconds(pid_t bench)
{
    long long nNanoseconds = 0;
    forEachProcess([bench, &nNanoseconds](pid_t pid, const ProcessStat& stat) {
        if (pid == bench || stat.parent == bench || pid == kKernelThreads || stat.parent == kKernelThreads)
            nNanoseconds += threadsRunNanoseconds(pid);
    });
    return static_cast<double>(nNanoseconds) * 1e-9;
}

std::vector<int> usableCpus()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    std::vector<int> cpus;
    if (sched_getaffinity(0, sizeof set, &set) != 0)
        return cpus;
    for (int n = 0; n < CPU_SETSIZE; ++n)
        if (CPU_ISSET(n, &set))
            cpus.push_back(n);
    return cpus;
}

namespace {

cpu_set_t setOf(const std::vector<int>& cpus)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    for (int n : cpus)
        CPU_SET(n, &set);
    return set;
}

}

void pinTo(pid_t pid, const std::vector<int>& cpus)
{
    const cpu_set_t set = setOf(cpus);
    forEachThread(pid, [&set](pid_t tid) { sched_setaffinity(tid, sizeof set, &set); });
}

void pinThreads(pid_t pid, const char* szThread, const std::vector<int>& cpus, const std::vector<int>& otherCpus)
{
    const cpu_set_t named = setOf(cpus);
    const cpu_set_t others = setOf(otherCpus);
    forEachThread(pid, [&](pid_t tid) {
        const std::string strName = firstLineOf("/proc/" + std::to_string(pid) + "/task/" + std::to_string(tid) + "/comm");
        sched_setaffinity(tid, sizeof named, strName == szThread ? &named : &others);
    });
}

std::vector<pid_t> childrenNamed(const char* szCommand)
{
    std::vector<pid_t> pids;
    const pid_t self = getpid();
    forEachProcess([&](pid_t pid, const ProcessStat& stat) {
        // The kernel cuts a process's command in stat to 15 characters, so a longer szCommand
        // would match none.
        if (stat.parent == self && stat.strCommand == szCommand)
            pids.push_back(pid);
    });
    return pids;
}
