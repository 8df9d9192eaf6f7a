#include "FuzzChecks.h"

namespace FuzzChecks {

const QList<Target> &targets()
{
    static const QList<Target> all{
        {"sip_rules", sipRules},
        {"dialplan_contexts", dialplanContexts},
        {"settings_file", settingsFile},
        {"ami_config_file", amiConfigFile},
        {"ami_lines", amiLines},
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
