#include "users/PasswordStore.h"

#include <QByteArray>
#include <QStringList>

#include "users/SodiumLibrary.h"

namespace
{
const unsigned long long kOpsLimit = crypto_pwhash_OPSLIMIT_INTERACTIVE;
const size_t kMemLimit = crypto_pwhash_MEMLIMIT_INTERACTIVE;

// The highest cost of a stored hash that is checked: a few times today's,
// which the hashes of other Argon2 tools stay within. Beyond it a damaged or
// hostile file could make one check take minutes or gigabytes.
const unsigned long long kMaxOpsLimit = 4 * kOpsLimit;
const size_t kMaxMemLimit = 4 * kMemLimit;
const unsigned long long kMaxLanes = 16;

// The library's functions once it is set up; null without it, and then no
// hash is made and no password matches. Setting up again is only a check.
const SodiumFunctions* Sodium()
{
    const SodiumFunctions* sodium = SodiumLibrary().Functions();
    return sodium && sodium->sodium_init() >= 0 ? sodium : nullptr;
}

// A hash at today's cost that no password matches: zero salt, zero hash. A
// check against it takes as long as one against a real hash.
QByteArray NothingHash()
{
    const QByteArray zeroSalt = QByteArray(crypto_pwhash_SALTBYTES, '\0')
                                    .toBase64(QByteArray::Base64Encoding | QByteArray::OmitTrailingEquals);
    const QByteArray zeroHash
        = QByteArray(32, '\0').toBase64(QByteArray::Base64Encoding | QByteArray::OmitTrailingEquals);
    return QByteArrayLiteral("$argon2id$v=19$m=") + QByteArray::number(qulonglong(kMemLimit / 1024))
        + ",t=" + QByteArray::number(kOpsLimit) + ",p=1$" + zeroSalt + '$' + zeroHash;
}

// The bytes the hash is made from; wiped when they go.
class FoldedPassword
{
public:
    FoldedPassword(const SodiumFunctions& sodium, const QString& password)
        : m_sodium(sodium)
        , m_bytes(password.toCaseFolded().toUtf8())
    {
    }
    ~FoldedPassword() { m_sodium.sodium_memzero(m_bytes.data(), size_t(m_bytes.size())); }
    const char* Data() const { return m_bytes.constData(); }
    size_t Size() const { return size_t(m_bytes.size()); }

private:
    const SodiumFunctions& m_sodium;
    QByteArray m_bytes;
};
}

QString HashPassword(const QString& password)
{
    const SodiumFunctions* sodium = Sodium();
    if (!sodium)
        return QString();
    const FoldedPassword folded(*sodium, password);
    char encoded[crypto_pwhash_STRBYTES];
    if (sodium->crypto_pwhash_str(encoded, folded.Data(), folded.Size(), kOpsLimit, kMemLimit) != 0)
        return QString();
    return QString::fromLatin1(encoded);
}

bool IsClearPassword(const QString& stored)
{
    return !stored.startsWith(QLatin1String("$argon2"));
}

bool IsReadablePassword(const QString& stored)
{
    if (IsClearPassword(stored))
        return true;
    // "$argon2id$v=19$m=65536,t=2,p=1$salt$hash"
    const QStringList parts = stored.split(QLatin1Char('$'));
    if (stored.toLatin1().size() >= qsizetype(crypto_pwhash_STRBYTES) || parts.size() != 6
        || (parts[1] != QLatin1String("argon2id") && parts[1] != QLatin1String("argon2i"))
        || parts[2] != QLatin1String("v=19"))
        return false;
    const QStringList costs = parts[3].split(QLatin1Char(','));
    if (costs.size() != 3)
        return false;
    // Each cost is a whole number of at most nine digits, within its ceiling.
    const auto cost = [&costs](int i, const char* name, qulonglong ceiling) {
        const QString text = costs[i];
        const QString prefix = QLatin1String(name) + QLatin1Char('=');
        if (!text.startsWith(prefix) || text.size() > prefix.size() + 9)
            return false;
        bool ok = false;
        const qulonglong value = text.mid(prefix.size()).toULongLong(&ok, 10);
        return ok && value >= 1 && value <= ceiling;
    };
    return cost(0, "m", kMaxMemLimit / 1024) && cost(1, "t", kMaxOpsLimit) && cost(2, "p", kMaxLanes);
}

void CheckNoPassword(const QString& typed)
{
    static const QByteArray nothing = NothingHash();
    const SodiumFunctions* sodium = Sodium();
    if (!sodium || nothing.isEmpty())
        return;
    const FoldedPassword folded(*sodium, typed);
    [[maybe_unused]] const int matched
        = sodium->crypto_pwhash_str_verify(nothing.constData(), folded.Data(), folded.Size());
}

bool CheckPassword(const QString& stored, const QString& typed)
{
    const SodiumFunctions* sodium = Sodium();
    if (!sodium)
        return false;
    if (!IsReadablePassword(stored)) {
        CheckNoPassword(typed);
        return false;
    }
    const FoldedPassword folded(*sodium, typed);
    if (IsClearPassword(stored)) {
        CheckNoPassword(typed);
        const FoldedPassword expected(*sodium, stored);
        return folded.Size() == expected.Size()
            && sodium->sodium_memcmp(folded.Data(), expected.Data(), folded.Size()) == 0;
    }
    const QByteArray encoded = stored.toLatin1();
    return sodium->crypto_pwhash_str_verify(encoded.constData(), folded.Data(), folded.Size()) == 0;
}

bool PasswordNeedsRenewal(const QString& stored)
{
    if (IsClearPassword(stored))
        return true;
    const SodiumFunctions* sodium = Sodium();
    if (!sodium)
        return false;
    const QByteArray encoded = stored.toLatin1();
    if (!encoded.startsWith(crypto_pwhash_argon2id_STRPREFIX))
        return true;
    return sodium->crypto_pwhash_str_needs_rehash(encoded.constData(), kOpsLimit, kMemLimit) == 1;
}
