#include "shell/storage_drives.h"

#include "platform/host_files.h"

namespace clientdb {

std::string AgentName(const HostSettings& settings, const Environment& environment) {
  if (!settings.agent.empty()) return settings.agent;
  for (const char* variable : {"USER", "LOGNAME"}) {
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
    if (settings.databases[d].empty() || !settings.drives[d]) continue;
    any = true;
    const std::string& directory = settings.drives[d]->directory;
    if (!IsDirectory(directory)) MakeDirectory(directory);
  }
  if (!any) return nullptr;
  auto drives = std::make_unique<AgencyStorageDrives>(
      settings.databases, AgentName(settings, environment), dos.clock());
  dos.set_storage_drives(drives.get());
  return drives;
}

}  // namespace clientdb
