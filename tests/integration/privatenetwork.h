// Moving the test process into a network namespace of its own, with its loopback up.
#pragma once

#include <string>

// Tests then never meet another process's fake cameras on an address, whatever runs in
// parallel, and their loopback aliases vanish with the process. Must run before any thread
// starts; the helper processes the test spawns inherit the namespace.
bool enterPrivateNetwork(std::string& strWhy);
