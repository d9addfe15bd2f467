#include "PeakMemory.h"

#include <malloc.h>

#include <fstream>
#include <stdexcept>
#include <string>

void ResetPeakResident()
{
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
}

double PeakResidentMiB()
{
    std::ifstream status("/proc/self/status");
    for (std::string word; status >> word;) {
        if (word == "VmHWM:") {
            double kiB = 0;
            status >> kiB;
            return kiB / 1024;
        }
    }
    throw std::runtime_error("no peak resident memory in /proc/self/status");
}
