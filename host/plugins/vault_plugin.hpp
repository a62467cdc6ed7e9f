#pragma once

#include "host/framework/plugin.hpp"

#include <memory>

namespace velmora {

// "protect" and "unprotect" a short text (the account's tokens) with the per-user key kept in
// the desktop's secret store; the key never leaves the host. A failure rejects with
// {code, message}: "unavailable" when the store cannot give the key, "damaged" when a text
// cannot be opened, "bad-request" for arguments that are not {text}.
std::unique_ptr<Plugin> make_vault_plugin();

}  // namespace velmora
