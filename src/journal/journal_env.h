// What the journals need of the drives they keep: the file layer their
// writes and syncs go through (tests put a faulty one in), and DOS names
// ("C:.\MASTER.KEY", "B:") resolved to host paths and opened. Dos implements
// it; the journals know nothing else of the drives.
#ifndef CLIENTDB_JOURNAL_JOURNAL_ENV_H_
#define CLIENTDB_JOURNAL_JOURNAL_ENV_H_

#include <string>
#include <string_view>

#include "platform/file_io.h"
#include "platform/host_files.h"

namespace clientdb {

class JournalEnv {
 public:
  virtual FileIo& file_io() = 0;
  // The host path of a DOS name (an existing file's own spelling, else the
  // name in capitals); a DOS error when the name leads nowhere.
  virtual int ResolveName(std::string_view dos_name, std::string& host_path) const = 0;
  // Opens a file by DOS name (HostFile::Mode as HostFile::Open takes it).
  virtual int OpenHostFile(std::string_view dos_name, HostFile::Mode mode,
                           HostFile& file) const = 0;

 protected:
  ~JournalEnv() = default;
};

}  // namespace clientdb

#endif  // CLIENTDB_JOURNAL_JOURNAL_ENV_H_
