// Native check of how a worker's outcome reaches the calling thread: a
// worker that runs out of memory arrives as that very std::bad_alloc (of
// its own derived type, too), so the entry point reports MemoryError; any
// other failure becomes the failed-result failure with the worker's message.
// Built and run by ctest with -DVELTRANEFUNC_NATIVE_TESTS=ON.

#include <future>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>
#include <typeinfo>
#include <utility>

#include "checks.hpp"
#include "core/failure.hpp"
#include "products/worker_threads.hpp"

namespace {

using checks::check;

/// What receive() threw for a worker that threw `failure`: the dynamic type's
/// name and the message.
template <class Failure>
std::pair<std::string, std::string> received(Failure failure) {
  std::promise<int> sender;
  std::future<int> receiver = sender.get_future();
  std::thread worker([&] { vf::run_and_send(sender, [&]() -> int { throw failure; }); });
  worker.join();
  try {
    vf::receive(receiver);
  } catch (const std::exception& error) {
    return {typeid(error).name(), error.what()};
  }
  return {"", "no failure"};
}

}  // namespace

int main() {
  const auto bad_alloc = received(std::bad_alloc());
  check(bad_alloc.first == typeid(std::bad_alloc).name(),
        "std::bad_alloc arrives as " + bad_alloc.first + ": " + bad_alloc.second);

  const auto derived = received(std::bad_array_new_length());
  check(derived.first == typeid(std::bad_array_new_length).name(),
        "std::bad_array_new_length arrives as " + derived.first + ": " + derived.second);

  const std::string prefix = "expected a successful result, but got an error: ";
  const auto native = received(vf::NativeError("index out of bounds"));
  check(native.first == typeid(vf::NativeError).name() &&
            native.second == prefix + "index out of bounds",
        "NativeError arrives as " + native.first + ": " + native.second);

  const auto other = received(std::length_error("too long"));
  check(other.first == typeid(vf::NativeError).name() && other.second == prefix + "too long",
        "std::length_error arrives as " + other.first + ": " + other.second);

  return checks::verdict();
}
