#include "update/appcast/Ed25519.h"

#include <openssl/evp.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <sys/mman.h>
#include <sys/stat.h>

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

constexpr size_t UnmapStep = size_t(32) << 20;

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

bool verifyDescriptor(int fd, QByteArrayView signature, QByteArrayView publicKey)
{
    struct stat st = {};
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0)
        return false;
    if (st.st_size == 0)
        return verify({}, signature, publicKey);
    if (quint64(st.st_size) > quint64(std::numeric_limits<qsizetype>::max()))
        return false;
    const auto size = static_cast<size_t>(st.st_size);
    // Shared and read-only: the pages are the file's own cached ones, not a copy, read once in order.
    void* mapped = ::mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
    if (mapped == MAP_FAILED)
        return false;
    ::madvise(mapped, size, MADV_SEQUENTIAL);
    const bool ok = verify(QByteArrayView(static_cast<const char*>(mapped), qsizetype(size)), signature, publicKey);
    // Piece by piece: unmapping hundreds of megabytes at once holds the process's memory map for
    // tens of milliseconds, and every thread that needs a page meanwhile, the windows' too, waits.
    for (size_t at = 0; at < size; at += UnmapStep)
        ::munmap(static_cast<char*>(mapped) + at, std::min(UnmapStep, size - at));
    return ok;
}

} // namespace Ed25519
