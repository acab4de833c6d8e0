#pragma once
// The chaos run's one source of randomness: everything the driver decides
// (actions, points, keys, waits, faults) comes from this seeded generator,
// so one seed gives one sequence of decisions.

#include <cstdint>
#include <random>
#include <vector>

class ChaosRandom {
public:
    explicit ChaosRandom(uint64_t seed) : m_engine(seed) {}

    // A whole number from lo to hi, both included.
    int between(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(m_engine); }
    // True with probability p.
    bool chance(double p) { return std::uniform_real_distribution<double>(0, 1)(m_engine) < p; }
    // An index drawn by the weights (not all zero).
    size_t weighted(const std::vector<int> &weights)
    {
        return std::discrete_distribution<size_t>(weights.begin(), weights.end())(m_engine);
    }
    template <class T> const T &pick(const std::vector<T> &items) { return items[size_t(between(0, int(items.size()) - 1))]; }

private:
    std::mt19937_64 m_engine;
};
