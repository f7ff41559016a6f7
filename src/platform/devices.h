// Output devices for printing: the printers LPT1: and LPT2: as the host
// settings place them (a command that takes each whole job, a device or
// file written as the job runs, or a PDF printer that renders each job as a
// PDF for a file or a command), and files on the program's drives. The
// screen (CONS:) is not opened here: the caller draws it.
#ifndef CLIENTDB_PLATFORM_DEVICES_H_
#define CLIENTDB_PLATFORM_DEVICES_H_

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/drives.h"
#include "platform/environment.h"
#include "platform/host_settings.h"
#include "platform/print_job_reader.h"

namespace clientdb {

// One print job on its way to a device.
class OutputChannel {
 public:
  virtual ~OutputChannel() = default;
  // Sends bytes on; false when the device or file refused them.
  virtual bool Write(std::string_view bytes) = 0;
  // The same for bytes the caller gives up: they are left empty, and their
  // room may be exchanged for room the channel has done with.
  virtual bool WriteTaking(std::string& bytes) {
    const bool written = Write(bytes);
    bytes.clear();
    return written;
  }
  // Ends the job; a command printer runs its command on the whole job now.
  // False when the job could not be delivered.
  virtual bool Close() = 0;
  // Ends the job without delivering it: a command printer runs nothing, a
  // printer file loses what the job added, and a disk file is left as it was
  // before the job.
  virtual void Abort() = 0;
  // Why the last Write or Close failed, for a message ("disk full", "the
  // command ended with status 1"); empty when nothing failed.
  virtual std::string Problem() const { return {}; }
};

struct OutputDevice {
  bool console = false;                    // CONS:: the screen, drawn by the caller
  std::unique_ptr<OutputChannel> channel;  // the opened device, unless console or error
  int error = 0;                           // DOS error code when it could not be opened
  std::string problem;                     // and why, when the code does not say it
};

// The printer index of a device name: 0 for LPT1:, LPT1, PRN; 1 for LPT2:,
// LPT2; nullopt for any other name. Case and blanks around it do not matter.
std::optional<int> PrinterIndex(std::string_view name);
// True for CONS: (any case).
bool IsConsoleName(std::string_view name);

// True when command names an executable file in one of the directories of
// path_variable (a PATH value).
bool CommandOnPath(std::string_view command, const std::optional<std::string>& path_variable);

// What printer index (0 or 1) writes to: the host setting, else for LPT1:
// "pdf|lp" when lp_available (today's printers take PDF, not printer codes),
// else the file LPT1.PRN (LPT2.PRN) in the home.
// The result is "|command", an absolute path, "pdf|command" or "pdf:path".
std::string PrinterDestination(int index, const HostSettings& settings, const std::string& home,
                               bool lp_available);

// Opens a device name for output: CONS: gives console; LPT1:/LPT2: their
// destination (lp is looked for on the PATH of environment); any other name
// is a DOS file name on the drives. A disk file is written under a temporary
// name beside it and takes its own name only when the job is closed whole,
// so a failed or aborted job leaves the file as it was. A PDF printer lays
// the job out with format (its page length and printer codes; the paper
// comes from the host settings).
OutputDevice OpenOutputDevice(std::string_view name, const DriveMap& drives,
                              const Environment& environment, const PrintJobFormat& format = {});
// The same with the environment of this process.
OutputDevice OpenOutputDevice(std::string_view name, const DriveMap& drives);

// The channel of a printer destination ("|command", a host path,
// "pdf|command" or "pdf:path"). A PDF file is written under a temporary name
// beside it and renamed over it when the job is closed whole; a PDF for a
// command goes to it only then, and a job without pages sends nothing.
OutputDevice OpenPrinterDestination(const std::string& destination,
                                    const PrintJobFormat& format = {});

}  // namespace clientdb

#endif  // CLIENTDB_PLATFORM_DEVICES_H_
