#pragma once

#include <cstddef>
#include <string>

namespace server {

/// How the process's descriptors are shared out: raised to the hard limit at start, less
/// what is open already and what the database, logs, listeners and event loops will need,
/// the rest for connections.
struct DescriptorPlan {
    std::size_t limit = 0;        ///< the soft limit now
    std::size_t previous = 0;     ///< the soft limit the process was started with
    std::size_t open = 0;         ///< open when the plan was made
    std::size_t kept = 0;         ///< kept for the database, logs, listeners and event loops
    std::size_t connections = 0;  ///< connections at most: the operator's cap, or what fits

    /// The figures for the start line.
    std::string describe(std::size_t wanted) const;
};

/// What the server needs besides its connections.
struct DescriptorNeeds {
    std::size_t database = 0;  ///< the pool at its fullest
    std::size_t threads = 1;   ///< serving threads, each with its own event loop
    std::size_t listeners = 3;
};

/// Raises the soft limit to the hard one and plans. Throws when no connection would fit.
DescriptorPlan planDescriptors(std::size_t wantedConnections, const DescriptorNeeds& needs);

/// Descriptors the process has open now.
std::size_t openDescriptors();

}  // namespace server
