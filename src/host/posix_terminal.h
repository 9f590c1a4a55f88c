// The key prompt on a POSIX terminal: the one deliberate wait of a run.
#pragma once

namespace galdern {

// Pauses briefly, throws away the keys typed so far and waits for one key on the standard
// input, a terminal, without echo. The terminal is given back as it was when the key comes, when
// a signal ends the run meanwhile, and while a stop (Ctrl-Z) lasts.
void WaitForKeyOnTerminal();

}  // namespace galdern
