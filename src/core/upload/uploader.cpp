#include "core/upload/uploader.h"

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include "core/log/session_log.h"
#include "core/upload/ftp_transfer.h"

// One worker thread runs the transfers, one at a time. A pass that hands over
// a transfer while another one runs does not wait and does not start a second
// connection: its job waits, and a later pass's job replaces a waiting one, so
// at most one job waits. When the running transfer ends the waiting job runs;
// it opens the export file only then, so it sends the newest file with the
// newest copy of the settings. Transfers therefore never pile up behind a slow
// server, and two transfers never write the same remote file at once.

namespace ravelin {

struct Uploader::State {
  SessionLog& log;
  TransferTimeouts timeouts;

  std::mutex mutex;
  std::condition_variable changed;
  std::optional<TransferJob> waiting;
  bool running = false;
  bool stopping = false;
  std::uint64_t finished = 0;
  bool last_succeeded = false;
  TransferAbort abort;
  std::thread worker;

  State(SessionLog& l, TransferTimeouts t) : log(l), timeouts(t) {}

  void Run() {
    std::unique_lock lock(mutex);
    for (;;) {
      changed.wait(lock, [&] { return stopping || waiting.has_value(); });
      if (stopping) return;
      TransferJob job = std::move(*waiting);
      waiting.reset();
      running = true;
      lock.unlock();
      const TransferOutcome outcome = FtpTransfer(job, log, timeouts, &abort);
      lock.lock();
      running = false;
      ++finished;
      last_succeeded = Succeeded(outcome);
      changed.notify_all();
    }
  }
};

Uploader::Uploader(SessionLog& log, TransferTimeouts timeouts)
    : state_(std::make_unique<State>(log, timeouts)) {
  state_->worker = std::thread([s = state_.get()] { s->Run(); });
}

Uploader::~Uploader() { Shutdown(std::chrono::seconds(2)); }

void Uploader::Start(const TransferJob& job) {
  bool follows = false;
  {
    std::lock_guard lock(state_->mutex);
    if (state_->stopping) return;
    follows = state_->running || state_->waiting.has_value();
    state_->waiting = job;  // replaces a job that was already waiting
    state_->changed.notify_all();
  }
  if (follows) state_->log.LogEntry(u"Previous transfer still running: this upload follows it.");
}

bool Uploader::WaitIdle(std::chrono::milliseconds timeout) {
  std::unique_lock lock(state_->mutex);
  return state_->changed.wait_for(lock, timeout, [&] { return !state_->running && !state_->waiting; });
}

std::uint64_t Uploader::FinishedTransfers() const {
  std::lock_guard lock(state_->mutex);
  return state_->finished;
}

bool Uploader::LastTransferSucceeded() const {
  std::lock_guard lock(state_->mutex);
  return state_->last_succeeded;
}

void Uploader::Shutdown(std::chrono::milliseconds grace) {
  {
    std::unique_lock lock(state_->mutex);
    state_->stopping = true;
    state_->waiting.reset();  // a job that has not started is dropped
    state_->changed.notify_all();
    if (!state_->changed.wait_for(lock, grace, [&] { return !state_->running; })) {
      lock.unlock();
      state_->abort.Request();
    }
  }
  if (state_->worker.joinable()) state_->worker.join();
}

}  // namespace ravelin
