#include "users/PasswordStore.h"

#include <QByteArray>

#include <sodium.h>

namespace
{
const unsigned long long kOpsLimit = crypto_pwhash_OPSLIMIT_INTERACTIVE;
const size_t kMemLimit = crypto_pwhash_MEMLIMIT_INTERACTIVE;

bool SodiumReady()
{
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// The bytes the hash is made from; wiped when they go.
class FoldedPassword
{
public:
    explicit FoldedPassword(const QString& password)
        : m_bytes(password.toCaseFolded().toUtf8())
    {
    }
    ~FoldedPassword() { sodium_memzero(m_bytes.data(), size_t(m_bytes.size())); }
    const char* Data() const { return m_bytes.constData(); }
    size_t Size() const { return size_t(m_bytes.size()); }

private:
    QByteArray m_bytes;
};
}

QString HashPassword(const QString& password)
{
    if (!SodiumReady())
        return QString();
    const FoldedPassword folded(password);
    char encoded[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(encoded, folded.Data(), folded.Size(), kOpsLimit, kMemLimit) != 0)
        return QString();
    return QString::fromLatin1(encoded);
}

bool IsClearPassword(const QString& stored)
{
    return !stored.startsWith(QLatin1String("$argon2"));
}

bool CheckPassword(const QString& stored, const QString& typed)
{
    if (!SodiumReady())
        return false;
    const FoldedPassword folded(typed);
    if (IsClearPassword(stored)) {
        const FoldedPassword expected(stored);
        return folded.Size() == expected.Size() && sodium_memcmp(folded.Data(), expected.Data(), folded.Size()) == 0;
    }
    const QByteArray encoded = stored.toLatin1();
    if (encoded.size() >= crypto_pwhash_STRBYTES)
        return false;
    return crypto_pwhash_str_verify(encoded.constData(), folded.Data(), folded.Size()) == 0;
}

bool PasswordNeedsRenewal(const QString& stored)
{
    if (IsClearPassword(stored))
        return true;
    if (!SodiumReady())
        return false;
    const QByteArray encoded = stored.toLatin1();
    if (!encoded.startsWith(crypto_pwhash_argon2id_STRPREFIX))
        return true;
    return crypto_pwhash_str_needs_rehash(encoded.constData(), kOpsLimit, kMemLimit) == 1;
}
