#pragma once
// pthread_exit and thread cancellation end a thread by unwinding its stack
// with abi::__forced_unwind; the interpreter does this to a daemon thread
// that asks for its lock during finalisation. A catch (...) that does not
// rethrow it aborts the process ("exception not rethrown"), and a noexcept
// frame on its way terminates it. So every catch (...) lets it go on first:
//
//   } catch (const abi::__forced_unwind&) {
//     throw;
//   } catch (...) {

#include <cxxabi.h>
