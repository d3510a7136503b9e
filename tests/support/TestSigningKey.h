#pragma once

#include <QByteArray>
#include <QString>

typedef struct evp_pkey_st EVP_PKEY;

// A fresh Ed25519 key pair for one test: the public half goes into the updater's configuration,
// the private half signs what the test serves.
class TestSigningKey {
public:
    TestSigningKey();
    ~TestSigningKey();
    TestSigningKey(const TestSigningKey&) = delete;
    TestSigningKey& operator=(const TestSigningKey&) = delete;

    QByteArray publicKey() const;                      // raw, 32 bytes
    QByteArray sign(const QByteArray& message) const;  // raw, 64 bytes
    QString signBase64(const QByteArray& message) const;

private:
    EVP_PKEY* key_;
};
