/*
 * Carries out one operator command on the storage: a single switch picks the case, which reads or
 * changes the storage, reports in text and returns the exit status. Results go to `out` with
 * status 0; an unknown account (1) or a bad argument (2) is told on `err`.
 */
#include "server/admin.h"

#include <fmt/chrono.h>
#include <fmt/format.h>

#include <chrono>
#include <ctime>

namespace server {

// What `argument` means depends on the command: a name or e-mail address, yes or no, or the
// backup's target; the other commands ignore it. Exceptions from the storage pass through to the
// caller.
int runAdmin(Storage& storage, AdminCommand command, const std::string& argument, std::ostream& out,
             std::ostream& err) {
    switch (command) {
        case AdminCommand::listAccounts: {
            const auto accounts = storage.accounts();
            // The widths are minimums, shared with the rows below: a longer value is printed whole
            // and shifts the rest of its row.
            out << fmt::format("{:<32}  {:<10}  {:<30}  {}\n", "id", "name", "email", "music");
            for (const auto& a : accounts) {
                out << fmt::format("{:<32}  {:<10}  {:<30}  {}\n", a.id, a.name, a.email, a.music);
            }
            out << fmt::format("{} account(s)\n", accounts.size());
            return 0;
        }
        case AdminCommand::deleteAccount:
            if (!storage.deleteAccount(argument)) {
                err << fmt::format("no account has the name or e-mail address {}\n", argument);
                return 1;
            }
            out << fmt::format("deleted the account {}\n", argument);
            return 0;
        case AdminCommand::showLeaderboard: {
            const auto board = storage.leaderboard();
            out << fmt::format("{:<4}  {:>11}  {:<20}  {}\n", "slot", "score", "player",
                               "character");
            // Slot 0 holds the fifth best, so counting down prints the best first.
            for (int slot = 4; slot >= 0; --slot) {
                const auto& e = board[static_cast<std::size_t>(slot)];
                out << fmt::format("{:<4}  {:>11}  {:<20}  {}\n", slot, e.score, e.player,
                                   e.character);
            }
            return 0;
        }
        case AdminCommand::resetLeaderboard:
            storage.resetLeaderboard(seedLeaderboard());
            out << "the leaderboard holds its five starting entries again\n";
            return 0;
        case AdminCommand::setNewbox:
            // Checked before the store, so a refused word such as "Yes" leaves the setting as it
            // was.
            if (argument != "yes" && argument != "no") {
                err << "set-newbox takes yes or no\n";
                return 2;
            }
            storage.setSetting("newbox", argument);
            out << fmt::format("the eighth slot switch now answers {}\n", argument);
            return 0;
        case AdminCommand::backup:
            storage.backup(argument);
            out << fmt::format("backed up the database to {}\n", argument);
            return 0;
    }
    // Each case returns, so only a value outside the enumerators gets here.
    return 2;
}

}  // namespace server
