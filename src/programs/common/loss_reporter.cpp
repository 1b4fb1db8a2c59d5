/*
 * Compares the parent's process id, in decimal, with the variable's text; an unset variable means
 * no.
 */
#include "programs/common/loss_reporter.h"

#include <unistd.h>

#include <cstdlib>

namespace programs {

bool parent_reports_loss() {
    const char* reporter = std::getenv(loss_reporter_variable);
    return reporter != nullptr && std::to_string(getppid()) == reporter;
}

}  // namespace programs
