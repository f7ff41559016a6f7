// The result type of the store and the journal: a DOS code becomes its
// cause, a short write is a full disk, the first failure is kept, and the
// cause of a failed write reaches the caller of the store with the file it
// failed on.
#include "journal/status.h"

#include <gtest/gtest.h>

#include "store/store_fixture.h"
#include "support/fault_file_io.h"

namespace clientdb {
namespace {

TEST(StatusTest, ADosCodeBecomesItsCause) {
  struct Case {
    int dos_error;
    Status::Code code;
  };
  const Case cases[] = {
      {kDosOk, Status::Code::kOk},
      {kDosDiskFull, Status::Code::kNoSpace},
      {kDosAccessDenied, Status::Code::kReadOnly},
      {kDosFileNotFound, Status::Code::kNotFound},
      {kDosPathNotFound, Status::Code::kNotFound},
      {kDosGeneralFailure, Status::Code::kIoError},
      {kDosLockViolation, Status::Code::kIoError},
  };
  for (const Case& c : cases) {
    const Status status = Status::FromDosError(c.dos_error, "C:.\\MASTER.DTA");
    EXPECT_EQ(status.code(), c.code) << c.dos_error;
    EXPECT_EQ(status.dos_error(), c.dos_error) << c.dos_error;
    if (!status.ok()) {
      EXPECT_EQ(status.message(), "C:.\\MASTER.DTA");
    }
  }
}

TEST(StatusTest, AShortWriteIsAFullDiskAndTheFirstFailureIsKept) {
  EXPECT_TRUE(Status::OfWrite(IoResult{4, kDosOk}, 4, "A").ok());
  EXPECT_TRUE(Status::OfWrite(IoResult{2, kDosOk}, 4, "A").IsNoSpace());
  EXPECT_EQ(Status::OfWrite(IoResult{0, kDosGeneralFailure}, 4, "A").code(),
            Status::Code::kIoError);

  Status status;
  status.Update(Status::Ok());
  EXPECT_TRUE(status.ok());
  status.Update(Status::NoSpace("C:.\\NOTES.DTA"));
  status.Update(Status::IoError("C:.\\MASTER.KEY"));
  EXPECT_TRUE(status.IsNoSpace());
  EXPECT_EQ(status.ToString(), "disk full: C:.\\NOTES.DTA");
  EXPECT_EQ(Status::IoError("C:.\\MASTER.KEY").ToString(),
            "I/O error (" + DosErrorMessage(kDosGeneralFailure) + "): C:.\\MASTER.KEY");
}

class StatusCauseTest : public StoreTest {};

// A mark is one operation: its journal record is the first write and the
// first sync. Whatever fails there is what the caller gets, naming the
// journal, and the mark is not in the files.
TEST_F(StatusCauseTest, TheCauseOfAFailedCommitReachesTheWriter) {
  struct Case {
    FaultyFileIo::Fault fault;
    Status::Code code;
  };
  const Case cases[] = {
      {FaultyFileIo::Fault::kIoError, Status::Code::kIoError},
      {FaultyFileIo::Fault::kDiskFull, Status::Code::kNoSpace},
      {FaultyFileIo::Fault::kShortWrite, Status::Code::kNoSpace},
      {FaultyFileIo::Fault::kSyncError, Status::Code::kIoError},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.fault));
    DataFile master;
    OpenMaster(master);
    if (master.entry_count() == 0) SaveNamed(master, "Ann Lee");
    FaultyFileIo faulty(c.fault, 1);
    dos_.set_file_io(&faulty);
    const Status status = master.WriteBatchFlag(1, 1);
    dos_.set_file_io(nullptr);
    EXPECT_TRUE(faulty.fired());
    EXPECT_EQ(status.code(), c.code) << status.ToString();
    EXPECT_NE(status.message().find("CLIENTDB.JNL"), std::string::npos) << status.ToString();
    EXPECT_EQ(master.BatchFlagAt(1), 0);
  }
}

}  // namespace
}  // namespace clientdb
