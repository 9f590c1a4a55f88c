// The host of a POSIX system, with its patience a parameter so that its tests need not wait ten
// seconds for a lock.
#pragma once

#include <memory>

#include "host/host.h"
#include "host/patience.h"

namespace galdern {

std::unique_ptr<Host> MakePosixHost(const Patience& patience);

}  // namespace galdern
