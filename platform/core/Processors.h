// How many processors the program's own work may spread over.
#pragma once

namespace core {

// The processors this process may run on at once: those of its affinity mask, bounded by its control
// group's processor quota when one is set (a container given two of a host's many processors). At
// least 1. Asked once and remembered.
unsigned UsableProcessors() noexcept;

} // namespace core
