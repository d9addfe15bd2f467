/*
 * Isolates the process once, before FuzzOne sees any input from libFuzzer, and writes the seeds
 * out when asked.
 */
#include "fuzz/Fuzz.h"
#include "support/Isolation.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    IsolateProcess();
    // The directory must exist already, since ofstream creates none.
    if (const char* corpus = std::getenv("P2PQUORVA_FUZZ_CORPUS")) {
        int number = 0;
        for (const std::string& seed : FuzzSeeds())
            std::ofstream(std::string(corpus) + "/seed-" + std::to_string(++number), std::ios::binary) << seed;
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzOne({reinterpret_cast<const char*>(data), size});
    return 0;
}
