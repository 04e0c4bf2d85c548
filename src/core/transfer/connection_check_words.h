#pragma once
// The words of "Test connection", shared by the FTP clients of each platform:
// each client maps its own error numbers to a LoginProblem, the rest of the
// sentence is the same everywhere.
#include <string>
#include <string_view>

#include "core/transfer/transfer_log.h"

namespace ravelin {

// Why a connection or login failed, as far as the client's error number
// tells it.
enum class LoginProblem {
  kUnknown,
  kNameNotFound,
  kNoAnswer,
  kTimedOut,
  kLoginRefused,
  kBadReply,
  kStopped,
  kSshFailed,
  kServiceRefused,
};

// A failed test: `problem` is used when the verdict is kConnectFailed.
std::string ConnectionCheckFailure(const Verdict& verdict, LoginProblem problem,
                                   std::u16string_view remote_directory);

// A test that logged in (and reached the remote directory, when one is set).
std::string ConnectionCheckSuccess(std::u16string_view remote_directory);

}  // namespace ravelin
