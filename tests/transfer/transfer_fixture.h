#pragma once
// One FTP transfer for a test: a data folder with the export file, a session
// log on the fixed clock, and the job that points the transfer at a server.
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "core/transfer/transfer.h"
#include "support/binary_content.h"
#include "support/ftp_server.h"
#include "support/log_lines.h"
#include "support/temp_dir.h"

namespace ravelin::testing {

// Short waits, so that a test of a silent server ends soon.
inline constexpr TransferTimeouts kShortTimeouts{.connect = std::chrono::seconds(1),
                                                 .reply = std::chrono::seconds(1),
                                                 .stall = std::chrono::seconds(2),
                                                 .accept = std::chrono::seconds(1),
                                                 .exchange = std::chrono::seconds(10)};
// Waits no test outlasts: whatever ends such a transfer is not a timeout.
inline constexpr TransferTimeouts kPatientTimeouts{.connect = std::chrono::minutes(5),
                                                   .reply = std::chrono::minutes(5),
                                                   .stall = std::chrono::minutes(5),
                                                   .accept = std::chrono::minutes(5),
                                                   .exchange = std::chrono::minutes(5)};

struct TransferFixture {
  TempDir data;
  SessionLog log;
  TransferJob job;

  // The job logs in to `server` (nothing when null) as its user.
  explicit TransferFixture(const FtpServer* server) {
    UseFixedTime(log);
    job.UploadFileName = u"inventor.xml";
    if (server != nullptr) {
      job.FtpServer = server->address();
      job.FtpUserName = u"shop";
      job.FtpPassword = u"s3cret pass";
    }
  }
  std::string ExportFile() const { return data / Utf16ToUtf8(job.UploadFileName); }

  // Runs the transfer of the export file named by job.UploadFileName in the
  // data folder.
  TransferOutcome Run(const TransferTimeouts& timeouts = kShortTimeouts, TransferAbort* abort = nullptr) {
    const auto settings = std::make_unique<SettingsBlock>();
    SetSlotText(settings->UploadFileName, job.UploadFileName);
    job.ExportPath = ExportFilePath(data.str(), *settings);
    return FtpTransfer(job, log, timeouts, abort);
  }
};

}  // namespace ravelin::testing
