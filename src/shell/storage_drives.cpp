/*
 * Connects a program's Dos to the database drives named in the host settings and finds the card
 * identity for a client file location. AttachStorageDrives builds the drives object, and
 * StorageCardIdentity later takes that same object to learn whether a location lies on a database
 * drive. A drive without a database context gets its identity from a file, the others from their
 * database connection.
 */
#include "shell/storage_drives.h"

#include "agency/card_identity_store.h"
#include "platform/host_files.h"
#include "platform/random_bytes.h"

namespace clientdb {

std::string AgentName(const HostSettings& settings, const Environment& environment) {
  if (!settings.agent.empty()) return settings.agent;
  for (const char* variable : {"USER", "LOGNAME"}) {
    // A variable that is set but empty is passed over: with USER empty and LOGNAME "ann" the
    // result is "ann".
    if (std::optional<std::string> name = environment(variable); name && !name->empty()) {
      return *name;
    }
  }
  return "agent";
}

std::unique_ptr<AgencyStorageDrives> AttachStorageDrives(Dos& dos, const HostSettings& settings,
                                                         const Environment& environment) {
  bool any = false;
  for (size_t d = 0; d < settings.databases.size(); ++d) {
    // A drive counts only when it has both a database and a drive entry; the second loop must
    // apply the same test, because it dereferences drives[d].
    if (settings.databases[d].empty() || !settings.drives[d]) continue;
    any = true;
    const std::string& directory = settings.drives[d]->directory;
    if (!IsDirectory(directory)) MakeDirectory(directory);
  }
  if (!any) return nullptr;
  auto drives = std::make_unique<AgencyStorageDrives>(
      settings.databases, AgentName(settings, environment), dos.clock());
  for (size_t d = 0; d < settings.databases.size(); ++d) {
    if (settings.databases[d].empty() || !settings.drives[d]) continue;
    // The position in the settings serves as the drive number.
    drives->set_cache_directory(static_cast<int>(d), settings.drives[d]->directory);
  }
  dos.set_storage_drives(drives.get());
  return drives;
}

std::optional<CardIdentity> StorageCardIdentity(Dos& dos, AgencyStorageDrives* storage,
                                                std::string_view location, std::string& error) {
  // No storage object and a drive without a context both give null here, so both take the file
  // path below.
  AgencyDriveContext* context =
      storage == nullptr ? nullptr : storage->context(StorageDriveOf(dos, location));
  if (context == nullptr) {
    std::string path;
    if (dos.ResolveName(std::string(location) + kCardIdentityFile, path) != kDosOk) {
      error = std::string(kCardIdentityFile) + " has no place on the Client Storage drive";
      return std::nullopt;
    }
    return LoadCardIdentity(path, error);
  }
  // Every agent of a database drive gives a client the same UID.
  if (!context->Ready()) {
    error = "the database of the Client Storage drive cannot be used: " + context->last_error();
    return std::nullopt;
  }
  CardIdentity fresh{};
  if (!FillRandomBytes(fresh)) {
    error = "the system gave no random bytes for the card identity";
    return std::nullopt;
  }
  std::string fresh_text = CardIdentityText(fresh);
  // Keeps only the text before the first carriage return. CardIdentityText must supply one, since
  // resize would throw on npos.
  fresh_text.resize(fresh_text.find('\r'));
  std::string text;
  if (const AgencyStatus status = DriveCardIdentity(context->connection(), fresh_text, text);
      !status.ok()) {
    error = "the card identity cannot be read from the database: " + status.message;
    return std::nullopt;
  }
  // The identity returned is parsed from the text the database call gave back, not taken from the
  // fresh bytes.
  std::optional<CardIdentity> identity = ParseCardIdentity(text);
  if (!identity) {
    error =
        "clientdb.card_identity is damaged: it should hold the 32 hexadecimal digits that "
        "the exported vCards' UIDs are made from";
  }
  return identity;
}

}  // namespace clientdb
