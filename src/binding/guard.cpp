#include "binding/guard.hpp"

#include <cstdio>
#include <exception>
#include <new>
#include <typeinfo>

#include "binding/errors.hpp"
#include "binding/native_failure.hpp"
#include "core/failure.hpp"
#include "core/out_of_form.hpp"

namespace vf::py {
namespace {

constexpr const char* kNoMessage = "native code failed without a message";

void report(const char* thread, const char* file, unsigned line, const char* message) {
  std::fprintf(stderr, "veltranefunc: thread '%s' failed at %s:%u: %s\n", thread, file, line,
               message);
  std::fflush(stderr);
}

}  // namespace

void set_error_from_current_exception() {
  try {
    throw;
  } catch (const PythonErrorSet&) {
    // The error is already set.
  } catch (const std::bad_alloc& failure) {
    // The module's own kind (a result that would not fit) says why; a
    // plain one has nothing to add.
    if (typeid(failure) == typeid(std::bad_alloc))
      PyErr_NoMemory();
    else
      PyErr_SetString(PyExc_MemoryError, failure.what());
  } catch (const OutOfForm& failure) {
    PyErr_SetString(PyExc_ValueError, failure.what());
  } catch (const NativeError& failure) {
    report(failure.thread_name().c_str(), failure.where().file_name(), failure.where().line(),
           failure.what());
    raise_native_failure(failure.what());
  } catch (const std::exception& failure) {
    report("<unknown>", "<unknown>", 0, failure.what());
    raise_native_failure(failure.what());
  } catch (const vf::ForcedUnwind&) {
    throw;
  } catch (...) {
    report("<unknown>", "<unknown>", 0, kNoMessage);
    raise_native_failure(kNoMessage);
  }
}

}  // namespace vf::py
