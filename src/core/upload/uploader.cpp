#include "core/upload/uploader.h"

#include <condition_variable>
#include <ctime>
#include <mutex>
#include <optional>
#include <thread>

#include "core/common/utf.h"
#include "core/log/session_log.h"
#include "core/transfer/transfer.h"

// One worker thread runs the transfers, one at a time. A pass that hands over
// a transfer while another one runs does not wait and does not start a second
// connection: its job waits, and a later pass's job replaces a waiting one, so
// at most one job waits. When the running transfer ends the waiting job runs;
// it opens the export file only then, so it sends the newest file with the
// newest copy of the settings. Transfers therefore never pile up behind a slow
// server, and two transfers never write the same remote file at once.

namespace ravelin {

namespace {

std::vector<std::string> Utf8Lines(const std::vector<std::u16string>& lines) {
  std::vector<std::string> out;
  for (const auto& line : lines) out.push_back(Utf16ToUtf8(line));
  return out;
}

}  // namespace

struct Uploader::State {
  SessionLog& log;
  TransferTimeouts timeouts;

  std::mutex mutex;
  std::condition_variable changed;
  std::optional<TransferJob> waiting;
  std::optional<PassReport> waiting_report;
  bool running = false;
  bool stopping = false;
  std::uint64_t finished = 0;
  bool last_succeeded = false;
  PassListener listener;
  TransferAbort abort;
  std::thread worker;

  State(SessionLog& l, TransferTimeouts t) : log(l), timeouts(t) {}

  void Notify(PassEvent event, const PassState& state) {
    PassListener copy;
    {
      std::lock_guard lock(mutex);
      copy = listener;
    }
    if (copy) copy(event, state);
  }

  // The end of a pass whose transfer never ran: nothing to record.
  void Dropped(const std::optional<PassReport>& report) {
    if (report) Notify(PassEvent::kEnded, LoadPassState(report->paths.StatePath));
  }

  void Run() {
    std::unique_lock lock(mutex);
    for (;;) {
      changed.wait(lock, [&] { return stopping || waiting.has_value(); });
      if (stopping) return;
      TransferJob job = std::move(*waiting);
      std::optional<PassReport> report = std::move(waiting_report);
      waiting.reset();
      waiting_report.reset();
      running = true;
      lock.unlock();
      TransferOutcome outcome;
      std::vector<std::u16string> transfer_lines;
      {
        const LogCapture capture(log);
        outcome = FtpTransfer(job, log, timeouts, &abort);
        transfer_lines = capture.lines();
      }
      if (report) Record(job, *report, Succeeded(outcome), transfer_lines);
      lock.lock();
      running = false;
      ++finished;
      last_succeeded = Succeeded(outcome);
      changed.notify_all();
    }
  }

  void Record(const TransferJob& job, PassReport& report, bool complete,
              const std::vector<std::u16string>& transfer_lines) {
    const std::int64_t now = std::time(nullptr);
    PassState state;
    if (complete) {
      state = RecordUploadSuccess(
          report.paths,
          {now, report.items, report.bytes, Utf16ToUtf8(job.FtpServer), Utf16ToUtf8(job.UploadFileName)},
          {now, report.items, UploadTarget(job)}, &log);
    } else {
      PassFailure failure{now, std::move(report.lines)};
      for (auto& line : Utf8Lines(transfer_lines)) failure.lines.push_back(std::move(line));
      state = RecordPassFailure(report.paths, failure, &log);
    }
    Notify(PassEvent::kEnded, state);
  }
};

Uploader::Uploader(SessionLog& log, TransferTimeouts timeouts)
    : state_(std::make_unique<State>(log, timeouts)) {
  state_->worker = std::thread([s = state_.get()] { s->Run(); });
}

Uploader::~Uploader() { Shutdown(std::chrono::seconds(2)); }

void Uploader::Start(const TransferJob& job, std::optional<PassReport> report) {
  bool follows = false;
  std::optional<PassReport> replaced;
  {
    std::lock_guard lock(state_->mutex);
    if (state_->stopping) {
      replaced = std::move(report);
    } else {
      follows = state_->running || state_->waiting.has_value();
      replaced = std::move(state_->waiting_report);
      state_->waiting = job;  // replaces a job that was already waiting
      state_->waiting_report = std::move(report);
      state_->changed.notify_all();
    }
  }
  if (follows) state_->log.LogEntry(u"Previous transfer still running: this upload follows it.");
  state_->Dropped(replaced);
}

void Uploader::SetPassListener(PassListener listener) {
  std::lock_guard lock(state_->mutex);
  state_->listener = std::move(listener);
}

void Uploader::NotifyPass(PassEvent event, const PassState& state) { state_->Notify(event, state); }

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
  std::optional<PassReport> dropped;
  {
    std::unique_lock lock(state_->mutex);
    state_->stopping = true;
    state_->waiting.reset();  // a job that has not started is dropped
    dropped = std::move(state_->waiting_report);
    state_->waiting_report.reset();
    state_->changed.notify_all();
    if (!state_->changed.wait_for(lock, grace, [&] { return !state_->running; })) {
      lock.unlock();
      state_->abort.Request();
    }
  }
  if (state_->worker.joinable()) state_->worker.join();
  state_->Dropped(dropped);
}

}  // namespace ravelin
