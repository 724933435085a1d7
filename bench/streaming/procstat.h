// CPU time from /proc: the whole machine's, the bench's with the kernel's threads, and that of given processes (the cameras).
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

// Clock ticks of the "cpu" line of /proc/stat, summed over all CPUs, in which no process and
// not the kernel ran: idle, iowait and steal (the hypervisor's). -1 when the line is not one.
// The kernel counts idle time exactly, but user and system time by sampling at its ticks, which
// misses a camera that sends right after each tick and sleeps through the next: so the
// machine's busy time is its CPUs' time less this.
long long idleTicksOfStatLine(const std::string& strLine);

// The fields of a /proc/PID/stat line the bench reads. The command's name may hold spaces and
// parentheses: the fields count from the last ')'.
struct ProcessStat {
    std::string strCommand; // without its parentheses
    pid_t parent = 0;
    long long nCpuTicks = 0; // utime + stime, every thread, the exited ones too
};
bool parseProcessStat(const std::string& strLine, ProcessStat& stat);

// In seconds, since boot or since the processes started; 0 when /proc cannot be read. Only
// differences count.
double machineBusySeconds();
double processesCpuSeconds(const std::vector<pid_t>& pids);
// The bench's processes (itself and its children: the peer, the cameras) and the kernel's own
// threads (softirq work, workers): the machine's busy time without what others run beside.
double benchAndKernelCpuSeconds(pid_t bench);
// The children of this process whose command is szCommand, such as the vxfakecam cameras.
std::vector<pid_t> childrenNamed(const char* szCommand);
