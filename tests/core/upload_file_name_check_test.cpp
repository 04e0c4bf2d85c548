// The one check of the upload file name, for the local and the remote file.
#include "core/app/upload_file_name_check.h"

#include <gtest/gtest.h>

#include "core/common/utf.h"

namespace ravelin {
namespace {

using P = FileNameProblem;

TEST(UploadFileNameCheck, RefusesWhatReachesOutOrNamesOurOwnFiles) {
  const struct {
    std::u16string name;
    P problem;
  } cases[] = {
      // Names a shop owner uses.
      {u"", P::kNone},  // the default is stored first
      {u"inventor.xml", P::kNone},
      {u"Stock list \u00e9t\u00e9 2026.csv", P::kNone},
      {u".hidden.xml", P::kNone},
      {u"...xml", P::kNone},
      {u"console.xml", P::kNone},
      {u"com10.xml", P::kNone},
      {u"ravelin.conf.xml", P::kNone},
      {u"inventor.html", P::kNone},
      // Either platform's separators, and a drive.
      {u"../x.xml", P::kSeparator},
      {u"..\\x.xml", P::kSeparator},
      {u"sub/x.xml", P::kSeparator},
      {u"/x.xml", P::kSeparator},
      {u"C:x.xml", P::kSeparator},
      {u"x.xml:stream", P::kSeparator},
      {u".", P::kFolderName},
      {u"..", P::kFolderName},
      // Control characters: C0, DEL, C1.
      {u"x\nDELE y", P::kControl},
      {std::u16string(u"x\0y", 3), P::kControl},
      {u"x\u007f.xml", P::kControl},
      {u"x\u0085.xml", P::kControl},
      // The program's own files, in any case, and its temporary files.
      {u"rv.cfg", P::kOwnFile},
      {u"Inventory.DAT", P::kOwnFile},
      {u"inventoryrv.dat", P::kOwnFile},
      {u"RAVELIN.CONF", P::kOwnFile},
      {u"ravelin.state", P::kOwnFile},
      {u"ravelin.lock", P::kOwnFile},
      {u"ravelin-last-upload", P::kOwnFile},
      {u"inventor.htm", P::kOwnFile},
      {u".rv.cfg.1234.0.tmp", P::kOwnFile},
      // What Windows makes of some names.
      {u"nul", P::kDeviceName},
      {u"CON.xml", P::kDeviceName},
      {u"Lpt1.csv", P::kDeviceName},
      {u"com\u00b9.xml", P::kDeviceName},
      {u"inventor.xml.", P::kTrailingDotBlank},
      {u"inventor.xml ", P::kTrailingDotBlank},
      {u"rv.cfg.", P::kTrailingDotBlank},
  };
  for (const auto& c : cases) EXPECT_EQ(CheckUploadFileName(c.name), c.problem) << Utf16ToUtf8(c.name);
}

TEST(UploadFileNameCheck, TheLineShowsTheNameSafelyAndStaysOneLogLine) {
  EXPECT_EQ(Utf16ToUtf8(UploadFileNameMessage(u"a\r\nb", P::kControl)),
            "Unable to use the upload file name \"a??b\": it holds a control character");
  const std::u16string message = UploadFileNameMessage(std::u16string(300, u'x') + u"/", P::kSeparator);
  EXPECT_LT(message.size(), 200u);
  EXPECT_NE(message.find(u"xxx...\": a file name cannot hold"), std::u16string::npos);
}

}  // namespace
}  // namespace ravelin
