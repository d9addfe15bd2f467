// The memory that many live streams cost a host, each scene measured as the peak resident size of the process.
#pragma once

#include "Table.h"

#include <string>
#include <vector>

/// The simulator's options that add the scenes' recorders. Options given after them apply to later devices only once
/// given again.
std::vector<std::string> LiveMemoryDevices();

/// Runs each scene's streams for a while and prints its peak with its goal.
void MeasureLiveMemory(Table& table);
