/*
 * Reads, matches and appends entries of an OpenSSH-style known_hosts file for both SSH keys and
 * TLS certificates. Every line goes through `parse` into an optional marker and three fields. The
 * host field is compared with a lookup name built by `hostName`, either as glob patterns or as a
 * salted hash. `judge` combines the matching lines into one Verdict, and `keyTypes` lists SSH key
 * types on record. `read` returns every line so that line numbers agree with the file, and `add`
 * rewrites the file with one line appended.
 */
#include "ftp/KnownHosts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageAuthenticationCode>
#include <QSaveFile>
#include <QStandardPaths>

namespace KnownHosts {

namespace {

struct Entry {
    QByteArray marker;
    QByteArray hosts;
    QByteArray type;
    QByteArray key;
};

// Blank and comment lines give nothing. `simplified` turns runs of spaces and tabs into single
// spaces. A leading "@" field becomes the marker. Fewer than three remaining fields give nothing,
// and fields after the key, such as a comment, are ignored.
std::optional<Entry> parse(const QByteArray &line)
{
    const QByteArray text = line.trimmed();
    if (text.isEmpty() || text.startsWith('#'))
        return std::nullopt;
    QList<QByteArray> fields = text.simplified().split(' ');
    Entry e;
    if (fields.first().startsWith('@'))
        e.marker = fields.takeFirst();
    if (fields.size() < 3)
        return std::nullopt;
    e.hosts = fields[0];
    e.type = fields[1];
    e.key = fields[2];
    return e;
}

// Shell-style '*' and '?' over the whole name.
bool globMatches(const QByteArray &pattern, const QByteArray &name)
{
    // Matching backtracks: on a mismatch the last '*' takes one more character. For "a*c" against
    // "abbc", '*' first takes nothing, then "b", then "bb", after which 'c' matches and both ends
    // are reached. Matching is case-sensitive, so callers lower-case the pattern.
    qsizetype p = 0;
    qsizetype n = 0;
    qsizetype star = -1;
    qsizetype resume = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = n;
        } else if (star >= 0) {
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    // Trailing stars match the empty remainder, so "ab*" matches "ab".
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

bool isCertificate(const QByteArray &type)
{
    return type == ServerIdentity::kCertificateType;
}

} // namespace

QString defaultPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/Vestaro/known_hosts");
}

QByteArray hostName(const QString &host, quint16 port, quint16 defaultPort)
{
    // For example, host " Srv " on port 2121 with default 21 gives "[srv]:2121", and on port 21 it
    // gives "srv".
    const QByteArray name = host.trimmed().toLower().toUtf8();
    return port == defaultPort ? name : '[' + name + "]:" + QByteArray::number(port);
}

bool hostMatches(const QByteArray &patterns, const QByteArray &hostName)
{
    if (patterns.startsWith("|1|")) {
        // "|1|salt|hash" splits into "", "1", salt and hash. The stored hash is base64 of
        // HMAC-SHA1 over the name, keyed with the salt. A hashed field holds one name only.
        const QList<QByteArray> parts = patterns.split('|');
        if (parts.size() != 4)
            return false;
        const QByteArray salt = QByteArray::fromBase64(parts[2]);
        const QByteArray hash =
            QMessageAuthenticationCode::hash(hostName, salt, QCryptographicHash::Sha1).toBase64();
        return hash == parts[3];
    }
    // A matching "!" pattern returns false even after an earlier positive match.
    bool matched = false;
    for (const QByteArray &pattern : patterns.split(',')) {
        const bool negated = pattern.startsWith('!');
        if (globMatches((negated ? pattern.mid(1) : pattern).toLower(), hostName)) {
            if (negated)
                return false;
            matched = true;
        }
    }
    return matched;
}

Verdict judge(const QList<QByteArray> &lines, const ServerIdentity &identity)
{
    const QByteArray name = hostName(identity.host, identity.port, identity.defaultPort());
    const bool certificate = isCertificate(identity.keyType);
    Verdict known;
    Verdict other;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const std::optional<Entry> e = parse(lines[i]);
        // Lines of the other kind are skipped, certificate against SSH key, so a host can hold
        // both.
        if (!e || e->marker == "@cert-authority" || isCertificate(e->type) != certificate
            || !hostMatches(e->hosts, name))
            continue;
        const bool same = e->type == identity.keyType && e->key == identity.key;
        // Line numbers are 1-based, for example 1 for index 0.
        const Verdict here { Status::Known, int(i + 1), e->type, e->key };
        if (e->marker == "@revoked") {
            // A revoked match returns at once, whatever comes before or after it.
            if (same)
                return { Status::Revoked, here.line, e->type, e->key };
            continue;
        }
        if (!e->marker.isEmpty())
            continue;
        // The first matching entry is kept, and the first differing one only as a fallback. An
        // exact match anywhere therefore wins over an earlier differing entry, and with neither
        // the Verdict stays Unknown.
        if (same && known.line == 0)
            known = here;
        else if (!same && other.line == 0)
            other = { Status::Changed, here.line, e->type, e->key };
    }
    if (known.line != 0)
        return known;
    return other;
}

QList<QByteArray> keyTypes(const QList<QByteArray> &lines, const QString &host, quint16 port)
{
    // Port 22 is the default here because only SSH entries are listed.
    const QByteArray name = hostName(host, port, 22);
    QList<QByteArray> types;
    for (const QByteArray &line : lines) {
        const std::optional<Entry> e = parse(line);
        if (e && e->marker.isEmpty() && !isCertificate(e->type) && hostMatches(e->hosts, name)
            && !types.contains(e->type))
            types.append(e->type);
    }
    return types;
}

QByteArray entryLine(const ServerIdentity &identity)
{
    // The name is written in plain form, never hashed.
    return hostName(identity.host, identity.port, identity.defaultPort()) + ' ' + identity.keyType + ' '
        + identity.key;
}

bool read(const QString &path, QList<QByteArray> *lines, QString *error)
{
    lines->clear();
    QFile file(path);
    // A missing file is not an error. Every line is kept, blank and comment lines included, so
    // indices match the numbers `judge` reports. A final newline adds one empty line.
    if (!file.exists())
        return true;
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("Не удается прочитать файл %1: %2").arg(path, file.errorString());
        return false;
    }
    for (QByteArray line : file.readAll().split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        lines->append(line);
    }
    return true;
}

bool add(const QString &path, const ServerIdentity &identity, QString *error)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (!QFileInfo::exists(folder)) {
        if (!QDir().mkpath(folder)) {
            *error = QStringLiteral("Не удается создать папку %1").arg(folder);
            return false;
        }
        // The owner-only permissions are set only on the last folder, and only when the folder had
        // to be created.
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    QByteArray bytes;
    QFile old(path);
    if (old.exists()) {
        if (!old.open(QIODevice::ReadOnly)) {
            *error = QStringLiteral("Не удается прочитать файл %1: %2").arg(path, old.errorString());
            return false;
        }
        bytes = old.readAll();
        // A missing final newline is added so the new entry starts on its own line.
        if (!bytes.isEmpty() && !bytes.endsWith('\n'))
            bytes += '\n';
    }
    bytes += entryLine(identity) + '\n';
    QSaveFile file(path);
    // The old contents plus the new line are written in one go, and the file is replaced only on
    // commit.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        *error = QStringLiteral("Не удается записать файл %1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

} // namespace KnownHosts
