// Korvesta: the desktop program.
#include <csignal>

#include "shell/app.hpp"

int main(int argc, char** argv) {
  // A write to a closed connection or pipe fails with an error instead of ending the process.
  std::signal(SIGPIPE, SIG_IGN);
  return korvesta::shell::run(argc, argv);
}
