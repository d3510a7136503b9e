#include "TestSigningKey.h"

#include <openssl/evp.h>

#include <memory>

TestSigningKey::TestSigningKey()
    : key_(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"))
{
    if (!key_)
        qFatal("TestSigningKey: no Ed25519 key");
}

TestSigningKey::~TestSigningKey()
{
    EVP_PKEY_free(key_);
}

QByteArray TestSigningKey::publicKey() const
{
    QByteArray raw(32, '\0');
    size_t size = static_cast<size_t>(raw.size());
    if (EVP_PKEY_get_raw_public_key(key_, reinterpret_cast<unsigned char*>(raw.data()), &size) != 1)
        qFatal("TestSigningKey: no public key");
    raw.resize(static_cast<qsizetype>(size));
    return raw;
}

QByteArray TestSigningKey::sign(const QByteArray& message) const
{
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    QByteArray signature(64, '\0');
    size_t size = static_cast<size_t>(signature.size());
    if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key_) != 1
        || EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(signature.data()), &size,
                          reinterpret_cast<const unsigned char*>(message.constData()),
                          static_cast<size_t>(message.size())) != 1)
        qFatal("TestSigningKey: signing failed");
    return signature;
}

QString TestSigningKey::signBase64(const QByteArray& message) const
{
    return QString::fromLatin1(sign(message).toBase64());
}
