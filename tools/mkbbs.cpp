// galdern-mkbbs LAYOUT USERS.CSV DIRECTORY: lays out a BBS directory from its readable
// description (see fixture.h), for the sample BBS and for trying GALDERN out.
#include <cstdio>
#include <exception>

#include "testing/fixture.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: galdern-mkbbs LAYOUT USERS.CSV DIRECTORY\n");
    return 2;
  }
  try {
    using namespace galdern::kit;
    WriteBbs(argv[3], ParseLayout(ReadFile(argv[1])), ParseUsersCsv(ReadFile(argv[2])));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "galdern-mkbbs: %s\n", e.what());
    return 1;
  }
  return 0;
}
