// Owners of Python objects destroyed where the interpreter lock cannot be
// known: outside any entry point they leave the object as it is and report
// the fault (once) on standard error; inside an entry point whose thread
// state is not the current one (a thread ended during finalisation) they
// leave it silently; inside an entry point holding the lock they release.
// Needs an embedded interpreter, so it links libpython.

#include <unistd.h>

#include <cstdio>
#include <string>

#include "../checks.hpp"
#include "binding/interpreter_lock.hpp"
#include "binding/ref.hpp"

namespace {

using checks::check;

/// What the body wrote on standard error.
template <class Body>
std::string stderr_of(Body body) {
  std::fflush(stderr);
  std::FILE* capture = std::tmpfile();
  // Swap file descriptor 2 for the capture file while the body runs.
  const int original = dup(fileno(stderr));
  dup2(fileno(capture), fileno(stderr));
  body();
  std::fflush(stderr);
  dup2(original, fileno(stderr));
  close(original);
  std::rewind(capture);
  std::string text;
  for (int c; (c = std::fgetc(capture)) != EOF;) text += static_cast<char>(c);
  std::fclose(capture);
  return text;
}

}  // namespace

int main() {
  using vf::py::OwnedRef;
  Py_InitializeEx(0);
  PyObject* object = PyList_New(0);
  const Py_ssize_t count = Py_REFCNT(object);

  const std::string first = stderr_of([&] { OwnedRef::borrow(object); });
  check(Py_REFCNT(object) == count + 1, "outside an entry point the reference is left as it is");
  check(first.find("destroyed outside an entry point") != std::string::npos,
        "the first leak outside an entry point is reported: " + first);
  check(vf::py::unreleased_outside_entry_points() == 1, "and counted");

  const std::string second = stderr_of([&] { OwnedRef::borrow(object); });
  check(second.empty() && vf::py::unreleased_outside_entry_points() == 2,
        "a later one is counted, not reported again");

  {
    const vf::py::EntryThreadState entry;
    OwnedRef::borrow(object);
    check(Py_REFCNT(object) == count + 2, "inside an entry point the reference is released");

    // The thread state of the entry point is no longer the current one, as
    // for a thread ended while the interpreter exits.
    PyThreadState* state = PyEval_SaveThread();
    const std::string ended = stderr_of([&] { OwnedRef::borrow(object); });
    PyEval_RestoreThread(state);
    check(ended.empty() && Py_REFCNT(object) == count + 3,
          "without the lock inside an entry point it is left silently");
  }
  check(vf::py::unreleased_outside_entry_points() == 2, "only leaks outside entry points count");
  return checks::verdict();
}
