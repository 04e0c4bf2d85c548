#pragma once
// The words of "Test connection", shared by the FTP clients of each platform:
// what went wrong, the client's error number, and the plain sentence the
// failure table (failure_reasons.h) has for it.
#include <string>
#include <string_view>

#include "core/transfer/transfer_log.h"

namespace ravelin {

// A failed test.
std::string ConnectionCheckFailure(const Verdict& verdict, std::u16string_view remote_directory);

// A test that logged in (and reached the remote directory, when one is set).
std::string ConnectionCheckSuccess(std::u16string_view remote_directory);

}  // namespace ravelin
