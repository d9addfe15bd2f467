// Goodput of the reliable transport over real sockets, for a writer that always has another 32 KiB message.
#pragma once

#include <string>
#include <vector>

struct SctGoodputRow {
    std::string name;
    double mbitPerSecond = 0;
    double target = 0; ///< 0 where the figure is only reported.
};

/// One row for each round-trip time and loss rate. They are measured side by side, which takes 40 seconds.
std::vector<SctGoodputRow> MeasureSctGoodput();
