/*
 * Chooses the program's home directory and makes it ready for use. The choice comes from an option
 * or environment variables and does not require that the directory exists; PrepareHome then
 * creates it, enters it and fills it on a first start. Entering changes the working directory of
 * the whole process, so a relative choice has to be made absolute before that. Failures come back
 * as false or a DOS error code, with a sentence for the user in error.
 */
#include "platform/home.h"

#include <unistd.h>

#include <cerrno>
#include <set>
#include <vector>

#include "platform/drives.h"
#include "platform/host_files.h"

namespace clientdb {
namespace {

std::string WorkingDirectory() {
  std::vector<char> buffer(4096);
  while (getcwd(buffer.data(), buffer.size()) == nullptr) {
    // ERANGE means that the path did not fit, and the buffer doubles from 4096 to 8192 and so on.
    // Another failure settles for the root.
    if (errno != ERANGE) return "/";
    buffer.resize(buffer.size() * 2);
  }
  return buffer.data();
}

// path must not be empty, because its first character is read; callers test the option, and an
// Environment reports an empty variable as unset. "/a//" becomes "/a", while "/" stays.
std::string Absolute(const std::string& path) {
  std::string result = path.front() == '/' ? path : JoinPath(WorkingDirectory(), path);
  while (result.size() > 1 && result.back() == '/') result.pop_back();
  return result;
}

std::string ExecutableDirectory() {
  std::vector<char> buffer(4096);
  ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
  if (length <= 0) return ".";
  // readlink adds no terminating NUL, so the length it returns has to bound the string.
  std::string path(buffer.data(), static_cast<size_t>(length));
  size_t slash = path.rfind('/');
  // For a program directly in the root the slash is at 0, and substr would give an empty path.
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string DosErrorText(int error) { return DosErrorMessage(error); }

}  // namespace

std::optional<std::string> ChooseHomeDirectory(const std::optional<std::string>& option,
                                               const Environment& environment) {
  if (option && !option->empty()) return Absolute(*option);
  if (auto home = environment("CLIENTDB_HOME")) return Absolute(*home);
  if (auto data = environment("XDG_DATA_HOME"); data && data->front() == '/') {
    return Absolute(JoinPath(*data, "clientdb"));
  }
  if (auto user_home = environment("HOME")) {
    return Absolute(JoinPath(*user_home, ".local/share/clientdb"));
  }
  return std::nullopt;
}

std::string ShippedInstallationDirectory(const Environment& environment) {
  if (auto share = environment("CLIENTDB_SHARE")) return Absolute(*share);
  const std::string installed = JoinPath(ExecutableDirectory(), "../share/clientdb-installation");
  if (IsDirectory(installed)) return installed;
  // Returned without a test; if nothing is there, InstallDefaultFiles reports it when it lists the
  // directory.
  return JoinPath(ExecutableDirectory(), "../share/clientdb");
}

bool IsFirstStart(const std::string& home) {
  std::vector<HostEntry> entries;
  // A home that cannot be listed does not count as a first start.
  if (ListDirectory(home, entries) != kDosOk) return false;
  for (const HostEntry& entry : entries) {
    std::string name = UpperAscii(entry.name);
    if (name == "CONTROL.FIL" || name == "CLIENT.SCN") return false;
  }
  return true;
}

// The directory test is needed because IsFirstStart also gives false when the listing fails, which
// would make a missing home look like an existing one.
bool IsExistingHome(const std::string& home) { return IsDirectory(home) && !IsFirstStart(home); }

bool EnterHome(const std::string& home, std::string& error) {
  if (chdir(home.c_str()) == 0) return true;
  error = "Cannot enter the home directory " + home + " (" +
          DosErrorText(DosErrorFromErrno(errno)) + ").";
  return false;
}

int InstallDefaultFiles(const std::string& home, const std::string& shipped, std::string& error) {
  std::vector<HostEntry> shipped_files;
  if (int code = ListDirectory(shipped, shipped_files)) {
    error = "The default Client Database files were not found in " + shipped + " (" +
            DosErrorText(code) + ").";
    return code;
  }
  std::vector<HostEntry> present;
  if (int code = ListDirectory(home, present)) {
    error = "The directory " + home + " cannot be read (" + DosErrorText(code) + ").";
    return code;
  }
  // Names are compared in capitals, so a home with client.msg does not get a CLIENT.MSG beside it,
  // which a DOS name could not tell apart.
  std::set<std::string> taken;
  for (const HostEntry& entry : present) taken.insert(UpperAscii(entry.name));
  for (const HostEntry& file : shipped_files) {
    if (!file.is_regular || taken.count(UpperAscii(file.name)) != 0) continue;
    int code = CopyHostFile(JoinPath(shipped, file.name), JoinPath(home, file.name), false);
    // A file that turned up after the home was listed is accepted as present. Another error ends
    // the copying and leaves the earlier copies in place.
    if (code != kDosOk && code != kDosFileExists) {
      error = "Cannot copy " + file.name + " into " + home + " (" + DosErrorText(code) + ").";
      return code;
    }
  }
  return kDosOk;
}

bool PrepareHome(const std::string& home, const std::string& shipped, std::string& notice,
                 std::string& error) {
  notice.clear();
  error.clear();
  if (int code = MakeDirectories(home)) {
    error = "Cannot create the home directory " + home + " (" + DosErrorText(code) + ").";
    return false;
  }
  if (!EnterHome(home, error)) return false;
  // notice is still empty here, so entering an existing home announces nothing.
  if (!IsFirstStart(home)) return true;
  if (InstallDefaultFiles(home, shipped, error) != kDosOk) return false;
  notice = "Installed the default Client Database files in " + home + ".";
  return true;
}

}  // namespace clientdb
