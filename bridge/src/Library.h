#pragma once

#include "Runtime.h"

#include <memory>
#include <optional>
#include <string>

namespace hidbridge {

// The running library, started on first use (thread-safe). nullptr when it cannot start.
std::shared_ptr<Runtime> acquireRuntime();

// Starts the library if it is not running; false when it cannot.
bool startLibrary();

// Stops the running library; calls in progress keep their runtime until they return.
void shutdownLibrary();

// The sysfs root set by the client, if any.
std::optional<std::string> sysfsRootOverride();
void setSysfsRootOverride(std::optional<std::string> root);

}  // namespace hidbridge
