#include "update/appcast/Ed25519.h"

#include <QFile>

#include <openssl/evp.h>

#include <memory>

namespace {

QByteArray decodeExact(const QString& base64, int size)
{
    const QString text = base64.trimmed();
    // Base64 is ASCII; anything else is not a key or a signature.
    for (QChar c : text) {
        if (c.unicode() > 0x7f)
            return {};
    }
    const auto decoded = QByteArray::fromBase64Encoding(text.toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != size)
        return {};
    return decoded.decoded;
}

struct PkeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct MdCtxFree {
    void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};

} // namespace

namespace Ed25519 {

QByteArray decodePublicKey(const QString& base64)
{
    return decodeExact(base64, PublicKeySize);
}

QByteArray decodeSignature(const QString& base64)
{
    return decodeExact(base64, SignatureSize);
}

bool verify(QByteArrayView message, QByteArrayView signature, QByteArrayView publicKey)
{
    if (signature.size() != SignatureSize || publicKey.size() != PublicKeySize)
        return false;
    std::unique_ptr<EVP_PKEY, PkeyFree> key(EVP_PKEY_new_raw_public_key(
        EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char*>(publicKey.data()),
        static_cast<size_t>(publicKey.size())));
    std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
    if (!key || !ctx)
        return false;
    if (EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return false;
    static const unsigned char empty = 0;
    const auto* data = message.isEmpty() ? &empty : reinterpret_cast<const unsigned char*>(message.data());
    return EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature.data()),
                            static_cast<size_t>(signature.size()), data,
                            static_cast<size_t>(message.size())) == 1;
}

bool verifyFile(const QString& path, QByteArrayView signature, QByteArrayView publicKey)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const qint64 size = file.size();
    if (size == 0)
        return verify({}, signature, publicKey);
    const uchar* mapped = file.map(0, size);
    if (!mapped)
        return false;
    const bool ok = verify(QByteArrayView(mapped, size), signature, publicKey);
    file.unmap(const_cast<uchar*>(mapped));
    return ok;
}

} // namespace Ed25519
