#include "platform/devices.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/host_files.h"
#include "platform/pdf_writer.h"
#include "platform/task_threads.h"

extern char** environ;

namespace clientdb {
namespace {

// Cutting at the NUL comes before trimming, so blanks in front of the NUL go too: " lpt1: " with a
// NUL and more bytes after it gives "LPT1:".
std::string CleanName(std::string_view name) {
  size_t nul = name.find('\0');
  if (nul != std::string_view::npos) name = name.substr(0, nul);
  while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  return UpperAscii(name);
}

// Repeats after short writes and interrupted calls until everything is out. On false, a first part
// of the bytes may already be in the file.
bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t put = ::write(fd, bytes.data(), bytes.size());
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(put));
  }
  return true;
}

// A job for a command: kept in an unlinked temporary file and given to
// "/bin/sh -c command" as its standard input when the job is closed. The
// command's own output is discarded so that it cannot disturb the screen.
class CommandChannel : public OutputChannel {
 public:
  // Takes over fd, which Abort closes. As the file has no name any more, closing it also frees its
  // data.
  CommandChannel(std::string command, int fd) : command_(std::move(command)), fd_(fd) {}
  ~CommandChannel() override { Abort(); }

  bool Write(std::string_view bytes) override {
    if (fd_ < 0) return false;
    if (!WriteAll(fd_, bytes)) {
      problem_ = DosErrorMessage(DosErrorFromErrno(errno)) + " (the job's spool file)";
      return false;
    }
    written_ += bytes.size();
    return true;
  }

  bool Close() override {
    if (fd_ < 0) return false;
    // An empty job counts as delivered without starting the command. Run needs the descriptor
    // open, so Abort comes after it; a second Close then returns false.
    bool delivered = written_ == 0 || Run();
    Abort();
    return delivered;
  }

  void Abort() override {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

  std::string Problem() const override { return problem_; }

 private:
  bool Run() {
    // Set in advance for the early returns below; success clears it and a bad exit replaces it.
    problem_ = "the command \"" + command_ + "\" could not be started";
    // Writing left the offset at the end, and the child shares that offset, so without the rewind
    // the command would read nothing.
    if (lseek(fd_, 0, SEEK_SET) != 0) return false;
    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0) return false;
    // The spool descriptor is close-on-exec, but the copy made by dup2 is not, so the child keeps
    // the job as its standard input only.
    posix_spawn_file_actions_adddup2(&actions, fd_, STDIN_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::string shell = "/bin/sh";
    std::string flag = "-c";
    std::vector<char*> argv = {shell.data(), flag.data(), command_.data(), nullptr};
    pid_t child = 0;
    int rc = posix_spawn(&child, shell.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return false;
    int status = 0;
    // Waits until the command ends, so Close takes as long as the command does. A signal that
    // interrupts the wait just restarts it.
    while (waitpid(child, &status, 0) < 0) {
      if (errno != EINTR) return false;
    }
    // A command the shell cannot find also ends up below, as status 127, because the shell itself
    // did start.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
      problem_.clear();
      return true;
    }
    problem_ = WIFEXITED(status) ? "the command \"" + command_ + "\" ended with status " +
                                       std::to_string(WEXITSTATUS(status))
                                 : "the command \"" + command_ + "\" was stopped by a signal";
    return false;
  }

  std::string command_;
  int fd_;
  uint64_t written_ = 0;
  std::string problem_;
};

// A printer device or file, written as the job runs. A regular file is
// appended to, so earlier jobs stay, and an aborted job is cut off again.
class PrinterPathChannel : public OutputChannel {
 public:
  // start is the file's size before the job, or empty where there is nothing to cut back, such as
  // a device.
  PrinterPathChannel(HostFile file, std::optional<uint64_t> start)
      : file_(std::move(file)), start_(start) {}

  bool Write(std::string_view bytes) override {
    IoResult result = file_.Append(bytes);
    // A short count without an error is reported as a full disk.
    if (result.error == kDosOk && result.count == bytes.size()) return true;
    problem_ = DosErrorMessage(result.error != kDosOk ? result.error : kDosDiskFull);
    return false;
  }
  bool Close() override {
    if (!file_.is_open()) return false;
    const int error = file_.Close();
    if (error != kDosOk) problem_ = DosErrorMessage(error);
    return error == kDosOk;
  }
  void Abort() override {
    // Cuts before closing, since truncating needs the open file: with start 500 and 200 bytes
    // written, the file goes back to 500. After Close the file is no longer open, so a delivered
    // job stays.
    if (file_.is_open() && start_) file_.Truncate(*start_);
    file_.Close();
  }
  std::string Problem() const override { return problem_; }

 private:
  HostFile file_;
  std::optional<uint64_t> start_;
  std::string problem_;
};

// A disk file of the program's drives: the job is written to a temporary
// file beside it, which is synced and renamed over the file when the job is
// closed whole. A job larger than a megabyte is written by a thread of its
// own a megabyte at a time, each piece's write-back started as it is
// written, while the job goes on: the sync at its end waits only for the
// last of them. A failed write is reported by a later Write or by Close.
class FileChannel : public OutputChannel {
 public:
  FileChannel(std::string path, std::string temporary, int fd)
      : path_(std::move(path)), temporary_(std::move(temporary)), fd_(fd) {}
  ~FileChannel() override { Abort(); }

  bool Write(std::string_view bytes) override {
    if (fd_ < 0 || error_.load() != 0) return false;
    slots_[current_].append(bytes);
    if (slots_[current_].size() >= kPieceBytes) return Send();
    return true;
  }
  // Bytes given up go to the writer as they are, without a copy, when no
  // piece is being filled and they are worth a write of their own.
  bool WriteTaking(std::string& bytes) override {
    if (!slots_[current_].empty() || bytes.size() < kTakenPieceBytes) {
      return OutputChannel::WriteTaking(bytes);
    }
    if (fd_ < 0 || error_.load() != 0) {
      bytes.clear();
      return false;
    }
    slots_[current_].swap(bytes);
    bytes.clear();
    return Send();
  }
  bool Close() override {
    if (fd_ < 0) return false;
    bool written = true;
    if (writer_ == nullptr) {
      errno = 0;
      written = WriteAll(fd_, slots_[current_]);
      if (!written) error_ = ErrorOf(errno);
    } else if (!slots_[current_].empty()) {
      Send();
    }
    WaitForWriter();
    if (!written || error_.load() != 0) {
      problem_ = DosErrorMessage(error_.load());
      Abort();
      return false;
    }
    if (::fsync(fd_) != 0 || ::close(fd_) != 0) {
      problem_ = DosErrorMessage(DosErrorFromErrno(errno));
      fd_ = -1;
      Abort();
      return false;
    }
    fd_ = -1;
    if (::rename(temporary_.c_str(), path_.c_str()) != 0) {
      problem_ = DosErrorMessage(DosErrorFromErrno(errno));
      Abort();
      return false;
    }
    temporary_.clear();
    return true;
  }
  void Abort() override {
    WaitForWriter();
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
    temporary_.clear();
  }
  std::string Problem() const override { return problem_; }

 private:
  static constexpr size_t kPieceBytes = size_t{1} << 20;
  static constexpr size_t kTakenPieceBytes = size_t{64} << 10;
  // Pieces in the writer's hands or being filled: the one being filled
  // waits for the writer only when all the others are still queued.
  static constexpr size_t kSlots = 3;

  static int ErrorOf(int error) { return error == 0 ? kDosDiskFull : DosErrorFromErrno(error); }

  // Hands the piece being filled to the writer and takes the next slot,
  // once the writer is done with it; false when a write has failed.
  bool Send() {
    if (writer_ == nullptr) writer_ = std::make_unique<TaskThreads>(1);
    const std::string& piece = slots_[current_];
    const uint64_t offset = queued_;
    queued_ += piece.size();
    done_[current_] = writer_->Run([this, &piece, offset] { WritePiece(piece, offset); });
    current_ = (current_ + 1) % kSlots;
    if (done_[current_].valid()) done_[current_].get();
    slots_[current_].clear();
    return error_.load() == 0;
  }

  // On the writer's thread, in the order the pieces were sent.
  void WritePiece(std::string_view piece, uint64_t offset) {
    if (error_.load() != 0) return;
    errno = 0;
    if (!WriteAll(fd_, piece)) {
      error_ = ErrorOf(errno);
      return;
    }
    // The write-back is started a megabyte or more at a time: pieces handed
    // over whole (a chunk of letters) are smaller, and each start of it
    // costs the writer as much as a megabyte's worth.
    const uint64_t end = offset + piece.size();
    if (end - unsynced_from_ < kPieceBytes) return;
    ::sync_file_range(fd_, static_cast<off_t>(unsynced_from_),
                      static_cast<off_t>(end - unsynced_from_), SYNC_FILE_RANGE_WRITE);
    unsynced_from_ = end;
  }

  void WaitForWriter() {
    for (std::future<void>& done : done_) {
      if (done.valid()) done.get();
    }
    for (std::string& slot : slots_) slot.clear();
  }

  std::string path_;
  std::string temporary_;
  int fd_;
  std::string problem_;
  std::array<std::string, kSlots> slots_;
  std::array<std::future<void>, kSlots> done_;
  size_t current_ = 0;     // the slot being filled
  uint64_t queued_ = 0;    // bytes handed to the writer
  uint64_t unsynced_from_ = 0;  // the writer's: where the write-back is not started yet
  std::atomic<int> error_ = 0;  // the DOS error of a failed write
  std::unique_ptr<TaskThreads> writer_;
};

// Creates the temporary file of a disk file job in directory, with the
// permissions a new file gets.
int CreateJobFile(const std::string& directory, const std::string& leaf, std::string& temporary) {
  // mkostemp replaces the X characters in this string, so temporary holds the real name
  // afterwards.
  temporary = JoinPath(directory, "." + leaf + "-XXXXXX");
  int fd = mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) return -1;
  // The mask can only be read by setting it, hence the second call that puts it back. mkostemp
  // creates the file for its owner alone; a mask of 022 widens that to 0644.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd, 0666 & ~mask);
  return fd;
}

// A PDF printer: the job's bytes are laid out as pages as they come and
// drawn into a PDF, which goes to the channel of a file or a command. The
// inner channel completes the PDF only when the job is closed whole.
class PdfChannel : public OutputChannel {
 public:
  PdfChannel(std::unique_ptr<OutputChannel> inner, std::shared_ptr<const PdfFonts> fonts,
             const PrintJobFormat& format, bool send_empty)
      : inner_(std::move(inner)),
        send_empty_(send_empty),
        writer_(std::move(fonts), format.paper, format.page_length,
                [this](std::string_view bytes) { return inner_->Write(bytes); }),
        reader_(format, [this](const PrintedPage& page) { return writer_.AddPage(page); }) {}
  ~PdfChannel() override { Abort(); }

  bool Write(std::string_view bytes) override {
    if (done_) return false;
    if (reader_.Read(bytes)) return true;
    NoteProblem();
    return false;
  }

  bool Close() override {
    if (done_) return false;
    if (!reader_.Finish()) {
      NoteProblem();
      Abort();
      return false;
    }
    if (writer_.pages() == 0 && !send_empty_) {
      Abort();
      return true;
    }
    if (!writer_.Finish()) {
      NoteProblem();
      Abort();
      return false;
    }
    done_ = true;
    if (inner_->Close()) return true;
    problem_ = inner_->Problem();
    return false;
  }

  void Abort() override {
    writer_.Discard();
    if (!done_) inner_->Abort();
    done_ = true;
  }

  std::string Problem() const override { return problem_; }

 private:
  void NoteProblem() {
    if (!problem_.empty()) return;
    problem_ = inner_->Problem();
    if (problem_.empty()) problem_ = writer_.Problem();
  }

  std::unique_ptr<OutputChannel> inner_;
  bool send_empty_;
  bool done_ = false;
  std::string problem_;
  PdfWriter writer_;
  PrintJobReader reader_;
};

int OpenTemporaryFile() {
  std::string directory = "/tmp";
  // A relative TMPDIR is ignored, as it would depend on the current directory.
  if (const char* tmpdir = std::getenv("TMPDIR"); tmpdir != nullptr && tmpdir[0] == '/') {
    directory = tmpdir;
  }
  std::string pattern = JoinPath(directory, "clientdb-print-XXXXXX");
  int fd = mkostemp(pattern.data(), O_CLOEXEC);
  // Without a name the spool file vanishes when its last descriptor closes, even if the program is
  // killed.
  if (fd >= 0) unlink(pattern.c_str());
  return fd;
}

}  // namespace

// The result is the index into HostSettings::printers. PRN is another name for the first printer,
// and an unknown name such as LPT3 gives nullopt.
std::optional<int> PrinterIndex(std::string_view name) {
  std::string clean = CleanName(name);
  if (clean == "LPT1:" || clean == "LPT1" || clean == "PRN" || clean == "PRN:") return 0;
  if (clean == "LPT2:" || clean == "LPT2") return 1;
  return std::nullopt;
}

bool IsConsoleName(std::string_view name) { return CleanName(name) == "CONS:"; }

// Looks for an executable regular file in each directory of the list. Empty entries, which a shell
// takes as the current directory, are skipped: "/usr/bin::/bin" tries two directories.
bool CommandOnPath(std::string_view command, const std::optional<std::string>& path_variable) {
  if (!path_variable || command.empty() || command.find('/') != std::string_view::npos) {
    return false;
  }
  std::string_view rest = *path_variable;
  while (true) {
    size_t colon = rest.find(':');
    std::string_view directory = rest.substr(0, colon);
    if (!directory.empty()) {
      std::string candidate = JoinPath(directory, command);
      if (IsRegularFile(candidate) && ::access(candidate.c_str(), X_OK) == 0) return true;
    }
    if (colon == std::string_view::npos) return false;
    rest.remove_prefix(colon + 1);
  }
}

std::string PrinterDestination(int index, const HostSettings& settings, const std::string& home,
                               bool lp_available) {
  if (index < 0 || index > 1) index = 0;
  if (settings.printers[index]) return *settings.printers[index];
  if (index == 0 && lp_available) return "pdf|lp";
  return JoinPath(home, index == 0 ? "LPT1.PRN" : "LPT2.PRN");
}

namespace {

// The PDF printer "pdf|command" or "pdf:path".
OutputDevice OpenPdfPrinter(std::string_view destination, const PrintJobFormat& format) {
  OutputDevice device;
  std::string problem;
  std::shared_ptr<const PdfFonts> fonts = PdfFonts::Find(problem);
  if (fonts == nullptr) {
    device.error = kDosFileNotFound;
    device.problem = problem;
    return device;
  }
  if (destination.front() == '|') {
    OutputDevice command = OpenPrinterDestination(std::string(destination));
    if (command.channel == nullptr) return command;
    device.channel = std::make_unique<PdfChannel>(std::move(command.channel), std::move(fonts),
                                                  format, false);
    return device;
  }
  const std::string path(destination.substr(1));
  struct stat info;
  if (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
    device.error = kDosAccessDenied;
    return device;
  }
  const size_t slash = path.rfind('/');
  const std::string directory = slash == std::string::npos ? "."
                                : slash == 0               ? "/"
                                                           : path.substr(0, slash);
  std::string temporary;
  const int fd = CreateJobFile(directory, path.substr(slash + 1), temporary);
  if (fd < 0) {
    device.error = errno == ENOENT ? kDosPathNotFound : DosErrorFromErrno(errno);
    return device;
  }
  device.channel = std::make_unique<PdfChannel>(std::make_unique<FileChannel>(path, temporary, fd),
                                                std::move(fonts), format, true);
  return device;
}

}  // namespace

OutputDevice OpenPrinterDestination(const std::string& destination,
                                    const PrintJobFormat& format) {
  OutputDevice device;
  if (destination.size() > 3 && destination.compare(0, 3, "pdf") == 0 &&
      (destination[3] == '|' || destination[3] == ':')) {
    return OpenPdfPrinter(std::string_view(destination).substr(3), format);
  }
  if (!destination.empty() && destination.front() == '|') {
    int fd = OpenTemporaryFile();
    if (fd < 0) {
      device.error = DosErrorFromErrno(errno);
      return device;
    }
    device.channel = std::make_unique<CommandChannel>(destination.substr(1), fd);
    return device;
  }
  HostFile file;
  if (int error = file.Open(destination, HostFile::Mode::kAppend)) {
    // A missing printer file is created: not finding it means its directory.
    device.error = error == kDosFileNotFound ? kDosPathNotFound : error;
    return device;
  }
  std::optional<uint64_t> start;
  if (IsRegularFile(destination)) start = file.Size();
  device.channel = std::make_unique<PrinterPathChannel>(std::move(file), start);
  return device;
}

OutputDevice OpenOutputDevice(std::string_view name, const DriveMap& drives,
                              const Environment& environment, const PrintJobFormat& format) {
  OutputDevice device;
  if (IsConsoleName(name)) {
    device.console = true;
    return device;
  }
  if (std::optional<int> printer = PrinterIndex(name)) {
    bool lp =
        !drives.settings().printers[0] && *printer == 0 && CommandOnPath("lp", environment("PATH"));
    PrintJobFormat job = format;
    job.paper = drives.settings().paper;
    return OpenPrinterDestination(
        PrinterDestination(*printer, drives.settings(), drives.home(), lp), job);
  }
  ResolvedName resolved;
  if (int error = drives.Resolve(name, resolved)) {
    device.error = error;
    return device;
  }
  if (resolved.exists && !IsRegularFile(resolved.path)) {
    device.error = kDosAccessDenied;
    return device;
  }
  if (resolved.exists && ::access(resolved.path.c_str(), W_OK) != 0) {
    device.error = DosErrorFromErrno(errno);
    return device;
  }
  std::string temporary;
  const int fd = CreateJobFile(resolved.directory, resolved.leaf, temporary);
  if (fd < 0) {
    device.error = DosErrorFromErrno(errno);
    return device;
  }
  device.channel = std::make_unique<FileChannel>(resolved.path, temporary, fd);
  return device;
}

// Takes PATH from the process; the longer form lets the caller supply the environment.
OutputDevice OpenOutputDevice(std::string_view name, const DriveMap& drives) {
  return OpenOutputDevice(name, drives, ProcessEnvironment());
}

}  // namespace clientdb
