#pragma once
// Numbers in messages, as the user would write them.

#include <string>

namespace vf {

/// An integer in full, anything else in the shortest form that reads back
/// as the same double ("0.5", "nan", "inf").
std::string show_number(long double value);

}  // namespace vf
