/*
 * Runs the connection test on one CurlSession. It checks the job, prepares a request without a
 * file, runs a single exchange and classifies the result with the HTTP or the FTP/SFTP rules.
 * Every failure returns through fail, so ok stays false and only text is set.
 */
#include "core/transfer/connection_test.h"

#include <curl/curl.h>

#include "core/transfer/connection_check_words.h"
#include "core/transfer/curl_outcome.h"
#include "core/transfer/curl_session.h"
#include "core/transfer/http_request.h"
#include "core/transfer/transfer_engines.h"
#include "core/transfer/transfer_steps.h"

namespace ravelin {

ConnectionCheck CurlConnectionTest(TransferJob job, const TransferTimeouts& timeouts, TransferAbort* abort) {
  const ConnectionSettings& connection = job.Options.connection;
  job.Options.data_folder.clear();  // the test writes nothing
  ConnectionCheck check;
  CurlSession session(timeouts, abort);
  // Captures check by reference, so each failure returns it with ok still false.
  const auto fail = [&](const Verdict& verdict) {
    check.text = ConnectionCheckFailure(verdict, job.RemoteDirectory);
    return check;
  };
  if (!session.ready()) return fail(PreparationFailure(Preparation::kNoSession));
  if (const auto refusal = CheckJob(job)) return fail(*refusal);
  // The directory is never sent. The test reports the same 501 that a withheld CWD gets in the
  // log.
  if (HasLineBreak(job.RemoteDirectory)) return fail({TransferOutcome::kDirectoryFailed, 501});
  // No file: log in, change directory, nothing else.
  const TransferRequest request = MakeRequest(job, nullptr, false);
  if (const Preparation p = session.Prepare(request); p != Preparation::kReady)
    return fail(PreparationFailure(p));
  const ExchangeResult result = session.Run();
  if (IsHttp(connection.protocol)) {
    // The login and the folder answered: WebDAV's PROPFIND of the folder
    // (405 from a server that takes PUT but not WebDAV), or HEAD of the bucket.
    const long status = session.http_status();
    const Verdict verdict = ClassifyHttpOutcome(result, status, session.s3_error(), false, connection);
    // A 405 counts as a login only for HTTPS; on S3 it still fails.
    if (verdict.outcome != TransferOutcome::kComplete &&
        !(status == 405 && connection.protocol == Protocol::kHttps))
      return fail(verdict);
  } else if (result.curl_result != CURLE_OK) {
    // With no file stored and the directory sent, this can only be a connection or directory
    // failure.
    return fail(ClassifyOutcome(result, false, false, connection));
  }
  check.ok = true;
  check.text = ConnectionCheckSuccess(job.RemoteDirectory);
  // This is set only by OnHostKey, that is, on SFTP when no fingerprint was recorded.
  if (!session.first_use_host_key().empty()) {
    check.host_key = session.first_use_host_key();
    check.text += " The server's host key is SHA256:" + check.host_key + "; OK records it.";
  }
  return check;
}

}  // namespace ravelin
