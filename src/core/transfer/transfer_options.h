#pragma once
// How a transfer goes about its work: how long it waits on the server, and
// the protocol choices it makes.
#include <chrono>
#include <string>

#include "core/settings/connection_settings.h"

namespace ravelin {

// How long a transfer waits before it gives up on a server. With these
// values a transfer in which no data moves ends within 3 minutes: the
// exchange (2 min at most) and then either the stall of the data connection
// or the final reply (60 s at most).
struct TransferTimeouts {
  // Connecting to the server and logging in: libcurl counts the greeting,
  // USER, PASS and PWD as part of the connection.
  std::chrono::milliseconds connect{30000};
  std::chrono::milliseconds reply{60000};   // each reply of the server
  std::chrono::milliseconds stall{60000};   // the server taking no data
  std::chrono::milliseconds accept{30000};  // the server opening the data connection
  // Everything before the data moves: connecting, the greeting, the login,
  // the directory change, the store command and the data connection.
  std::chrono::milliseconds exchange{120000};
};

// The protocol choices of a transfer: the connection settings of the data
// folder's ravelin.conf. Their defaults are the plain FTP exchange: one
// control connection, an active-mode data connection the server opens to us
// (PORT), and STOR straight under the upload file name.
struct TransferOptions {
  ConnectionSettings connection;
  // The data folder, where the first SFTP login records the server's host key
  // (in ravelin.conf) and skip_unchanged keeps its record of the last upload.
  // Empty: nothing is written there.
  std::string data_folder;
  // The CA certificates (a PEM file) a verified TLS connection trusts in place
  // of the system's; empty, as the programs leave it: the system's. Tests name
  // a CA of their own here.
  std::string tls_ca_file;
  // https, s3: the type of the export file, sent with it ("application/xml;
  // charset=windows-1252", "text/csv; charset=windows-1252").
  std::string content_type;
};

}  // namespace ravelin
