#include "BundleSignature.h"

#include "BundleFiles.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <sodium.h>

namespace BundleSignature {
namespace {

// The PKCS#8 wrapping of an Ed25519 private key (RFC 8410), before its 32-byte seed.
constexpr char Pkcs8Prefix[] = "\x30\x2e\x02\x01\x00\x30\x05\x06\x03\x2b\x65\x70\x04\x22\x04\x20";
constexpr qsizetype Pkcs8PrefixSize = sizeof(Pkcs8Prefix) - 1;
constexpr qint64 MaximumSignatureFileBytes = 4096;

Error failure(const QString &description) {
    return Error{QStringLiteral("BundleSignature"), 1, description};
}

bool sodiumReady() {
    static const bool ready = sodium_init() >= 0;
    return ready;
}

const unsigned char *bytes(const QByteArray &data) {
    return reinterpret_cast<const unsigned char *>(data.constData());
}

unsigned char *bytes(QByteArray &data) {
    return reinterpret_cast<unsigned char *>(data.data());
}

Result<QByteArray> digestOf(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return failure(QStringLiteral("cannot read ") + path + QStringLiteral(": ") + file.errorString());
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file))
        return failure(QStringLiteral("cannot read ") + path);
    return hash.result().toHex();
}

} // namespace

KeyPair generate() {
    KeyPair keys{QByteArray(crypto_sign_PUBLICKEYBYTES, Qt::Uninitialized),
                 QByteArray(crypto_sign_SECRETKEYBYTES, Qt::Uninitialized)};
    if (!sodiumReady() || crypto_sign_keypair(bytes(keys.publicKey), bytes(keys.secretKey)) != 0)
        return {};
    return keys;
}

Result<QByteArray> readSecretKey(const QString &pemPath) {
    QFile file(pemPath);
    if (!file.open(QIODevice::ReadOnly))
        return failure(QStringLiteral("cannot read the key ") + pemPath + QStringLiteral(": ") + file.errorString());
    const QByteArray pem = file.read(16384);
    const QByteArray begin = "-----BEGIN PRIVATE KEY-----";
    const QByteArray end = "-----END PRIVATE KEY-----";
    const qsizetype from = pem.indexOf(begin);
    const qsizetype to = pem.indexOf(end);
    if (from < 0 || to < from)
        return failure(pemPath + QStringLiteral(" holds no PEM private key"));
    const QByteArray der = QByteArray::fromBase64(pem.mid(from + begin.size(), to - from - begin.size()).trimmed());
    if (der.size() != Pkcs8PrefixSize + crypto_sign_SEEDBYTES || !der.startsWith(QByteArray(Pkcs8Prefix, Pkcs8PrefixSize)))
        return failure(pemPath + QStringLiteral(" is not an Ed25519 private key"));
    QByteArray publicKey(crypto_sign_PUBLICKEYBYTES, Qt::Uninitialized);
    QByteArray secretKey(crypto_sign_SECRETKEYBYTES, Qt::Uninitialized);
    if (!sodiumReady()
        || crypto_sign_seed_keypair(bytes(publicKey), bytes(secretKey), bytes(der) + Pkcs8PrefixSize) != 0)
        return failure(QStringLiteral("libsodium could not derive the key"));
    return secretKey;
}

QByteArray secretKeyPem(const QByteArray &secretKey) {
    const QByteArray der = QByteArray(Pkcs8Prefix, Pkcs8PrefixSize) + secretKey.left(crypto_sign_SEEDBYTES);
    return "-----BEGIN PRIVATE KEY-----\n" + der.toBase64() + "\n-----END PRIVATE KEY-----\n";
}

QByteArray publicKey(const QByteArray &secretKey) {
    return secretKey.size() == crypto_sign_SECRETKEYBYTES ? secretKey.right(crypto_sign_PUBLICKEYBYTES) : QByteArray();
}

Result<QByteArray> canonicalList(const QString &bundlePath, const QString &identifier,
                                 const QString &teamIdentifier) {
    if (identifier.contains(u'\n') || teamIdentifier.contains(u'\n'))
        return failure(QStringLiteral("line break in the identifier or team"));
    const Result<QList<BundleFiles::Item>> items = BundleFiles::list(bundlePath);
    if (!items)
        return items.error();
    QByteArray list = "vellora-bundle-signature 1\nidentifier " + identifier.toUtf8() + "\nteam "
                      + teamIdentifier.toUtf8() + '\n';
    const QDir bundle(bundlePath);
    for (const BundleFiles::Item &item : items.value()) {
        if (item.path == QFile::encodeName(FileName))
            continue;
        if (item.path.contains('\n') || item.path.contains('\r'))
            return failure(QStringLiteral("line break in a file name"));
        const QString path = bundle.filePath(QFile::decodeName(item.path));
        QByteArray digest = "-";
        char kind = 'd';
        if (item.kind == BundleFiles::Kind::file) {
            kind = 'f';
            const Result<QByteArray> content = digestOf(path);
            if (!content)
                return content.error();
            digest = content.value();
        } else if (item.kind == BundleFiles::Kind::link) {
            kind = 'l';
            const Result<QByteArray> target = BundleFiles::linkText(path);
            if (!target)
                return target.error();
            digest = QCryptographicHash::hash(target.value(), QCryptographicHash::Sha256).toHex();
        }
        list += kind + QByteArray(" 0") + QByteArray::number(item.mode, 8) + ' ' + digest + ' ' + item.path + '\n';
    }
    return list;
}

Result<void> sign(const QString &bundlePath, const QString &identifier, const QString &teamIdentifier,
                  const QByteArray &secretKey) {
    if (!sodiumReady() || secretKey.size() != crypto_sign_SECRETKEYBYTES)
        return failure(QStringLiteral("not an Ed25519 secret key"));
    const Result<QByteArray> list = canonicalList(bundlePath, identifier, teamIdentifier);
    if (!list)
        return list.error();
    QByteArray signature(crypto_sign_BYTES, Qt::Uninitialized);
    crypto_sign_detached(bytes(signature), nullptr, bytes(list.value()), static_cast<unsigned long long>(list.value().size()),
                         bytes(secretKey));
    QSaveFile file(QDir(bundlePath).filePath(FileName));
    if (!file.open(QIODevice::WriteOnly) || file.write(signature.toBase64() + '\n') < 0 || !file.commit())
        return failure(QStringLiteral("cannot write the signature: ") + file.errorString());
    return {};
}

Result<void> verify(const QString &bundlePath, const QString &identifier, const QString &teamIdentifier,
                    const QList<QByteArray> &publicKeys) {
    if (!sodiumReady())
        return failure(QStringLiteral("libsodium could not start"));
    QFile file(QDir(bundlePath).filePath(FileName));
    if (!file.open(QIODevice::ReadOnly))
        return failure(QStringLiteral("the bundle is not signed"));
    const QByteArray signature = QByteArray::fromBase64(file.read(MaximumSignatureFileBytes).trimmed());
    if (signature.size() != crypto_sign_BYTES)
        return failure(QStringLiteral("the signature file holds no signature"));
    const Result<QByteArray> list = canonicalList(bundlePath, identifier, teamIdentifier);
    if (!list)
        return list.error();
    for (const QByteArray &key : publicKeys) {
        if (key.size() == crypto_sign_PUBLICKEYBYTES
            && crypto_sign_verify_detached(bytes(signature), bytes(list.value()),
                                           static_cast<unsigned long long>(list.value().size()), bytes(key)) == 0)
            return {};
    }
    return failure(QStringLiteral("the signature does not match the bundle, or no trusted key made it"));
}

} // namespace BundleSignature
