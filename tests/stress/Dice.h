// Seeded choices. Each belongs to one thread.
#pragma once

#include <cstdint>
#include <iterator>
#include <random>

class Dice {
public:
    explicit Dice(std::uint32_t seed) : m_engine(seed) {}

    std::uint32_t NewSeed() { return m_engine(); }

    /// From 0 to limit - 1.
    int Below(std::size_t limit) { return static_cast<int>(m_engine() % limit); }
    bool OneIn(std::size_t count) { return Below(count) == 0; }

    template <class Choices>
    auto& Pick(Choices& choices)
    {
        return choices[Below(std::size(choices))];
    }

private:
    std::mt19937 m_engine;
};
