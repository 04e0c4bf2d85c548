// The pass state file: what it keeps, how it reads back, and what it does
// with a file that is not the program's.
#include "core/upload/pass_state.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "core/common/utf.h"
#include "core/log/session_log.h"
#include "support/data_folder.h"
#include "support/log_lines.h"

namespace ravelin {
namespace {

using testing::ReadFile;
using testing::TempDataFolder;
using testing::WriteFile;
using namespace std::string_literals;

TEST(PassState, ReadsBackWhatWasSaved) {
  TempDataFolder data;
  const PassState state{
      true,
      PassSuccess{1765011900, 17000, 13850000, "ftp.example.com:2121", "stock \u00e9t\u00e9.xml"},
      PassFailure{1765012800, {"9:20 Sun Dec 6 2026", "Internet ftp connect error 67", "  ", ""}},
      LastUpload{1765011900, 17000, "ftp://shop@ftp.example.com:2121 dir=www name=stock.xml"},
  };
  ASSERT_TRUE(SavePassState(data.paths.StatePath, state));
  const PassStateRead read = ReadPassState(data.paths.StatePath);
  EXPECT_EQ(read.file, StateFile::kRead);
  EXPECT_EQ(read.state, state);

  // A line break in a value (an FTP server typed with one) cannot start a
  // line of its own.
  PassState odd;
  odd.success = PassSuccess{1, 2, 3, "host\r\nlast_pass=failed", "a=b\n"};
  ASSERT_TRUE(SavePassState(data.paths.StatePath, odd));
  const PassState back = LoadPassState(data.paths.StatePath);
  EXPECT_FALSE(back.last_failed);
  ASSERT_TRUE(back.success);
  EXPECT_EQ(back.success->server, "host  last_pass=failed");
  EXPECT_EQ(back.success->name, "a=b ");
}

// A file the program did not write reads as no pass recorded, and says so:
// never as 18446744073709551611 items or a date in 1969.
TEST(PassState, ADamagedFileIsNoRecordAndSaysSo) {
  TempDataFolder data;
  EXPECT_EQ(ReadPassState(data.paths.StatePath).file, StateFile::kMissing);
  const std::string good = "last_pass=succeeded\nsuccess_time=1765011900\nsuccess_items=5\n";
  WriteFile(data.paths.StatePath, good + "a_later_key=kept quiet\n");
  EXPECT_EQ(ReadPassState(data.paths.StatePath).file, StateFile::kRead);
  for (const std::string& text : {
           std::string(""),
           std::string("garbage\n\x01\x02"),
           std::string("success_items=5\n"),  // no last_pass
           std::string("last_pass=maybe\n"),
           good + "success_items=-5\n",
           good + "success_bytes=12 MB\n",
           good + "success_time=-86400\n",
           good + "failure_time=0\n",
           good + "upload_items=99999999999999999999\n",
           good + "success_time=9769000000000009250\n",  // beyond the signed count of seconds
           good + "success_time=17650\0"
                  "11900\n"s,
       }) {
    SCOPED_TRACE(text);
    WriteFile(data.paths.StatePath, text);
    const PassStateRead read = ReadPassState(data.paths.StatePath);
    EXPECT_EQ(read.file, StateFile::kDamaged);
    EXPECT_EQ(read.state, PassState{});
  }
  EXPECT_EQ(Utf16ToUtf8(StateFileMessage(StateFile::kDamaged)),
            "ravelin.state in the data folder was damaged: it was read as no pass recorded");

  // The next record says it and replaces the file.
  SessionLog log;
  testing::UseFixedTime(log);
  const PassSuccess success{10, 2, 300, "", "inventor.xml"};
  EXPECT_EQ(RecordPassSuccess(data.paths, success, &log), (PassState{false, success, {}, {}}));
  EXPECT_EQ(testing::Messages(log),
            (std::vector<std::string>{
                "ravelin.state in the data folder was damaged: it was read as no pass recorded"}));
  EXPECT_EQ(ReadPassState(data.paths.StatePath).file, StateFile::kRead);
}

// A success keeps the last failure and the other way round; the last upload
// stays through local passes and failures.
TEST(PassState, RecordsKeepTheOtherKinds) {
  TempDataFolder data;
  const PassSuccess success{10, 2, 300, "", "inventor.xml"};
  const PassFailure failure{20, {"Unable to locate the Tillbook inventory file"}};
  const LastUpload upload{30, 3, "ftp://u@ftp.example.com dir= name=inventor.xml"};
  EXPECT_EQ(RecordPassSuccess(data.paths, success), (PassState{false, success, {}, {}}));
  EXPECT_EQ(RecordPassFailure(data.paths, failure), (PassState{true, success, failure, {}}));
  const PassSuccess later{30, 3, 400, "ftp.example.com", "inventor.xml"};
  EXPECT_EQ(RecordUploadSuccess(data.paths, later, upload), (PassState{false, later, failure, upload}));
  EXPECT_EQ(RecordPassSuccess(data.paths, success), (PassState{false, success, failure, upload}));
  EXPECT_EQ(LoadPassState(data.paths.StatePath), (PassState{false, success, failure, upload}));
}

#if !defined(_WIN32)  // links and FIFOs, made by the test
// The state file is the program's own: a link there (even to a FIFO or a
// device-like file) is never written through, and a folder there is
// reported, never silently skipped.
TEST(PassState, ALinkOrAFolderIsReportedAndLeftAlone) {
  TempDataFolder data;
  const std::string fifo = data.Path("a-fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string plain = data.Path("a-file");
  WriteFile(plain, "not the state\n");
  for (const std::string& target : {fifo, plain, std::string()}) {
    SCOPED_TRACE(target);
    std::filesystem::remove_all(data.paths.StatePath);
    if (target.empty())
      std::filesystem::create_directory(data.paths.StatePath);
    else
      std::filesystem::create_symlink(target, data.paths.StatePath);
    EXPECT_EQ(ReadPassState(data.paths.StatePath).file, StateFile::kNotRegular);
    SessionLog log;
    testing::UseFixedTime(log);
    RecordPassFailure(data.paths, {20, {"Transfer failed."}}, &log);
    EXPECT_EQ(testing::Messages(log),
              (std::vector<std::string>{
                  "Unable to use ravelin.state in the data folder: it is a link or not a regular file"}));
    bool refused = false;
    EXPECT_FALSE(SavePassState(data.paths.StatePath, PassState{}, &refused));
    EXPECT_TRUE(refused);
  }
  EXPECT_EQ(std::filesystem::status(fifo).type(), std::filesystem::file_type::fifo);
  EXPECT_EQ(ReadFile(plain), "not the state\n");
}
#endif

}  // namespace
}  // namespace ravelin
