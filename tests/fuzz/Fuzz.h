// What a fuzz target supplies. FuzzMain.cpp connects it to libFuzzer.
#pragma once

#include <string>
#include <string_view>
#include <vector>

/// A few small, valid inputs for the fuzzer to start from.
std::vector<std::string> FuzzSeeds();

/// Feeds one input to the code under test. Call std::abort when a promise of that code is broken.
void FuzzOne(std::string_view input);
