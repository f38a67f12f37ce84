// make_examples DIR: writes the example personality files into DIR.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "examples/examples.h"

// Builds each entry of EXAMPLES in one shared record, cleared before every build, then stores it
// in the directory given and prints its path. The first failed store ends the run with 1; files
// already written stay.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_examples output-directory\n");
    return 1;
  }
  static PersonalityFile pf;
  for (const ExamplePersonality& example : EXAMPLES) {
    personality_clear(pf);
    example.build(pf);
    std::string path = std::string(argv[1]) + "/" + example.file_name;
    if (!personality_store(path.c_str(), pf)) {
      std::fprintf(stderr, "make_examples: cannot write %s: %s\n", path.c_str(),
                   std::strerror(errno));
      return 1;
    }
    std::printf("%s\n", path.c_str());
  }
  return 0;
}
