/*
 * Opens the channel's four events under one prefix and leaves CLIENT_WRITE set.
 */
#include "ClientEvents.h"

#include "sfm/SfmChannel.h"

void InitEvents(ClientEvents& events, std::string_view prefix) {
    events.clientWrite =
        sfm::NamedEvent::openOrCreate(sfm::posixName(sfm::kClientWriteEventName, prefix), true);
    events.clientRead =
        sfm::NamedEvent::openOrCreate(sfm::posixName(sfm::kClientReadEventName, prefix), false);
    events.srvWrite = sfm::NamedEvent::openOrCreate(sfm::posixName(sfm::kSrvWriteEventName, prefix), false);
    events.srvRead = sfm::NamedEvent::openOrCreate(sfm::posixName(sfm::kSrvReadEventName, prefix), false);
    // The initial state applies only to a newly created event; an existing one may be unset.
    events.clientWrite.set();
}
