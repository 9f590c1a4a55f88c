// GALDERN: the nightly top-ten display files of a BBS. The command line is ignored.
#include "host/host.h"
#include "run/run.h"

int main() {
  std::unique_ptr<galdern::Host> host = galdern::MakeSystemHost();
  return galdern::Run(*host);
}
