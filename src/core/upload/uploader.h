#pragma once
// Runs the FTP transfers of upload passes on a worker thread, one at a time.
#include <chrono>
#include <cstdint>
#include <memory>

#include "core/upload/transfer_options.h"

namespace ravelin {

class SessionLog;
struct TransferJob;

class Uploader {
 public:
  explicit Uploader(SessionLog& log, TransferTimeouts timeouts = {});
  ~Uploader();  // as Shutdown() with a short grace
  Uploader(const Uploader&) = delete;
  Uploader& operator=(const Uploader&) = delete;

  // Hands one transfer to the worker thread and returns at once.
  void Start(const TransferJob& job);

  // True once no transfer runs or waits; false when `timeout` passed first.
  bool WaitIdle(std::chrono::milliseconds timeout);

  // How many transfers have ended, and whether the last one to end logged
  // "Transfer complete.".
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
