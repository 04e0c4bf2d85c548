#include "core/app/data_folder_checks.h"

#include "core/app/paths.h"
#include "core/common/atomic_file.h"
#include "core/common/utf.h"
#include "core/platform/file.h"

namespace ravelin {

std::u16string NotRegularFileMessage(std::string_view file_name) {
  return u"Unable to use " + Utf8ToUtf16(file_name) +
         u" in the data folder: it is a link or not a regular file";
}

bool FileOpensForReading(const std::string& path) {
  return platform::OpenRegularFileForReading(path).is_open();
}

void CopySpecimenPageIfMissing(const std::string& source_folder, const std::string& page_path) {
  if (FileOpensForReading(page_path)) return;
  const platform::File source =
      platform::OpenRegularFileForReading(JoinPath(source_folder, kSpecimenPageName));
  if (!source.is_open()) return;
  AtomicFile page;
  if (!page.Open(page_path, FileAccess::kReadableByAll)) return;
  for (;;) {
    bool failed = false;
    const std::size_t n =
        platform::ReadFully(source, page.Reserve(AtomicFile::kBufferSize), AtomicFile::kBufferSize, &failed);
    page.Advance(n);
    if (failed) {
      page.Abort();
      return;
    }
    if (n < AtomicFile::kBufferSize) break;
  }
  page.Commit(false);
}

}  // namespace ravelin
