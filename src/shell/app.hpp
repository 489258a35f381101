#pragma once

namespace korvesta::shell {

// Runs the desktop application until it exits; returns the process exit status. A second
// launch hands over to the running instance (which presents window "main") and returns 0.
int run(int argc, char** argv);

}  // namespace korvesta::shell
