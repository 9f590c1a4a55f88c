// The accounts of a POSIX system, by number.
#pragma once

#include <sys/types.h>

#include <string>

namespace galdern {

// The name of an account as the system's password file has it, or its number.
std::string AccountName(uid_t uid);

}  // namespace galdern
