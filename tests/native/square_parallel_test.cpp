// Native checks of the parallel square with more workers than this machine's
// processor count would give (the Python tests run whatever the host gives):
// bit identity with the serial square for many sizes and worker counts, and
// failing calls whose unjoined workers are detached and finish on their own.
// Built and run by ctest with -DVELTRANEFUNC_NATIVE_TESTS=ON.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <thread>

#include "core/failure.hpp"
#include "checks.hpp"
#include "products/square.hpp"
#include "products/square_parallel.hpp"

namespace {

using checks::check;
using checks::same_bits;

vf::Lin random_lin(std::mt19937& rng, std::size_t n) {
  std::uniform_real_distribution<float> coef(-3.0f, 3.0f);
  std::uniform_int_distribution<std::uint64_t> index(0, 3 * n + 1);
  vf::Lin lin;
  for (std::size_t i = 0; i < n; ++i) {
    lin.index_list.push_back(index(rng));
    lin.coef_list.push_back(coef(rng));
  }
  return lin;
}

}  // namespace

int main() {
  std::mt19937 rng(7);
  for (long processors : {1L, 16L, 24L, 32L, 64L, 1000L}) {
    for (std::size_t n : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 17, 64, 100, 257}) {
      const vf::Lin lin = random_lin(rng, n);
      check(same_bits(vf::pow_lin_parallel(lin, processors), vf::pow_lin(lin)),
            "bit identity, n = " + std::to_string(n) + ", P = " + std::to_string(processors));
    }
  }

  // Short coefficient lists with up to 125 workers: worker 0 fails on row 0,
  // the rest are detached when the call fails.
  for (int round = 0; round < 200; ++round) {
    const std::size_t n = 250;
    vf::Lin lin = random_lin(rng, n);
    lin.coef_list.resize(n - 1 - round % 3);
    const std::string expected =
        "expected a successful result, but got an error: index out of bounds: the len is " +
        std::to_string(lin.coef_list.size()) + " but the index is " +
        std::to_string(lin.coef_list.size());
    try {
      vf::pow_lin_parallel(lin, 1000);
      check(false, "short coefficient list did not fail");
    } catch (const vf::NativeError& error) {
      check(error.what() == expected, std::string("message: ") + error.what());
    }
  }
  // Let detached workers run to their end before the process exits, so that
  // the sanitizers see them release the shared pieces.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));

  return checks::verdict();
}
