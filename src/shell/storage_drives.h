// The storage drives that clientdb.conf maps to PostgreSQL databases, made
// for a program's Dos.
#ifndef CLIENTDB_SHELL_STORAGE_DRIVES_H_
#define CLIENTDB_SHELL_STORAGE_DRIVES_H_

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "agency/agency_storage.h"
#include "batch/card_identity.h"
#include "dos/dos.h"
#include "platform/environment.h"
#include "platform/host_settings.h"

namespace clientdb {

// The agent's name on a database drive: the setting "agent", else the login
// name ($USER, $LOGNAME), else "agent".
std::string AgentName(const HostSettings& settings, const Environment& environment);

// The database drives of settings, handed to dos (null, and nothing handed,
// when there are none). Each drive's directory for its other files is made
// when missing. The result must outlive dos's use of it.
std::unique_ptr<AgencyStorageDrives> AttachStorageDrives(Dos& dos, const HostSettings& settings,
                                                         const Environment& environment);

// The vCard identity of the client files at location: CLIENTDB.UID beside
// them on a files drive (made when missing), the drive's row in its database
// on a database drive (storage: the program's database drives, or null).
// nullopt with error set when it cannot be had.
std::optional<CardIdentity> StorageCardIdentity(Dos& dos, AgencyStorageDrives* storage,
                                                std::string_view location, std::string& error);

}  // namespace clientdb

#endif  // CLIENTDB_SHELL_STORAGE_DRIVES_H_
