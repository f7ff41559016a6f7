/*
 * Checks where output goes for a given device name and what becomes of a job that is closed,
 * aborted or refused. Names lead to a printer, the console or a file on a mapped drive, and a
 * printer's destination is either a command or a file. Jobs are then written through the device's
 * channel, ended by Close or Abort, and judged by the files left in a temporary directory.
 * Commands receive a job at Close, printer files collect jobs one after another, and disk files
 * are replaced as a whole.
 */
#include "platform/devices.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>

#include <filesystem>
#include <string>

#include "platform/host_files.h"
#include "support/temp_directory.h"

namespace clientdb {
namespace {

TEST(DevicesTest, DeviceNames) {
  EXPECT_EQ(PrinterIndex("LPT1:"), 0);
  EXPECT_EQ(PrinterIndex(" lpt1 "), 0);
  EXPECT_EQ(PrinterIndex("PRN"), 0);
  // The length is given because a string built from the bare literal would stop at the zero byte.
  // That byte must not keep the name from matching.
  EXPECT_EQ(PrinterIndex(std::string("LPT2:\0", 6)), 1);
  EXPECT_EQ(PrinterIndex("LPT3:"), std::nullopt);
  EXPECT_EQ(PrinterIndex("OUTPUT.FIL"), std::nullopt);
  EXPECT_TRUE(IsConsoleName("CONS:"));
  EXPECT_TRUE(IsConsoleName("cons:"));
  EXPECT_FALSE(IsConsoleName("CON"));
}

TEST(DevicesTest, PrinterDestinationDefaults) {
  HostSettings settings;
  // The last argument switches the default of the first printer between a command and a file. The
  // second printer gets a file even when it is true, and a configured destination overrides both
  // defaults.
  EXPECT_EQ(PrinterDestination(0, settings, "/h", true), "pdf|lp");
  EXPECT_EQ(PrinterDestination(0, settings, "/h", false), "/h/LPT1.PRN");
  EXPECT_EQ(PrinterDestination(1, settings, "/h", true), "/h/LPT2.PRN");
  settings.printers[0] = "/dev/usb/lp0";
  settings.printers[1] = "|lpr";
  EXPECT_EQ(PrinterDestination(0, settings, "/h", true), "/dev/usb/lp0");
  EXPECT_EQ(PrinterDestination(1, settings, "/h", false), "|lpr");
}

TEST(DevicesTest, CommandIsLookedForOnThePath) {
  TempDirectory dir;
  dir.Write("bin/lp", "#!/bin/sh\n");
  dir.Write("plain/lp", "not executable");
  // Without the execute bit this file would be passed over just like plain/lp.
  chmod(dir.Path("bin/lp").c_str(), 0755);
  EXPECT_TRUE(CommandOnPath("lp", "/nonexistent:" + dir.Path("bin")));
  EXPECT_FALSE(CommandOnPath("lp", dir.Path("plain")));
  EXPECT_FALSE(CommandOnPath("lp", std::nullopt));
  // A name with a slash is refused even though bin/lp exists under that directory and can be run.
  EXPECT_FALSE(CommandOnPath("bin/lp", dir.path()));
}

TEST(DevicesTest, CommandPrinterGetsTheWholeJobAtClose) {
  TempDirectory dir;
  // What follows the bar is a shell command. The echo shows that output of the command itself does
  // not end up in the job or make it fail.
  OutputDevice device = OpenPrinterDestination("|echo noise; cat > '" + dir.Path("job.txt") + "'");
  ASSERT_NE(device.channel, nullptr);
  EXPECT_TRUE(device.channel->Write("first line\r\n"));
  // The literal is split after \x1b because E is a hexadecimal digit and would be taken into the
  // escape. The 8 counts the escape byte, the six characters of "E bold" and the form feed; with
  // the 12 bytes of the first line that makes the 20 expected below.
  EXPECT_TRUE(
      device.channel->Write(std::string("\x1b"
                                        "E bold\f",
                                        8)));
  EXPECT_FALSE(dir.Exists("job.txt"));  // nothing is sent before the job ends
  EXPECT_TRUE(device.channel->Close());
  EXPECT_EQ(dir.Read("job.txt"), std::string("first line\r\n\x1b"
                                             "E bold\f",
                                             20));
}

TEST(DevicesTest, AbortedCommandJobIsNotSentAndFailuresAreReported) {
  TempDirectory dir;
  OutputDevice aborted = OpenPrinterDestination("|cat > '" + dir.Path("job.txt") + "'");
  ASSERT_NE(aborted.channel, nullptr);
  aborted.channel->Write("never");
  aborted.channel->Abort();
  EXPECT_FALSE(dir.Exists("job.txt"));

  // The command reads all of its input before it exits, so the failure comes from its status 3 and
  // not from a broken pipe. Close is where that status shows up.
  OutputDevice failing = OpenPrinterDestination("|cat > /dev/null; exit 3");
  ASSERT_NE(failing.channel, nullptr);
  failing.channel->Write("x");
  EXPECT_FALSE(failing.channel->Close());
  EXPECT_EQ(failing.channel->Problem(),
            "the command \"cat > /dev/null; exit 3\" ended with status 3");
}

TEST(DevicesTest, PrinterFileKeepsEarlierJobsAndDropsAnAbortedOne) {
  TempDirectory dir;
  HostSettings settings;
  DriveMap drives(dir.path(), settings);
  // A PATH without lp sends LPT1: to the file LPT1.PRN, and keeps the test away from a real
  // printer on the host.
  const auto no_lp = TableEnvironment({{"PATH", dir.Path("empty")}});
  // Each job opens the device anew, so the second one proves that opening does not empty the file.
  for (const char* job : {"job one\n", "job two\n"}) {
    OutputDevice device = OpenOutputDevice("LPT1:", drives, no_lp);
    ASSERT_NE(device.channel, nullptr);
    EXPECT_TRUE(device.channel->Write(job));
    EXPECT_TRUE(device.channel->Close());
  }
  OutputDevice aborted = OpenOutputDevice("LPT1:", drives, no_lp);
  ASSERT_NE(aborted.channel, nullptr);
  aborted.channel->Write("half a job");
  aborted.channel->Abort();
  EXPECT_EQ(dir.Read("LPT1.PRN"), "job one\njob two\n");

  OutputDevice second = OpenOutputDevice("LPT2:", drives, no_lp);
  ASSERT_NE(second.channel, nullptr);
  second.channel->Write("2");
  second.channel->Close();
  EXPECT_EQ(dir.Read("LPT2.PRN"), "2");

  // A printer file in a directory that is not there names the path.
  EXPECT_EQ(OpenPrinterDestination(dir.Path("gone/LPT1.PRN")).error, kDosPathNotFound);
}

TEST(DevicesTest, OtherNamesAreFilesOnTheDrives) {
  TempDirectory dir;
  dir.MakeDirectory("usb");
  HostSettings settings;
  settings.drives[1] = DriveSetting{dir.Path("usb"), false};
  DriveMap drives(dir.path(), settings);
  // The lower-case name must be found by its upper-case spelling, and the longer old text must
  // leave no tail behind the new one.
  dir.Write("usb/output.fil", "old contents that are longer");
  OutputDevice device = OpenOutputDevice("B:OUTPUT.FIL", drives);
  ASSERT_NE(device.channel, nullptr);
  EXPECT_TRUE(device.channel->Write("new"));
  EXPECT_TRUE(device.channel->Close());
  EXPECT_EQ(dir.Read("usb/output.fil"), "new");

  EXPECT_TRUE(OpenOutputDevice("CONS:", drives).console);
  // Error 3 is the DOS code for a path not found, given here for a path that climbs above the root
  // and below for a drive that is not set up. A directory in place of the file gives 5, access
  // denied.
  EXPECT_EQ(OpenOutputDevice("C:..\\X", drives).error, 3);
  EXPECT_EQ(OpenOutputDevice("E:OUTPUT.FIL", drives).error, 3);
  dir.MakeDirectory("DIR.FIL");
  EXPECT_EQ(OpenOutputDevice("DIR.FIL", drives).error, 5);
}

TEST(DevicesTest, ADiskFileTakesItsNameOnlyWhenTheJobIsClosedWhole) {
  TempDirectory dir;
  HostSettings settings;
  DriveMap drives(dir.path(), settings);
  dir.Write("OUTPUT.FIL", "the last complete run");
  OutputDevice device = OpenOutputDevice("OUTPUT.FIL", drives);
  ASSERT_NE(device.channel, nullptr);
  EXPECT_TRUE(device.channel->Write("half of a run"));
  // Until Close the old contents stay readable under the name, so a run that breaks off cannot
  // damage them.
  EXPECT_EQ(dir.Read("OUTPUT.FIL"), "the last complete run");
  device.channel->Abort();
  EXPECT_EQ(dir.Read("OUTPUT.FIL"), "the last complete run");

  OutputDevice fresh = OpenOutputDevice("NEW.FIL", drives);
  ASSERT_NE(fresh.channel, nullptr);
  EXPECT_TRUE(fresh.channel->Write("all of it"));
  EXPECT_FALSE(dir.Exists("NEW.FIL"));
  EXPECT_TRUE(fresh.channel->Close());
  EXPECT_EQ(dir.Read("NEW.FIL"), "all of it");
  int entries = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    ++entries;
  }
  EXPECT_EQ(entries, 2);  // no temporary file is left behind
}

// A job of several megabytes goes to the disk a piece at a time on a thread
// of its own: closed whole it is the bytes sent, in their order; aborted, or
// refused by the file system part way (a file size limit here), it leaves
// the last file as it was and no temporary file, and the refusal is named.
TEST(DevicesTest, ALargeDiskFileJobIsWrittenWholeOrNotAtAll) {
  TempDirectory dir;
  HostSettings settings;
  DriveMap drives(dir.path(), settings);
  dir.Write("OUTPUT.FIL", "the last complete run");
  std::string job;
  // 9 << 19 is 4,718,592 bytes, which lies well above the limit of 3 << 20 = 3,145,728 set further
  // down.
  for (int i = 0; job.size() < (size_t{9} << 19); ++i) job += "letter " + std::to_string(i) + "\r\n";
  auto send = [&](OutputChannel& channel) {
    bool sent = true;
    for (size_t at = 0; at < job.size(); at += 300000) {
      std::string piece = job.substr(at, 300000);
      // The two ways of writing alternate from piece to piece, so the final comparison also proves
      // that they keep one common order. The call stands before && so that later pieces are still
      // sent after one has failed.
      sent = ((at / 300000) % 2 == 0 ? channel.Write(piece) : channel.WriteTaking(piece)) && sent;
    }
    return sent;
  };
  auto entries = [&] {
    int count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path())) {
      ++count;
    }
    return count;
  };

  OutputDevice aborted = OpenOutputDevice("OUTPUT.FIL", drives);
  ASSERT_NE(aborted.channel, nullptr);
  EXPECT_TRUE(send(*aborted.channel));
  aborted.channel->Abort();
  EXPECT_EQ(dir.Read("OUTPUT.FIL"), "the last complete run");
  EXPECT_EQ(entries(), 1);

  rlimit limit{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &limit), 0);
  rlimit small = limit;
  // The hard limit is left alone, because a process without privileges could not raise it again
  // afterwards.
  small.rlim_cur = 3 << 20;
  // By default SIGXFSZ ends the process when a write passes the limit. With the signal ignored the
  // write fails with an error instead, which the channel can report.
  auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  OutputDevice refused = OpenOutputDevice("OUTPUT.FIL", drives);
  ASSERT_NE(refused.channel, nullptr);
  // The result is not checked here because the refusal may come to light as late as Close.
  send(*refused.channel);
  EXPECT_FALSE(refused.channel->Close());
  EXPECT_FALSE(refused.channel->Problem().empty());
  // The limit holds for the whole process, so it must be lifted before the next job, which is
  // larger than it.
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
  std::signal(SIGXFSZ, old_handler);
  EXPECT_EQ(dir.Read("OUTPUT.FIL"), "the last complete run");
  EXPECT_EQ(entries(), 1);

  OutputDevice whole = OpenOutputDevice("OUTPUT.FIL", drives);
  ASSERT_NE(whole.channel, nullptr);
  EXPECT_TRUE(send(*whole.channel));
  EXPECT_TRUE(whole.channel->Close());
  // Comparing inside EXPECT_TRUE keeps a mismatch from printing megabytes of text.
  EXPECT_TRUE(dir.Read("OUTPUT.FIL") == job);
  EXPECT_EQ(entries(), 1);
}

}  // namespace
}  // namespace clientdb
