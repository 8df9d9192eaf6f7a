/*
 * Starts libgit2 once per process, gives its last error as text, and converts object ids to and
 * from 40 hexadecimal digits.
 */
#include "history/GitHandle.h"

#include <mutex>

namespace Git {

void ensureStarted()
{
    static std::once_flag once;
    // call_once makes threads that call at the same moment wait until one has finished the setup.
    std::call_once(once, [] {
        git_libgit2_init();
        // The history is its own: no system or user git configuration, no
        // search outside the repository's folder.
        for (const git_config_level_t level : {GIT_CONFIG_LEVEL_SYSTEM, GIT_CONFIG_LEVEL_XDG,
                                               GIT_CONFIG_LEVEL_GLOBAL, GIT_CONFIG_LEVEL_PROGRAMDATA})
            git_libgit2_opts(GIT_OPT_SET_SEARCH_PATH, level, "");
    });
}

QString lastError()
{
    const git_error *error = git_error_last();
    if (!error || !error->message)
        return QStringLiteral("неизвестная ошибка библиотеки git");
    return QString::fromUtf8(error->message);
}

QByteArray toHex(const git_oid &id)
{
    char text[GIT_OID_HEXSZ + 1];
    git_oid_tostr(text, sizeof text, &id);
    // The extra byte takes the terminating NUL that git_oid_tostr writes; only the 40 digits are
    // kept.
    return QByteArray(text, GIT_OID_HEXSZ);
}

bool fromHex(const QByteArray &hex, git_oid *id)
{
    // Checking the length first refuses an abbreviated id instead of parsing it as a partial one.
    if (hex.size() != GIT_OID_HEXSZ)
        return false;
    return git_oid_fromstrn(id, hex.constData(), size_t(hex.size())) == 0;
}

} // namespace Git
