// A small deterministic random source. The same seed gives the same data on every
// machine and compiler, which the standard distributions do not promise.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace datatool {

class Rng {
 public:
  explicit Rng(uint64_t seed) : state_(seed) {}
  // A stream of its own for one part of the data (a company, an employee), so that
  // changing the size of one part leaves the others as they were.
  Rng fork(uint64_t salt) const { return Rng(mix(state_ ^ mix(salt + 0x9E3779B97F4A7C15ull))); }
  static uint64_t hash(std::string_view s) {
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : s) h = (h ^ c) * 1099511628211ull;
    return h;
  }

  uint64_t next() { return mix(state_ += 0x9E3779B97F4A7C15ull); }
  // lo..hi, both included.
  long long range(long long lo, long long hi) {
    return lo + static_cast<long long>(next() % static_cast<uint64_t>(hi - lo + 1));
  }
  bool chance(int percent) { return range(1, 100) <= percent; }
  template <class T>
  const T& pick(const std::vector<T>& v) {
    return v[static_cast<size_t>(range(0, static_cast<long long>(v.size()) - 1))];
  }

 private:
  static uint64_t mix(uint64_t z) {
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  uint64_t state_;
};

}  // namespace datatool
