// GLib's D-Bus headers name a struct member `signals`, which Qt defines as a
// keyword, so the keyring library is included before anything of Qt's.
#pragma push_macro("signals")
#undef signals
#include <libsecret/secret.h>
#pragma pop_macro("signals")

#include "Platform/Dropbox/SecretServiceTokenStore.h"
#include <QByteArray>

namespace platform {

namespace {

// The entry with a null name ends the attribute list. Being a function-local static, the schema is
// built on first use and stays valid for every later call.
const SecretSchema *schema() {
    static const SecretSchema value = {SecretServiceTokenStore::schemaName, SECRET_SCHEMA_NONE,
        {{"appKey", SECRET_SCHEMA_ATTRIBUTE_STRING}, {"kind", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    return &value;
}

// save pairs these by index with its token values, so the order matters.
const char *const kinds[] = {"access", "refresh"};

/// The secret of one kind; `failed` set when the keyring did not answer.
std::optional<QString> lookup(const QByteArray &appKey, const char *kind, bool *failed) {
    // A null secret alone is ambiguous; only the error tells a silent keyring from a missing
    // entry.
    GError *error = nullptr;
    gchar *secret = secret_password_lookup_sync(schema(), nullptr, &error, "appKey", appKey.constData(), "kind", kind, nullptr);
    if (error) {
        g_error_free(error);
        *failed = true;
        return std::nullopt;
    }
    // `failed` is left as it was, so load can share one flag between two lookups.
    if (!secret) {
        return std::nullopt;
    }
    const QString text = QString::fromUtf8(secret);
    // Memory from libsecret must go back through its own function, which also wipes it.
    secret_password_free(secret);
    return text;
}

// An entry with the same attributes is replaced. The label is only for display, for example
// "Ondrix Dropbox access token".
bool store(const QByteArray &appKey, const char *kind, const QString &secret) {
    GError *error = nullptr;
    const QByteArray label = "Ondrix Dropbox " + QByteArray(kind) + " token";
    const gboolean stored = secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, label.constData(),
        secret.toUtf8().constData(), nullptr, &error, "appKey", appKey.constData(), "kind", kind, nullptr);
    if (error) {
        qWarning("Dropbox: the keyring refused to keep a token: %s", error->message);
        g_error_free(error);
        return false;
    }
    return stored;
}

void clear(const QByteArray &appKey, const char *kind) {
    GError *error = nullptr;
    secret_password_clear_sync(schema(), nullptr, &error, "appKey", appKey.constData(), "kind", kind, nullptr);
    if (error) {
        g_error_free(error);
    }
}

} // namespace

// Part of what lookups match, so changing it would hide the tokens already kept.
const char *const SecretServiceTokenStore::schemaName = "com.tarvelo.ondrixfoundation.DropboxToken";

SecretServiceTokenStore::SecretServiceTokenStore() = default;
SecretServiceTokenStore::~SecretServiceTokenStore() = default;

// Finding nothing still counts as available; only an error does not.
bool SecretServiceTokenStore::isAvailable() {
    bool failed = false;
    (void)lookup(QByteArrayLiteral("availability-check"), "access", &failed);
    return !failed;
}

// If either lookup fails, neither token is returned, so half a pair is not mistaken for the whole.
// A token that is merely absent comes back empty.
std::optional<DropboxTokens> SecretServiceTokenStore::load(const QString &appKey) {
    bool failed = false;
    const QByteArray key = appKey.toUtf8();
    const std::optional<QString> access = lookup(key, kinds[0], &failed);
    const std::optional<QString> refresh = lookup(key, kinds[1], &failed);
    if (failed || (!access && !refresh)) {
        return std::nullopt;
    }
    return DropboxTokens{access.value_or(QString()), refresh.value_or(QString())};
}

bool SecretServiceTokenStore::save(const QString &appKey, const DropboxTokens &tokens) {
    const QByteArray key = appKey.toUtf8();
    bool ok = true;
    const QString *values[] = {&tokens.accessToken, &tokens.refreshToken};
    for (int i = 0; i < 2; ++i) {
        // Clearing keeps an old refresh token from staying beside a new access token.
        if (values[i]->isEmpty()) {
            clear(key, kinds[i]);
        } else {
            // store stands before `ok`, so the second token is tried even when the first was
            // refused.
            ok = store(key, kinds[i], *values[i]) && ok;
        }
    }
    return ok;
}

void SecretServiceTokenStore::remove(const QString &appKey) {
    const QByteArray key = appKey.toUtf8();
    for (const char *kind : kinds) {
        clear(key, kind);
    }
}

} // namespace platform
