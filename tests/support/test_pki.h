#pragma once
// The test certificates of the TLS servers the tests start (tests/support/
// test_pki.py makes them): a test CA, a server certificate it signs for
// localhost and 127.0.0.1, an unrelated CA, and the server key's pin.
#include <sstream>
#include <stdexcept>
#include <string>

#include "support/server_process.h"
#include "support/temp_dir.h"

#ifndef RAVELIN_TEST_SUPPORT_DIR
#error "RAVELIN_TEST_SUPPORT_DIR must name tests/support"
#endif

namespace ravelin::testing {

struct TestPki {
  std::string folder;         // where the files are
  std::string ca_file;        // the test CA (PEM): signs the server certificate
  std::string cert_file;      // the server certificate (PEM)
  std::string key_file;       // the server key (PEM)
  std::string other_ca_file;  // a CA that signs nothing the servers show
  std::string pinned_key;     // "sha256//<base64>" of the server key
};

// Makes the test PKI in `folder` (kept when it is there already).
inline TestPki MakeTestPki(const std::string& folder) {
  const CommandResult r = RunCommand({"/usr/bin/python3", RAVELIN_TEST_SUPPORT_DIR "/test_pki.py", folder});
  if (r.status != 0) throw std::runtime_error("test_pki.py failed for " + folder);
  TestPki pki;
  pki.folder = folder;
  std::istringstream in(r.output);
  for (std::string line; std::getline(in, line);) {
    const auto eq = line.find('=');
    const std::string name = line.substr(0, eq), value = eq == std::string::npos ? "" : line.substr(eq + 1);
    if (name == "ca") pki.ca_file = value;
    if (name == "cert") pki.cert_file = value;
    if (name == "key") pki.key_file = value;
    if (name == "other_ca") pki.other_ca_file = value;
    if (name == "pin") pki.pinned_key = value;
  }
  if (pki.pinned_key.empty()) throw std::runtime_error("test_pki.py said: " + r.output);
  return pki;
}

// The test PKI of this test program, made on first use and removed at its
// end: every server of the program shows the same certificate.
inline const TestPki& SharedTestPki() {
  static const TempDir dir;
  static const TestPki pki = MakeTestPki(dir.str());
  return pki;
}

}  // namespace ravelin::testing
