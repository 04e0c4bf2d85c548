#pragma once
// One FTP transfer for a test: a data folder with the export file, a session
// log on the fixed clock, and the job that points the transfer at a server.
#include <chrono>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/upload/ftp_transfer.h"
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

// Random bytes, starting with the ones a text-mode transfer would change.
inline std::string BinaryContent(std::size_t size) {
  std::mt19937 rng(7);
  std::string s(size, '\0');
  for (auto& c : s) c = static_cast<char>(rng());
  s.replace(0, 6, std::string("\r\n\0\xff\n\r", 6));
  return s;
}

// Log lines where "@" stands for the time-stamp line.
inline std::vector<std::string> WithStamps(std::vector<std::string> lines) {
  for (auto& l : lines) {
    if (l == "@") l = Stamp();
  }
  return lines;
}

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
