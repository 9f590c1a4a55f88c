// The files of a POSIX system, with its patience a parameter so that its tests need not wait ten
// seconds for a lock.
#pragma once

#include <memory>

#include "host/files.h"
#include "host/patience.h"

namespace galdern {

std::unique_ptr<Files> MakePosixFiles(const Patience& patience);

}  // namespace galdern
