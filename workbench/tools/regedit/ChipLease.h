#pragma once

#include "core/LinkGate.h"
#include "protocol/CComm.h"
#include "shell/CommTable.h"

#include <optional>
#include <stop_token>
#include <type_traits>

// Every chip access of the register page goes through here: inside a lease of the link gate, on
// the current protocol object. While a flow of the tools holds the link (or the access in front
// does not end in time) nothing is sent, and the caller shows kLinkBusyText.

// Runs access(comm) on the current protocol object inside a lease. nullopt when no lease came (the
// link is held elsewhere, the wait ran out or stop was requested) or there is no protocol table:
// access did not run.
template <class Access>
auto WithCurrentComm(Access&& access, std::stop_token stop = {})
    -> std::optional<std::invoke_result_t<Access, CComm&>> {
    const GateLease lease = TheLinkGate().Take(LinkGate::kAccessWait, std::move(stop));
    if (!lease) {
        return std::nullopt;
    }
    CComm* comm = CurrentComm();
    if (comm == nullptr) {
        return std::nullopt;
    }
    return access(*comm);
}
