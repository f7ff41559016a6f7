// A fuzzed restore plan CLIENTDB.RST on a storage drive, carried out as the
// program carries it out when it opens the drive's files. The input is the
// plan; "%O" in it stands for the absolute path of a directory outside the
// drive, so that paths out of the drive are reached. The drive holds client
// files, copies, an installation file and symbolic links that lead out of it.
// Whatever the plan says, nothing outside the drive may change (the outside
// directory and the directory above both), and the drive's other files stay
// as they are; a plan that the reader refuses changes nothing at all.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "journal/restore_plan.h"
#include "fuzz_support.h"

namespace {

namespace fs = std::filesystem;

std::map<std::string, std::string> Snapshot(const fs::path& directory) {
  std::map<std::string, std::string> entries;
  std::error_code error;
  for (auto it = fs::recursive_directory_iterator(directory, error);
       it != fs::recursive_directory_iterator(); it.increment(error)) {
    const fs::path& path = it->path();
    std::string& seen = entries[path.string()];
    if (it->is_symlink(error)) {
      seen = "-> " + fs::read_symlink(path, error).string();
      it.disable_recursion_pending();
    } else if (it->is_regular_file(error)) {
      seen = clientdb::fuzz::ReadHostFile(path);
    } else {
      seen = "(directory)";
    }
  }
  return entries;
}

std::string WithOutside(std::string_view input, const std::string& outside) {
  std::string plan;
  for (size_t i = 0; i < input.size(); ++i) {
    if (input[i] == '%' && i + 1 < input.size() && input[i + 1] == 'O') {
      plan += outside;
      ++i;
    } else {
      plan += input[i];
    }
  }
  return plan;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  clientdb::fuzz::TempHome root;
  const fs::path drive = fs::path(root.path()) / "drive";
  const fs::path outside = fs::path(root.path()) / "outside";
  fs::create_directories(drive / "SUB");
  fs::create_directories(outside);
  root.Write("outside/victim.txt", "victim");
  root.Write("outside/MASTER.KEY", "a key file outside");
  root.Write("outside/MASTER.KEY.restoring", "a copy outside");
  root.Write("above.txt", "beside the drive");
  for (const char* name : {"MASTER.KEY", "MASTER.DTA", "NOTES.DTA", "POLICY.KEY", "CLIENT.DB"}) {
    root.Write(std::string("drive/") + name, name);
  }
  root.Write("drive/MASTER.KEY.restoring", "the backup's MASTER.KEY");
  root.Write("drive/POLICY.KEY.restoring", "the backup's POLICY.KEY");
  root.Write("drive/CONTROL.FIL", "the installation");
  root.Write("drive/SUB/X.KEY", "below the drive");
  std::error_code ignored;
  fs::create_symlink(outside / "victim.txt", drive / "LINK.KEY", ignored);
  fs::create_symlink(outside / "MASTER.KEY.restoring", drive / "NOTES.DTA.restoring", ignored);
  fs::create_symlink(outside, drive / "OUT", ignored);
  fs::create_symlink(drive / "MASTER.DTA", drive / "AGENT.DTA", ignored);

  const std::string plan = WithOutside(
      std::string_view(reinterpret_cast<const char*>(data), size), outside.string());
  root.Write("drive/CLIENTDB.RST", plan);

  const auto outside_before = Snapshot(outside);
  const auto drive_before = Snapshot(drive);
  const auto root_entries = [&] {
    std::map<std::string, std::string> entries;
    for (const auto& entry : fs::directory_iterator(root.path())) {
      entries[entry.path().string()] =
          entry.is_regular_file() ? clientdb::fuzz::ReadHostFile(entry.path()) : "";
    }
    return entries;
  };
  const auto root_before = root_entries();

  const bool refused = clientdb::ReadRestorePlan(drive.string()).state ==
                       clientdb::RestorePlanFound::State::kRefused;
  const clientdb::RestorePlanOutcome outcome = clientdb::FinishRestorePlan(drive.string());
  if (refused != outcome.refused) std::abort();

  if (Snapshot(outside) != outside_before || root_entries() != root_before) {
    std::fprintf(stderr, "the plan changed files outside its drive\n");
    std::abort();
  }
  const auto drive_after = Snapshot(drive);
  if (refused && drive_after != drive_before) {
    std::fprintf(stderr, "a refused plan changed the drive\n");
    std::abort();
  }
  for (const auto& [path, bytes] : drive_before) {
    const std::string name = fs::path(path).filename().string();
    const bool top = fs::path(path).parent_path() == drive;
    if (top && name == clientdb::kRestorePlanName) continue;
    if (top && (clientdb::IsRestorableName(name) || name.ends_with(clientdb::kRestoringSuffix))) {
      continue;
    }
    const auto after = drive_after.find(path);
    if (after == drive_after.end() || after->second != bytes) {
      std::fprintf(stderr, "the plan changed %s, which is no client file\n", path.c_str());
      std::abort();
    }
  }
  return 0;
}
