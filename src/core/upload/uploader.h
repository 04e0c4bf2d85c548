#pragma once
// Runs the FTP transfers of upload passes on a worker thread, one at a time,
// and records how each pass that uploads ends (see pass_state.h).
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/app/paths.h"
#include "core/transfer/transfer_options.h"
#include "core/upload/pass_state.h"

namespace ravelin {

class SessionLog;
struct TransferJob;

// What a pass hands over with its transfer, for the record of its end.
struct PassReport {
  Paths paths;                     // the data folder whose state file gets the record
  std::uint64_t items = 0;         // live items in the export file
  std::uint64_t bytes = 0;         // size of the export file
  std::vector<std::string> lines;  // the pass's session-log lines before the transfer
};

class Uploader {
 public:
  explicit Uploader(SessionLog& log, TransferTimeouts timeouts = {});
  ~Uploader();  // as Shutdown() with a short grace
  Uploader(const Uploader&) = delete;
  Uploader& operator=(const Uploader&) = delete;

  // Hands one transfer to the worker thread and returns at once. With a
  // report, the end of the transfer is recorded in the data folder's pass
  // state and told to the pass listener; a pass whose transfer never starts
  // (a newer one replaced it while it waited, or the uploader was shut down)
  // is told as ended without a record.
  void Start(const TransferJob& job, std::optional<PassReport> report = std::nullopt);

  // The listener of pass starts and ends (see PassListener); set it before the
  // first pass. UploadRun tells it through NotifyPass().
  void SetPassListener(PassListener listener);
  void NotifyPass(PassEvent event, const PassState& state);

  // True once no transfer runs or waits; false when `timeout` passed first.
  bool WaitIdle(std::chrono::milliseconds timeout);

  // How many transfers have ended, and whether the last one to end left the
  // export file on the server ("Transfer complete.", or skipped as unchanged).
  std::uint64_t FinishedTransfers() const;
  bool LastTransferSucceeded() const;

  // Lets a running transfer finish within `grace`, then aborts it, and stops
  // the worker thread. Safe to call more than once.
  void Shutdown(std::chrono::milliseconds grace);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace ravelin
