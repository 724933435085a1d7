// SPDX-License-Identifier: LGPL-2.1-or-later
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
// Exact run times, from each thread's /proc/PID/task/TID/schedstat (nanoseconds on a CPU), not
// the ticks of /proc/PID/stat: a sender that runs between two ticks is counted too. Softirq
// work the kernel runs in an interrupt on an idle CPU belongs to no thread and is not counted
// (this kernel has no IRQ time accounting).
double benchAndKernelCpuSeconds(pid_t bench);
// The same exact run time of the processes, every live thread.
double processesRunSeconds(const std::vector<pid_t>& pids);
// Sums the first field of schedstat lines ("run wait slices"), in nanoseconds; 0 for none.
long long runNanosecondsOfSchedstat(const std::string& strLine);
// The CPUs this process may run on, in order.
std::vector<int> usableCpus();
// Puts every thread of the process on the CPUs; threads it makes later inherit them.
void pinTo(pid_t pid, const std::vector<int>& cpus);
// Puts the process's threads named szThread on cpus, the others on otherCpus.
void pinThreads(pid_t pid, const char* szThread, const std::vector<int>& cpus, const std::vector<int>& otherCpus);
// The children of this process whose command is szCommand, such as the vxfakecam cameras.
std::vector<pid_t> childrenNamed(const char* szCommand);
