#pragma once
// Where the running program's file is, for finding the programs installed beside it.
#include <string>

namespace programs {

// The path of this process's program (/proc/self/exe); empty when it cannot be read.
std::string own_path();

}  // namespace programs
