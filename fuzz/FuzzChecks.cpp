/*
 * Maps each fuzz target's name to its check function; find walks that list in order and gives the
 * first check whose name matches, or nullptr when none does.
 */
#include "FuzzChecks.h"

namespace FuzzChecks {

const QList<Target> &targets()
{
    // A function-local static, built once on first use and shared by targets() and find().
    static const QList<Target> all{
        {"sip_rules", sipRules},
        {"sip_operations", sipOperations},
        {"pjsip_operations", pjsipOperations},
        {"peer_template", peerTemplate},
        {"dialplan_contexts", dialplanContexts},
        {"dialplan_tokens", dialplanTokens},
        {"settings_file", settingsFile},
        {"ami_config_file", amiConfigFile},
        {"ami_lines", amiLines},
        {"ftp_replies", ftpReplies},
        {"ftp_listings", ftpListings},
        {"config_check", configCheck},
    };
    return all;
}

Check find(const QByteArray &name)
{
    for (const Target &target : targets()) {
        if (name == target.name)
            return target.check;
    }
    return nullptr;
}

} // namespace FuzzChecks
