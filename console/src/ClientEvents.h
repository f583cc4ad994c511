#pragma once

#include "sfm/NamedEvent.h"

#include <string_view>

// The channel's four events as the client holds them; null until InitEvents runs.
struct ClientEvents {
    sfm::NamedEvent clientWrite;
    sfm::NamedEvent clientRead;
    sfm::NamedEvent srvWrite;
    sfm::NamedEvent srvRead;
};

// Opens each event, creating it when it does not exist yet (CLIENT_WRITE set, the others not), then
// sets CLIENT_WRITE. An event that can be neither opened nor created stays null.
void InitEvents(ClientEvents& events, std::string_view prefix);
