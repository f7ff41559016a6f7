/*
 * Keeps one random identity in a small text file and derives each client's UID from it.
 * LoadCardIdentity reads and parses the file, or makes and writes a new identity when there is
 * none; ClientCardUid then mixes in the client number without touching a file. The same identity
 * and number therefore give the same UID each time.
 */
#include "batch/card_identity.h"

#include <cstdio>

#include "platform/host_files.h"
#include "platform/random_bytes.h"

namespace clientdb {
namespace {

constexpr char kHex[] = "0123456789abcdef";
constexpr size_t kMaxFileSize = 64;  // the line and room for a blank or two

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool WriteIdentity(const std::string& host_path, const CardIdentity& identity) {
  const std::string temporary = host_path + ".new";
  HostFile file;
  // The chain stops at the first step that fails, so the rename is reached only once the bytes are
  // synced and the file is closed. A failure before it leaves host_path as it was.
  return file.Open(temporary, HostFile::Mode::kCreateTruncate) == kDosOk &&
         file.Append(CardIdentityText(identity)).error == kDosOk && file.Sync() == kDosOk &&
         file.Close() == kDosOk && RenameFile(temporary, host_path) == kDosOk;
}

}  // namespace

std::string CardIdentityText(const CardIdentity& identity) {
  std::string text;
  for (uint8_t byte : identity) {
    text += kHex[byte >> 4];
    text += kHex[byte & 15];
  }
  return text + "\r\n";
}

std::optional<CardIdentity> ParseCardIdentity(std::string_view text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) {
    text.remove_suffix(1);
  }
  // Only trailing blanks were cut: a leading one makes 33 characters, and the text counts as
  // damaged.
  if (text.size() != 32) return std::nullopt;
  CardIdentity identity{};
  for (size_t i = 0; i < identity.size(); ++i) {
    const int high = HexValue(text[2 * i]);
    const int low = HexValue(text[2 * i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    // The digits a7 give 10 * 16 + 7 = 167.
    identity[i] = static_cast<uint8_t>(high * 16 + low);
  }
  return identity;
}

std::optional<CardIdentity> LoadCardIdentity(const std::string& host_path, std::string& error) {
  HostFile file;
  const int opened = file.Open(host_path, HostFile::Mode::kRead);
  if (opened == kDosOk) {
    std::string text(kMaxFileSize, '\0');
    text.resize(file.ReadAt(0, text.data(), text.size()).count);
    std::optional<CardIdentity> identity = ParseCardIdentity(text);
    if (!identity) {
      error = host_path +
              " is damaged: it should hold the 32 hexadecimal digits that the "
              "exported vCards' UIDs are made from";
    }
    return identity;
  }
  // Only a missing file leads to a new identity. Making one after another error could replace an
  // existing identity and so change the UIDs already exported.
  if (opened != kDosFileNotFound) {
    error = host_path + " cannot be read (" + DosErrorMessage(opened) + ")";
    return std::nullopt;
  }
  CardIdentity identity{};
  if (!FillRandomBytes(identity)) {
    error = "the system gave no random bytes for " + host_path;
    return std::nullopt;
  }
  if (!WriteIdentity(host_path, identity)) {
    error = host_path + " cannot be written";
    return std::nullopt;
  }
  return identity;
}

std::string ClientCardUid(const CardIdentity& identity, int client_number) {
  CardIdentity bytes = identity;
  const auto number = static_cast<uint32_t>(client_number);
  for (int i = 0; i < 4; ++i) {
    // Client 300 is 0x0000012C: byte 14 is combined with 0x01 and byte 15 with 0x2C. The version
    // and variant bits lie in other bytes, so under one identity different numbers give different
    // UIDs.
    bytes[static_cast<size_t>(12 + i)] ^= static_cast<uint8_t>(number >> (24 - 8 * i));
  }
  bytes[6] = static_cast<uint8_t>((bytes[6] & 0x0F) | 0x80);  // version 8
  bytes[8] = static_cast<uint8_t>((bytes[8] & 0x3F) | 0x80);  // variant 10
  std::string text = "urn:uuid:";
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
    text += kHex[bytes[i] >> 4];
    text += kHex[bytes[i] & 15];
  }
  return text;
}

}  // namespace clientdb
