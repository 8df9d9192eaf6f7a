/*
 * Seals short secrets into marked text lines with libsodium's secretbox under a per-user key file,
 * and opens them again. loadKey reads that key, first creating it with owner-only permissions when
 * asked to and when it is absent; seal and open then take the key and reject any key of another
 * length. A sealed line is the mark followed by Base64 of a random nonce and the authenticated
 * ciphertext of a padded plaintext: one length byte, the secret, then zeros up to a 32-byte
 * boundary. Each public function except defaultKeyPath and isSealed first makes sure libsodium has
 * started, through sodiumReady.
 */
#include "peers/TemplateSecret.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <sodium.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace TemplateSecret {

namespace {
// Longer than any password the new-number dialog takes, so never typed by hand.
constexpr char kMark[] = "vestaro-sealed:1:";
constexpr qsizetype kPadBlock = 32;

// The function-local static runs sodium_init once per process, and a failed start is remembered
// rather than retried.
bool sodiumReady()
{
    static const bool ready = sodium_init() >= 0;
    return ready;
}

QString systemError(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

// Returns true also when the file already exists, so loadKey then reads whichever key got there
// first; the key bytes are wiped on every path.
bool createKey(const QString &path, QString *error)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder)) {
        *error = QStringLiteral("не удалось создать папку ") + folder;
        return false;
    }
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    unsigned char key[crypto_secretbox_KEYBYTES];
    crypto_secretbox_keygen(key);
    const QByteArray native = QFile::encodeName(path);
    // O_EXCL: when another run made the key meanwhile, that key is the one to use.
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0) {
        sodium_memzero(key, sizeof key);
        if (errno == EEXIST)
            return true;
        *error = systemError(errno);
        return false;
    }
    const bool written = ::write(fd, key, sizeof key) == ssize_t(sizeof key) && ::fsync(fd) == 0;
    // Saved here because close can change errno before the message is made.
    const int writeErrno = errno;
    sodium_memzero(key, sizeof key);
    ::close(fd);
    // A partial file is removed because, left behind, it would exist: a later create would skip it
    // and loadKey would then reject it as damaged.
    if (!written) {
        ::unlink(native.constData());
        *error = systemError(writeErrno);
        return false;
    }
    return true;
}
} // namespace

QString defaultKeyPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/Vestaro/template.key");
}

bool loadKey(const QString &path, bool create, QByteArray *key, QString *error)
{
    QString ignored;
    // A null error is allowed; messages then go to a local and are dropped.
    if (!error)
        error = &ignored;
    if (!sodiumReady()) {
        *error = QStringLiteral("не удалось запустить библиотеку шифрования");
        return false;
    }
    if (create && !QFileInfo::exists(path) && !createKey(path, error))
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return false;
    }
    // One byte more than a key is asked for, so a longer file fails the size test as a shorter one
    // does: with the 32-byte key, a 40-byte file reads 33 bytes and is rejected.
    const QByteArray bytes = file.read(crypto_secretbox_KEYBYTES + 1);
    if (bytes.size() != crypto_secretbox_KEYBYTES) {
        *error = QStringLiteral("файл ключа повреждён: ") + path;
        return false;
    }
    *key = bytes;
    return true;
}

bool isSealed(QByteArrayView line)
{
    return line.startsWith(kMark);
}

QByteArray seal(const QByteArray &secret, const QByteArray &key)
{
    if (!sodiumReady() || key.size() != crypto_secretbox_KEYBYTES)
        return {};
    // One length byte, the secret, zeros up to a whole block.
    QByteArray plain(1, char(qMin<qsizetype>(secret.size(), 255)));
    // Secrets longer than 255 bytes keep only their first 255, since one byte holds the length.
    plain += secret.left(255);
    // A 10-byte secret gives 11 bytes plus 21 zeros, 32; a 31-byte secret gives exactly 32 and no
    // zeros; a 32-byte secret gives 33 plus 31 zeros, 64.
    plain.append(QByteArray((kPadBlock - plain.size() % kPadBlock) % kPadBlock, '\0'));

    // The nonce comes first, then the MAC and ciphertext that crypto_secretbox_easy writes after
    // it.
    QByteArray box(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + plain.size(), '\0');
    auto *nonce = reinterpret_cast<unsigned char *>(box.data());
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES, reinterpret_cast<const unsigned char *>(plain.constData()),
                          quint64(plain.size()), nonce, reinterpret_cast<const unsigned char *>(key.constData()));
    sodium_memzero(plain.data(), size_t(plain.size()));
    return QByteArray(kMark) + box.toBase64();
}

bool open(QByteArrayView line, const QByteArray &key, QByteArray *secret)
{
    if (!isSealed(line) || !sodiumReady() || key.size() != crypto_secretbox_KEYBYTES)
        return false;
    // Strict decoding: any character outside Base64 makes the line fail to open.
    const auto decoded = QByteArray::fromBase64Encoding(line.sliced(qsizetype(sizeof kMark - 1)).toByteArray(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return false;
    const QByteArray &box = *decoded;
    const qsizetype overhead = crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES;
    // A box no longer than nonce and MAC holds no plaintext to read the length byte from.
    if (box.size() <= overhead)
        return false;
    const auto *nonce = reinterpret_cast<const unsigned char *>(box.constData());
    QByteArray plain(box.size() - overhead, '\0');
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char *>(plain.data()), nonce + crypto_secretbox_NONCEBYTES,
                                   quint64(box.size() - crypto_secretbox_NONCEBYTES), nonce,
                                   reinterpret_cast<const unsigned char *>(key.constData()))
        != 0)
        return false;
    const qsizetype length = quint8(plain[0]);
    // The length byte must fit inside the decrypted block; the padding after the secret is
    // dropped.
    if (length > plain.size() - 1)
        return false;
    *secret = plain.mid(1, length);
    sodium_memzero(plain.data(), size_t(plain.size()));
    return true;
}

} // namespace TemplateSecret
