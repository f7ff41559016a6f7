// The identity that gives every exported vCard a UID that stays the same
// for the same client across exports: 16 random bytes made once for the
// client files of a storage drive and kept beside them in CLIENTDB.UID, our
// own file (one line: 32 hexadecimal digits, CR LF). A client's UID is
// urn:uuid: with the identity and the client number (its MASTER record
// number) in one UUID of version 8 (RFC 9562): the identity's first 12
// bytes, then its last 4 bytes exclusive-or the client number, the version
// and variant bits set.
#ifndef CLIENTDB_BATCH_CARD_IDENTITY_H_
#define CLIENTDB_BATCH_CARD_IDENTITY_H_

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace clientdb {

inline constexpr char kCardIdentityFile[] = "CLIENTDB.UID";

using CardIdentity = std::array<uint8_t, 16>;

// The identity in the file at host_path, made and written there (through a
// synced temporary file, renamed) when the file is missing. nullopt with
// error set when it cannot be read, is damaged, or cannot be written.
std::optional<CardIdentity> LoadCardIdentity(const std::string& host_path, std::string& error);

// The file's text for an identity, and back (nullopt when damaged).
std::string CardIdentityText(const CardIdentity& identity);
std::optional<CardIdentity> ParseCardIdentity(std::string_view text);

// "urn:uuid:xxxxxxxx-xxxx-8xxx-yxxx-xxxxxxxxxxxx" of a client.
std::string ClientCardUid(const CardIdentity& identity, int client_number);

}  // namespace clientdb

#endif  // CLIENTDB_BATCH_CARD_IDENTITY_H_
