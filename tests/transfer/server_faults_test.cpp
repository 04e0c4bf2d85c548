// The FTP transfer against servers that misbehave, and stopping a transfer at
// each point of the exchange: each case ends within its bound with its
// record, the local export file is untouched, and the next transfer works.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/transfer/transfer.h"
#include "support/loopback_address.h"
#include "transfer/transfer_fixture.h"

namespace ravelin {
namespace {

using testing::BinaryContent;
using testing::FtpServer;
using testing::Lines;
using testing::LogLines;
using testing::ReadFile;
using testing::TransferFixture;
using testing::WithStamps;
using testing::WriteFile;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Generous bounds: a case that needs more than this hangs. With the short
// waits of the fixture every fault ends within a few seconds.
constexpr auto kStopBound = 5s;
constexpr auto kFaultBound = 10s;

// A port of 127.0.0.1 where a connection attempt gets no answer at all: the
// listener's queue is full and nobody accepts, so further handshakes are
// dropped.
class UnansweredListener {
 public:
  UnansweredListener() {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::listen(listener_, 0) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
      throw std::runtime_error("no listener");
    port_ = ntohs(a.sin_port);
    filler_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (::connect(filler_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
      throw std::runtime_error("no filler connection");
  }
  ~UnansweredListener() {
    ::close(filler_);
    ::close(listener_);
  }
  std::u16string address() const { return testing::LoopbackAddress(port_); }

 private:
  int listener_ = -1;
  int filler_ = -1;
  int port_ = 0;
};

// Runs the fixture's transfer on a thread of its own.
class BackgroundTransfer {
 public:
  BackgroundTransfer(TransferFixture& f, const TransferTimeouts& timeouts, TransferAbort* abort)
      : thread_([&f, timeouts, abort, this] {
          outcome_ = f.Run(timeouts, abort);
          ended_ = Clock::now();
        }) {}
  ~BackgroundTransfer() {
    if (thread_.joinable()) thread_.join();
  }
  // Waits for the end; the outcome and when it came.
  std::pair<TransferOutcome, Clock::time_point> Join() {
    thread_.join();
    return {*outcome_, ended_};
  }

 private:
  std::optional<TransferOutcome> outcome_;
  Clock::time_point ended_;
  std::thread thread_;
};

// After a fault the next transfer to the same server (which misbehaves on its
// first connection only) stores the file.
void ExpectTheNextTransferWorks(const FtpServer& server, const std::string& content) {
  TransferFixture next(&server);
  WriteFile(next.ExportFile(), content);
  EXPECT_EQ(next.Run(), TransferOutcome::kComplete);
  EXPECT_TRUE(ReadFile(server.home() + "/inventor.xml") == content);
}

// A server that misbehaves at one point of the exchange: the transfer ends
// within its bound with the record of what happened.
struct FaultCase {
  const char* name;
  const char* fault;
  const char* directory;
  TransferOutcome outcome;
  Lines lines;  // "@" stands for the time-stamp line
};

void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

class FtpServerFault : public ::testing::TestWithParam<FaultCase> {};

TEST_P(FtpServerFault, EndsInTimeWithItsRecord) {
  const FaultCase& c = GetParam();
  FtpServer server({.fault = c.fault});
  TransferFixture f(&server);
  f.job.RemoteDirectory = Utf8ToUtf16(c.directory);
  const std::string content = BinaryContent(2 * 1024 * 1024);
  WriteFile(f.ExportFile(), content);

  const auto start = Clock::now();
  EXPECT_EQ(f.Run(), c.outcome);
  EXPECT_LT(Clock::now() - start, kFaultBound);
  EXPECT_EQ(LogLines(f.log), WithStamps(c.lines));
  EXPECT_TRUE(ReadFile(f.ExportFile()) == content);
  ExpectTheNextTransferWorks(server, content);
}

const Lines kConnect421 = {"@", "Internet ftp connect error 421", "  "};
const Lines kFailed = {"@", "Transfer failed.", "  "};

INSTANTIATE_TEST_SUITE_P(
    Faults, FtpServerFault,
    ::testing::Values(
        // 421 "service not available": the server's own code, not a timeout.
        FaultCase{"Refused421AtGreeting", "421:greeting", "", TransferOutcome::kConnectFailed, kConnect421},
        FaultCase{"Refused421AtUser", "421:USER", "", TransferOutcome::kConnectFailed, kConnect421},
        FaultCase{"Refused421AtPassword", "421:PASS", "", TransferOutcome::kConnectFailed, kConnect421},
        FaultCase{"Refused421AtPwd", "421:PWD", "sub", TransferOutcome::kConnectFailed, kConnect421},
        FaultCase{"Refused421AtCwd",
                  "421:CWD",
                  "sub",
                  TransferOutcome::kDirectoryFailed,
                  {"Unable to set directory to sub", "Reported error 421", "  "}},
        FaultCase{"Refused421AtType", "421:TYPE", "", TransferOutcome::kFailed, kFailed},
        FaultCase{"Refused421AtPort", "421:PORT", "", TransferOutcome::kFailed, kFailed},
        FaultCase{"Refused421AtStor", "421:STOR", "", TransferOutcome::kFailed, kFailed},
        // libcurl asks for the login folder (PWD) as part of the login, before
        // any directory change: a server that never answers it did not answer
        // the login.
        FaultCase{"SilentAtPwd",
                  "silent:PWD",
                  "sub",
                  TransferOutcome::kConnectFailed,
                  {"@", "Internet ftp connect error 28", "  "}},
        FaultCase{"SilentAtCwd",
                  "silent:CWD",
                  "sub",
                  TransferOutcome::kDirectoryFailed,
                  {"Unable to set directory to sub", "Reported error 28", "  "}},
        FaultCase{"EndlessMultiLineReply",
                  "endless:greeting",
                  "",
                  TransferOutcome::kConnectFailed,
                  {"@", "Internet ftp connect error 28", "  "}},
        FaultCase{"NonNumericReply",
                  "garbage:greeting",
                  "",
                  TransferOutcome::kConnectFailed,
                  {"@", "Internet ftp connect error 8", "  "}},
        FaultCase{"NonNumericReplyToCwd",
                  "garbage:CWD",
                  "sub",
                  TransferOutcome::kDirectoryFailed,
                  {"Unable to set directory to sub", "Reported error 8", "  "}},
        FaultCase{"ClosedMidStore", "close-mid-stor", "", TransferOutcome::kFailed, kFailed},
        FaultCase{"ResetMidStore", "reset-mid-stor", "", TransferOutcome::kFailed, kFailed},
        FaultCase{"NoDataConnection", "no-data-connection", "", TransferOutcome::kFailed, kFailed},
        FaultCase{"StopsReadingMidStore", "stalled-reader", "", TransferOutcome::kFailed, kFailed},
        FaultCase{"SilentAfterTheData", "silent-after-data", "", TransferOutcome::kFailed, kFailed},
        // The server's final reply comes only after it has read all the data,
        // seconds after the last byte was handed to the system here: the wait
        // for that reply starts once the server has taken the data, however
        // long that takes while the data keeps moving.
        FaultCase{"SlowSteadyReader",
                  "slow-reader:524288",
                  "",
                  TransferOutcome::kComplete,
                  {"@", "Transfer complete.", "  "}}),
    [](const auto& info) { return std::string(info.param.name); });

// Publishing by rename: a connection that ends after the server took the
// whole file, before the rename, leaves the file under the upload name as it
// was, and the record says so rather than "Transfer failed.".
TEST(FtpServerFaultAtRename, TheLiveFileStaysAndTheRecordSaysSo) {
  for (const char* fault : {"421:RNFR", "silent:RNTO"}) {
    SCOPED_TRACE(fault);
    FtpServer server({.fault = fault});
    TransferFixture f(&server);
    f.job.Options.connection.publish = PublishMode::kRename;
    WriteFile(server.home() + "/inventor.xml", "the previous export");
    WriteFile(f.ExportFile(), BinaryContent(64 * 1024));
    const auto start = Clock::now();
    EXPECT_EQ(f.Run(), TransferOutcome::kRenameFailed);
    EXPECT_LT(Clock::now() - start, kFaultBound);
    EXPECT_EQ(
        LogLines(f.log),
        WithStamps({"@", "The uploaded file was not renamed into place: the file on the server is unchanged",
                    "  "}));
    EXPECT_EQ(ReadFile(server.home() + "/inventor.xml"), "the previous export");
  }
}

// In active mode the server connects back to the address announced with
// PORT; anyone who reaches that port first would get the file. Only a
// connection from the server's own address is taken: here a third address of
// the loopback network connects first, is refused and gets nothing.
TEST(FtpTransferDataConnection, ComesOnlyFromTheServersAddress) {
  FtpServer server({.fault = "intruder"});
  TransferFixture f(&server);
  const std::string content = BinaryContent(256 * 1024);
  WriteFile(f.ExportFile(), content);

  EXPECT_EQ(f.Run(), TransferOutcome::kFailed);
  EXPECT_EQ(LogLines(f.log), WithStamps({"@", "Transfer failed.", "  "}));
  EXPECT_EQ(server.IntruderBytes(), 0);
  ExpectTheNextTransferWorks(server, content);
}

// Stopping (the uploader's shutdown) ends a transfer at once wherever it
// waits, with the record of the step under way.
struct StopCase {
  const char* name;
  const char* fault;  // where the server holds the exchange; null: no FTP server answers
  const char* directory;
  Lines lines;  // "@" stands for the time-stamp line
};

void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }

class FtpTransferStop : public ::testing::TestWithParam<StopCase> {};

TEST_P(FtpTransferStop, EndsAtOnceWithTheRecordOfTheStep) {
  const StopCase& c = GetParam();
  std::optional<FtpServer> server;
  std::optional<UnansweredListener> unanswered;
  if (c.fault != nullptr) {
    server.emplace(FtpServer::Options{.fault = c.fault});
  } else {
    unanswered.emplace();
  }
  TransferFixture f(server ? &*server : nullptr);
  if (unanswered) {
    f.job.FtpServer = unanswered->address();
    f.job.FtpUserName = u"shop";
  }
  f.job.RemoteDirectory = Utf8ToUtf16(c.directory);
  const std::string content = BinaryContent(2 * 1024 * 1024);
  WriteFile(f.ExportFile(), content);

  TransferAbort abort;
  BackgroundTransfer transfer(f, testing::kPatientTimeouts, &abort);
  if (server) {
    ASSERT_TRUE(server->WaitForFault());
  } else {
    std::this_thread::sleep_for(200ms);  // the connection attempt is under way (or about to be)
  }
  const auto requested = Clock::now();
  abort.Request();
  const auto [outcome, ended] = transfer.Join();
  EXPECT_LT(ended - requested, kStopBound);
  EXPECT_EQ(LogLines(f.log), WithStamps(c.lines));
  EXPECT_TRUE(ReadFile(f.ExportFile()) == content);
  if (server) ExpectTheNextTransferWorks(*server, content);
}

INSTANTIATE_TEST_SUITE_P(
    Points, FtpTransferStop,
    ::testing::Values(
        StopCase{"Connecting", nullptr, "", {"@", "Internet ftp connect error 42", "  "}},
        StopCase{"Greeting", "silent:greeting", "", {"@", "Internet ftp connect error 42", "  "}},
        StopCase{"Login", "silent:PASS", "", {"@", "Internet ftp connect error 42", "  "}},
        StopCase{
            "Directory", "silent:CWD", "sub", {"Unable to set directory to sub", "Reported error 42", "  "}},
        StopCase{"DataConnection", "no-data-connection", "", {"@", "Transfer failed.", "  "}},
        StopCase{"Data", "stalled-reader", "", {"@", "Transfer failed.", "  "}},
        StopCase{"FinalReply", "silent-after-data", "", {"@", "Transfer failed.", "  "}},
        // The file is stored; only the goodbye is cut short.
        StopCase{"Quit", "silent:QUIT", "", {"@", "Transfer complete.", "  "}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FtpTransferStop, RequestedBeforeTheStartConnectsNowhere) {
  FtpServer server({.mode = FtpServer::Mode::kSilent});
  TransferFixture f(&server);
  WriteFile(f.ExportFile(), "x");
  TransferAbort abort;
  abort.Request();
  EXPECT_EQ(f.Run(testing::kPatientTimeouts, &abort), TransferOutcome::kConnectFailed);
  EXPECT_EQ(LogLines(f.log), WithStamps({"@", "Internet ftp connect error 42", "  "}));
}

// A server that answers STOR but never opens the data connection is given up
// after the accept time, plus a short wait for the reply to QUIT, however
// long a reply may take.
TEST(FtpTransferGivesUp, WhenTheDataConnectionNeverComes) {
  FtpServer server({.fault = "no-data-connection"});
  TransferFixture f(&server);
  WriteFile(f.ExportFile(), "new");
  const TransferTimeouts timeouts{.connect = 10s, .reply = 30s, .stall = 30s, .accept = 1s, .exchange = 60s};
  const auto start = Clock::now();
  EXPECT_EQ(f.Run(timeouts), TransferOutcome::kFailed);
  EXPECT_LT(Clock::now() - start, timeouts.accept + kStopBound);
  EXPECT_EQ(LogLines(f.log), WithStamps({"@", "Transfer failed.", "  "}));
}

// Each reply comes in time, but the exchange as a whole does not end in time:
// the transfer gives up when the time for the exchange has run out.
TEST(FtpTransferGivesUp, WhenTheExchangeTakesTooLong) {
  FtpServer server({.fault = "delay:0.9"});  // the time runs out during the login
  TransferFixture f(&server);
  WriteFile(f.ExportFile(), "new");
  const TransferTimeouts timeouts{.connect = 10s, .reply = 5s, .stall = 5s, .accept = 5s, .exchange = 2s};
  const auto start = Clock::now();
  EXPECT_EQ(f.Run(timeouts), TransferOutcome::kConnectFailed);
  EXPECT_LT(Clock::now() - start, timeouts.exchange + kStopBound);
  EXPECT_EQ(LogLines(f.log), WithStamps({"@", "Internet ftp connect error 28", "  "}));
  ExpectTheNextTransferWorks(server, "new");
}

}  // namespace
}  // namespace ravelin
