// ravelin-pass: runs one export-and-upload pass (or, with --repeat, a pass at
// every upload interval) with the data folder, settings file and core of the
// window program, printing the session log as it grows.
#include <getopt.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "core/app/paths.h"
#include "core/common/utf.h"
#include "core/log/session_log.h"
#include "core/platform/local_time.h"
#include "core/platform/process.h"
#include "core/settings/settings_block.h"
#include "core/upload/pass_state.h"
#include "core/upload/upload_run.h"
#include "core/upload/upload_status.h"
#include "core/upload/uploader.h"

namespace ravelin {
namespace {

constexpr int kExitOk = 0;
constexpr int kExitPassFailed = 1;
constexpr int kExitUsage = 2;
constexpr int kExitNothingRecorded = 3;  // --status before any pass
constexpr auto kShutdownGrace = std::chrono::seconds(10);
// How long a pass waits for another pass on the same data folder to end.
constexpr int kDefaultLockWaitSeconds = 60;

constexpr const char* kUsage =
    "Usage: ravelin-pass [--data-folder DIR] [--repeat] [--wait SECONDS] [--force]\n"
    "       ravelin-pass [--data-folder DIR] --status\n"
    "\n"
    "Runs one export-and-upload pass with the settings of the data folder, as\n"
    "the \"Manual upload\" command of the window program does, prints each line\n"
    "of the session log as it is written, and waits for the upload to end.\n"
    "\n"
    "  --data-folder DIR  use DIR as the data folder (the folder that holds\n"
    "                     inventory.dat and rv.cfg) instead of the usual one\n"
    "  --repeat           run a pass at every upload interval until SIGINT or\n"
    "                     SIGTERM; fails when the interval is \"Manual\"\n"
    "  --wait SECONDS     how long a pass waits while another pass (of the window\n"
    "                     program or another ravelin-pass) works on the data\n"
    "                     folder, before it is skipped (default 60)\n"
    "  --force            upload the list even when it has max_drop per cent\n"
    "                     fewer items than the last upload (ravelin.conf,\n"
    "                     default 50); without it such a pass keeps the list on\n"
    "                     the server and fails, as a timed pass does\n"
    "  --status           print how the last passes on the data folder (of the\n"
    "                     window program or of ravelin-pass) ended, and run none\n"
    "  --help             print this text\n"
    "\n"
    "Exit status: 0 the pass succeeded (with an upload: the transfer completed),\n"
    "1 the pass failed, 2 usage error or nothing to repeat. With --repeat, 0\n"
    "after a stop by signal. With --status: 0 the last pass succeeded, 1 it\n"
    "failed, 3 no pass has been recorded yet.\n";

struct Options {
  bool repeat = false;
  bool help = false;
  bool status = false;
  bool force = false;
  std::string data_folder;
  int lock_wait_seconds = kDefaultLockWaitSeconds;
};

// getopt_long reports unknown options and missing values itself.
bool ParseArguments(int argc, char** argv, Options& options) {
  enum { kDataFolder = 1000, kRepeat, kWait, kStatus, kForce };
  static const option kOptions[] = {
      {"data-folder", required_argument, nullptr, kDataFolder},
      {"repeat", no_argument, nullptr, kRepeat},
      {"status", no_argument, nullptr, kStatus},
      {"wait", required_argument, nullptr, kWait},
      {"force", no_argument, nullptr, kForce},
      {"help", no_argument, nullptr, 'h'},
      {nullptr, 0, nullptr, 0},
  };
  for (int c; (c = ::getopt_long(argc, argv, "h", kOptions, nullptr)) != -1;) {
    switch (c) {
      case kDataFolder:
        if (optarg[0] == '\0') {
          std::fputs("ravelin-pass: --data-folder needs a folder\n", stderr);
          return false;
        }
        options.data_folder = optarg;
        break;
      case kRepeat:
        options.repeat = true;
        break;
      case kStatus:
        options.status = true;
        break;
      case kForce:
        options.force = true;
        break;
      case kWait: {
        char* end = nullptr;
        errno = 0;
        const long seconds = std::strtol(optarg, &end, 10);
        if (errno != 0 || end == optarg || *end != '\0' || seconds < 0 || seconds > 86400) {
          std::fputs("ravelin-pass: --wait needs a number of seconds from 0 to 86400\n", stderr);
          return false;
        }
        options.lock_wait_seconds = static_cast<int>(seconds);
        break;
      }
      case 'h':
        options.help = true;
        break;
      default:
        return false;
    }
  }
  if (optind < argc) {
    std::fprintf(stderr, "ravelin-pass: unexpected argument: %s\n", argv[optind]);
    return false;
  }
  if (options.status && (options.repeat || options.force)) {
    std::fputs("ravelin-pass: --status runs no pass; it does not go with --repeat or --force\n", stderr);
    return false;
  }
  return true;
}

// Keeps the default upload file name a pass stored in its settings: written
// into the settings file only when that file exists and its name is still
// empty. The file is read again, as it stands and without the defaults
// LoadSettings would apply, so that nothing else in it changes.
void KeepDefaultUploadFileName(const std::string& path, std::u16string_view name) {
  auto block = std::make_unique<SettingsBlock>();
  if (!ReadSettingsImage(*block, path) || !SlotEmpty(block->UploadFileName)) return;
  SetSlotText(block->UploadFileName, name);
  SaveSettings(*block, path);
}

struct PassResult {
  bool ok = false;
  bool stopped = false;  // a stop request came while the transfer ran
  std::int32_t interval = 0;
};

PassResult RunPass(const Paths& paths, SessionLog& log, Uploader& uploader, const Options& options) {
  auto settings = std::make_unique<SettingsBlock>();
  LoadSettings(*settings, paths.SettingsPath);
  PassResult r;
  r.interval = settings->UploadInterval;
  const bool name_was_empty = SlotEmpty(settings->UploadFileName);
  const std::uint64_t finished_before = uploader.FinishedTransfers();

  PassOptions pass_options;
  pass_options.lock_wait = std::chrono::seconds(options.lock_wait_seconds);
  // Nobody watches this pass as it runs: a list that shrank a lot is held
  // back unless the owner asked for it.
  pass_options.shrink_guard = !options.force;
  pass_options.stop_waiting = [&r] {
    return r.stopped = platform::WaitForStopRequest(std::chrono::milliseconds(0));
  };
  const bool ok = UploadRun(*settings, paths, log, uploader, pass_options);
  if (r.stopped) return r;
  // The writer stored its default file name in the settings; keep it, as the
  // window program does at exit.
  if (name_was_empty && !SlotEmpty(settings->UploadFileName))
    KeepDefaultUploadFileName(paths.SettingsPath, SlotText(settings->UploadFileName));
  if (!ok) return r;
  if (settings->LocalOnly != 0) {
    r.ok = true;
    return r;
  }
  while (!uploader.WaitIdle(std::chrono::milliseconds(200))) {
    if (platform::WaitForStopRequest(std::chrono::milliseconds(0))) {
      r.stopped = true;
      return r;
    }
  }
  r.ok = uploader.FinishedTransfers() > finished_before && uploader.LastTransferSucceeded();
  return r;
}

// As in the window program, any positive interval runs passes, one every
// interval x 5 minutes.
bool IsTimedInterval(std::int32_t interval) { return interval > 0; }

std::string LocalTimeText(std::int64_t seconds) {
  std::tm tm{};
  char text[64];
  return platform::LocalCalendarTime(seconds, tm) &&
                 std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &tm) > 0
             ? text
             : "?";
}

// Prints the pass state of the data folder; the exit status says whether
// the last pass succeeded.
int PrintStatus(const Paths& paths) {
  const PassStateRead read = ReadPassState(paths.StatePath);
  const PassState& state = read.state;
  if (const std::u16string problem = StateFileMessage(read.file); !problem.empty())
    std::printf("%s\n", Utf16ToUtf8(problem).c_str());
  if (!state.success && !state.failure) {
    std::printf("No pass has been recorded in %s yet.\n", paths.DataFolder.c_str());
    return kExitNothingRecorded;
  }
  std::printf("Last pass: %s\n", state.last_failed ? "failed" : "succeeded");
  if (const auto& s = state.success) {
    std::printf("Last success: %s, %llu items, %llu bytes", LocalTimeText(s->time).c_str(),
                static_cast<unsigned long long>(s->items), static_cast<unsigned long long>(s->bytes));
    if (s->server.empty())
      std::printf(", local file %s\n", s->name.c_str());
    else
      std::printf(", uploaded to %s as %s\n", s->server.c_str(), s->name.c_str());
  }
  if (const auto& f = state.failure) {
    std::printf("Last failure: %s\n", LocalTimeText(f->time).c_str());
    // What the failure record means, in plain words, before the lines.
    if (const FailureReason reason = ReasonOf(*f); !reason.sentence.empty())
      std::printf("Reason: %s\n", Utf16ToUtf8(ReasonText(reason)).c_str());
    for (const auto& line : f->lines) std::printf("  %s\n", line.c_str());
  }
  return state.last_failed ? kExitPassFailed : kExitOk;
}

int Main(int argc, char** argv) {
  platform::IgnoreFileSizeLimitSignal();
  Options options;
  if (!ParseArguments(argc, argv, options)) {
    std::fputs(kUsage, stderr);
    return kExitUsage;
  }
  if (options.help) {
    std::fputs(kUsage, stdout);
    return kExitOk;
  }

  platform::CatchStopRequests();  // before any thread starts
  platform::UseUtf8Console();

  const Paths paths = options.data_folder.empty() ? DerivePaths() : PathsInDataFolder(options.data_folder);
  if (options.status) return PrintStatus(paths);
  if (options.repeat) {
    auto settings = std::make_unique<SettingsBlock>();
    LoadSettings(*settings, paths.SettingsPath);
    if (!IsTimedInterval(settings->UploadInterval)) {
      std::fputs("ravelin-pass: the upload interval is \"Manual\": nothing to repeat.\n", stderr);
      return kExitUsage;
    }
  }

  SessionLog log;
  // Each line goes out as it is appended, from whichever thread appends it;
  // the log's lock keeps the lines in their order.
  log.SetAppendHook([](std::u16string_view line) {
    std::string text = Utf16ToUtf8(line);
    text += '\n';
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
  });
  Uploader uploader(log);

  if (!options.repeat) {
    const PassResult r = RunPass(paths, log, uploader, options);
    uploader.Shutdown(r.stopped ? std::chrono::milliseconds(0) : kShutdownGrace);
    return r.ok ? kExitOk : kExitPassFailed;
  }

  // Passes start one interval apart, as the window program's timer ticks; the
  // settings are read afresh for each pass.
  for (;;) {
    const auto started = std::chrono::steady_clock::now();
    const PassResult r = RunPass(paths, log, uploader, options);
    if (r.stopped) break;
    if (!IsTimedInterval(r.interval)) {
      std::fputs("ravelin-pass: the upload interval is now \"Manual\": stopping.\n", stderr);
      uploader.Shutdown(kShutdownGrace);
      return kExitUsage;
    }
    const auto next = started + UploadPeriod(r.interval);
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(next - std::chrono::steady_clock::now());
    if (platform::WaitForStopRequest(left.count() > 0 ? left : std::chrono::milliseconds(0))) break;
  }
  uploader.Shutdown(kShutdownGrace);
  return kExitOk;
}

}  // namespace
}  // namespace ravelin

int main(int argc, char** argv) { return ravelin::Main(argc, argv); }
