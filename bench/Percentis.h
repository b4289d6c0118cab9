#pragma once

// Order statistics of the benchmarks' samples.

#include <algorithm>
#include <cstddef>
#include <numeric>
#include <vector>

namespace bancada {

// The p-quantile (0 to 1) by the nearest rank; 0 of no samples.
inline double percentil(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const auto i = static_cast<size_t>(p * static_cast<double>(v.size() - 1) + 0.5);
    return v[std::min(i, v.size() - 1)];
}

inline double media(const std::vector<double> &v)
{
    return v.empty() ? 0 : std::accumulate(v.begin(), v.end(), 0.0) / static_cast<double>(v.size());
}

} // namespace bancada
