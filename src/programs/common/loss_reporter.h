#pragma once
// A program that starts the saver and says itself when the display is gone, the idle watch, names
// itself in a variable of the saver's environment, by its process id; the saver it starts then
// leaves that line to it, so that the fault is one line, not one of each process.
#include <string>

namespace programs {

inline constexpr const char* loss_reporter_variable = "VELLOMAR_LOSS_REPORTER";

// Whether this process's parent is the one the variable names (a process it started in turn
// inherits the variable, but not the parent).
bool parent_reports_loss();

}  // namespace programs
