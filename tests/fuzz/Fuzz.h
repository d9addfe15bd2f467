// What a fuzz target supplies. FuzzMain.cpp connects it to libFuzzer.
#pragma once

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

/// A few small, valid inputs for the fuzzer to start from.
std::vector<std::string> FuzzSeeds();

/// Feeds one input to the code under test.
void FuzzOne(std::string_view input);

/// Makes the input a finding when the code under test has broken a promise.
inline void Require(bool promise)
{
    if (!promise)
        std::abort();
}
