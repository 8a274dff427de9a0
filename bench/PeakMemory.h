#pragma once

#include <fstream>
#include <string>

// The process's resident memory, read from /proc/self/status.

// Writing 5 to clear_refs sets the high-water mark back to the current size.
inline void ResetPeakMemory()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

inline double StatusMegabytes(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(field) + ":";
    while (std::getline(status, line))
        if (line.rfind(prefix, 0) == 0)
            return std::stod(line.substr(prefix.size())) / 1024.0;
    return 0.0;
}

// The high-water mark since the last reset.
inline double PeakMemoryMegabytes()
{
    return StatusMegabytes("VmHWM");
}

inline double ResidentMegabytes()
{
    return StatusMegabytes("VmRSS");
}
