#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// Ed25519 checks with OpenSSL: the signature of an update file against the key built into the
// program. Pure Ed25519 signs the whole message and OpenSSL takes it in one call, so a file is
// checked as one piece: mapped read-only, its pages come from the file and can be dropped again.
namespace Ed25519 {

inline constexpr int PublicKeySize = 32;
inline constexpr int SignatureSize = 64;

// The raw key from its base64 text; empty when the text is not exactly one 32-byte key.
QByteArray decodePublicKey(const QString& base64);
// The raw signature from its base64 text; empty when it is not exactly 64 bytes.
QByteArray decodeSignature(const QString& base64);

bool verify(QByteArrayView message, QByteArrayView signature, QByteArrayView publicKey);
// Checks all of the open file fd refers to (read from the descriptor, never through a path);
// false when it cannot be read. It takes long for a large file: call it off the windows' thread.
bool verifyDescriptor(int fd, QByteArrayView signature, QByteArrayView publicKey);

} // namespace Ed25519
