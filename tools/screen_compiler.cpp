#include "screen_compiler.h"

#include <algorithm>
#include <system_error>
#include <vector>

#include "dos/text.h"
#include "screen_source.h"
#include "tool_files.h"

namespace clientdb {

namespace {

using std::filesystem::path;

// Appends to the whole name instead of using replace_extension, which would turn a base A.B into
// A.SCN; here it becomes A.B.SCN.
path WithExtension(const path& base, std::string_view extension) {
  return path(base.string() + std::string(extension));
}

// Both an absent file and an unreadable one give nullopt, but the second also sets failed. The
// flag is not cleared here, so a caller can pass one flag through several reads and test it once.
std::optional<std::string> ReadIfPresent(const path& file, std::string& error, bool& failed) {
  std::error_code code;
  if (!std::filesystem::exists(file, code)) return std::nullopt;
  std::optional<std::string> data = ReadHostFile(file, error);
  if (!data) failed = true;
  return data;
}

}  // namespace

std::optional<ScreenFiles> CompileScreenSource(std::string_view source, std::string& error) {
  const std::optional<ScreenSystem> system = ParseScreenSource(source, error);
  if (!system) return std::nullopt;
  return BuildScreenFiles(*system);
}

bool CompileScreenSystem(const path& source, const path& out_dir, std::string& error) {
  const std::optional<std::string> text = ReadHostFile(source, error);
  if (!text) return false;
  const std::optional<ScreenFiles> files = CompileScreenSource(*text, error);
  if (!files) {
    error = source.string() + ":" + error;
    return false;
  }
  std::string name = source.stem().string();
  UpperCase(name);
  const path base = out_dir / name;
  // src, dft and srt are dereferenced unchecked because BuildScreenFiles always fills them. tog
  // may be unset and is handled after the loop.
  const std::pair<std::string_view, const std::string*> outputs[] = {
      {".SCN", &files->scn},  {".FLD", &files->fld},  {".HLP", &files->hlp},
      {".SRC", &*files->src}, {".DFT", &*files->dft}, {".SRT", &*files->srt},
  };
  for (const auto& [extension, data] : outputs) {
    if (!WriteHostFile(WithExtension(base, extension), *data, error)) return false;
  }
  const path toggles = WithExtension(base, ".TOG");
  if (files->tog) return WriteHostFile(toggles, *files->tog, error);
  std::error_code code;
  // Removing a file that does not exist leaves code clear, so a first build passes here too.
  std::filesystem::remove(toggles, code);
  if (code) {
    error = toggles.string() + ": " + code.message();
    return false;
  }
  return true;
}

bool DecompileScreenSystem(const path& base, const path& output, std::string& error) {
  ScreenFiles files;
  for (const auto& [extension, data] :
       {std::pair<std::string_view, std::string*>{".SCN", &files.scn},
        {".FLD", &files.fld},
        {".HLP", &files.hlp}}) {
    std::optional<std::string> read = ReadHostFile(WithExtension(base, extension), error);
    if (!read) return false;
    *data = std::move(*read);
  }
  bool failed = false;
  files.tog = ReadIfPresent(WithExtension(base, ".TOG"), error, failed);
  files.src = ReadIfPresent(WithExtension(base, ".SRC"), error, failed);
  files.dft = ReadIfPresent(WithExtension(base, ".DFT"), error, failed);
  files.srt = ReadIfPresent(WithExtension(base, ".SRT"), error, failed);
  if (failed) return false;
  const std::string name = base.filename().string();
  const std::optional<ScreenSystem> system = ReadScreenFiles(files, name, error);
  if (!system) return false;
  const std::optional<std::string> source = FormatScreenSource(*system, name, error);
  if (!source) {
    // ReadScreenFiles puts the name into its own errors; the formatter's get it here.
    error = name + ": " + error;
    return false;
  }
  return WriteHostFile(output, *source, error);
}

bool BuildScreenSystems(const path& source_dir, const path& out_dir, std::string& error) {
  const path dir = source_dir / "screens";
  std::error_code code;
  std::vector<path> sources;
  for (std::filesystem::directory_iterator it(dir, code), end; !code && it != end;
       it.increment(code)) {
    if (it->path().extension() == ".txt") sources.push_back(it->path());
  }
  if (code) {
    error = dir.string() + ": " + code.message();
    return false;
  }
  if (sources.empty()) {
    error = dir.string() + ": no screen system sources (*.txt)";
    return false;
  }
  // Directory iteration has no specified order; sorting makes the build order, and so the first
  // error reported, repeatable.
  std::sort(sources.begin(), sources.end());
  for (const path& source : sources) {
    if (!CompileScreenSystem(source, out_dir, error)) return false;
  }
  return true;
}

}  // namespace clientdb
