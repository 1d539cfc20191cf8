#pragma once

#include <ostream>
#include <string>

#include "server/storage.h"

namespace server {

enum class AdminCommand {
    listAccounts,
    deleteAccount,
    showLeaderboard,
    resetLeaderboard,
    setNewbox,
    backup
};

/// Runs one operator command against the storage; returns the process exit status.
int runAdmin(Storage& storage, AdminCommand command, const std::string& argument, std::ostream& out,
             std::ostream& err);

}  // namespace server
