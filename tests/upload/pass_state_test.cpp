// The pass state file: what it keeps and how it reads back.
#include "core/upload/pass_state.h"

#include <gtest/gtest.h>

#include "support/data_folder.h"

namespace ravelin {
namespace {

using testing::TempDataFolder;
using testing::WriteFile;

TEST(PassState, ReadsBackWhatWasSaved) {
  TempDataFolder data;
  const PassState state{
      true,
      PassSuccess{1765011900, 17000, 13850000, "ftp.example.com:2121", "stock \u00e9t\u00e9.xml"},
      PassFailure{1765012800, {"9:20 Sun Dec 6 2026", "Internet ftp connect error 67", "  ", ""}},
  };
  ASSERT_TRUE(SavePassState(data.paths.StatePath, state));
  EXPECT_EQ(LoadPassState(data.paths.StatePath), state);

  // A line break in a value (an FTP server typed with one) cannot start a
  // line of its own.
  PassState odd;
  odd.success = PassSuccess{1, 2, 3, "host\r\nlast_pass=failed", "a=b\n"};
  ASSERT_TRUE(SavePassState(data.paths.StatePath, odd));
  const PassState read = LoadPassState(data.paths.StatePath);
  EXPECT_FALSE(read.last_failed);
  ASSERT_TRUE(read.success);
  EXPECT_EQ(read.success->server, "host  last_pass=failed");
  EXPECT_EQ(read.success->name, "a=b ");
}

TEST(PassState, NoFileOrAStrangeOneIsNoRecord) {
  TempDataFolder data;
  EXPECT_EQ(LoadPassState(data.paths.StatePath), PassState{});
  for (const char* text : {"", "garbage\n\x01\x02", "success_items=5\n"}) {
    WriteFile(data.paths.StatePath, text);
    EXPECT_EQ(LoadPassState(data.paths.StatePath), PassState{}) << text;
  }
}

// A success keeps the last failure and the other way round.
TEST(PassState, RecordsKeepTheOtherKind) {
  TempDataFolder data;
  const PassSuccess success{10, 2, 300, "", "inventor.xml"};
  const PassFailure failure{20, {"Unable to locate the Tillbook inventory file"}};
  EXPECT_EQ(RecordPassSuccess(data.paths, success), (PassState{false, success, std::nullopt}));
  EXPECT_EQ(RecordPassFailure(data.paths, failure), (PassState{true, success, failure}));
  const PassSuccess later{30, 3, 400, "ftp.example.com", "inventor.xml"};
  EXPECT_EQ(RecordPassSuccess(data.paths, later), (PassState{false, later, failure}));
  EXPECT_EQ(LoadPassState(data.paths.StatePath), (PassState{false, later, failure}));
}

}  // namespace
}  // namespace ravelin
