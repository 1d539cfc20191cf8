/*
 * Joins version and source id once, on the first call, and keeps them.
 */
#include "platform/sys/version.h"

#include "source_id.h"

namespace engine {

const std::string& buildVersion() {
    static const std::string version =
        std::string(VARNHOLT_VERSION) + " (" + VARNHOLT_SOURCE_ID + ")";
    return version;
}

}  // namespace engine
