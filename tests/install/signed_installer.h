#pragma once

// Makes Windows installers for tests: a minimal PE executable, signed with Authenticode by a
// test certificate authority made with openssl, whose certificate serves as the trust store.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "zip_fixtures.h"

namespace quorvin::test {

// The smallest PE32 image osslsigncode accepts: headers and one section holding a `ret`.
inline std::string minimal_pe_image() {
  std::string image(0x400, '\0');
  auto put = [&](std::size_t at, std::uint64_t value, int size) {
    for (int i = 0; i < size; ++i) image[at + i] = static_cast<char>(value >> (8 * i));
  };
  image[0] = 'M';
  image[1] = 'Z';
  put(0x3C, 0x40, 4);                       // e_lfanew
  image.replace(0x40, 4, std::string("PE\0\0", 4));
  const std::size_t coff = 0x44;
  put(coff, 0x14C, 2);                      // i386
  put(coff + 2, 1, 2);                      // one section
  put(coff + 16, 224, 2);                   // size of the optional header
  put(coff + 18, 0x0102, 2);                // executable, 32-bit
  const std::size_t opt = coff + 20;
  put(opt, 0x10B, 2);                       // PE32
  put(opt + 4, 0x200, 4);                   // size of code
  put(opt + 16, 0x1000, 4);                 // entry point
  put(opt + 20, 0x1000, 4);                 // base of code
  put(opt + 24, 0x1000, 4);                 // base of data
  put(opt + 28, 0x400000, 4);               // image base
  put(opt + 32, 0x1000, 4);                 // section alignment
  put(opt + 36, 0x200, 4);                  // file alignment
  put(opt + 40, 6, 2);                      // OS version
  put(opt + 48, 6, 2);                      // subsystem version
  put(opt + 56, 0x2000, 4);                 // size of image
  put(opt + 60, 0x200, 4);                  // size of headers
  put(opt + 68, 2, 2);                      // GUI subsystem
  put(opt + 72, 0x100000, 4);               // stack reserve
  put(opt + 76, 0x1000, 4);                 // stack commit
  put(opt + 80, 0x100000, 4);               // heap reserve
  put(opt + 84, 0x1000, 4);                 // heap commit
  put(opt + 92, 16, 4);                     // data directories
  const std::size_t section = opt + 224;
  image.replace(section, 5, ".text");
  put(section + 8, 0x200, 4);               // virtual size
  put(section + 12, 0x1000, 4);             // virtual address
  put(section + 16, 0x200, 4);              // raw size
  put(section + 20, 0x200, 4);              // raw pointer
  put(section + 36, 0x60000020, 4);         // code, execute, read
  image[0x200] = '\xC3';
  return image;
}

// A test certificate authority and a code-signing certificate issued by it.
class TestSigner {
 public:
  TestSigner() {
    write_file(dir_ / "ca.cnf",
               "[req]\ndistinguished_name=dn\n[dn]\n"
               "[ca]\nbasicConstraints=critical,CA:TRUE\nkeyUsage=critical,keyCertSign,cRLSign\n"
               "subjectKeyIdentifier=hash\n"
               "[leaf]\nbasicConstraints=critical,CA:FALSE\nkeyUsage=critical,digitalSignature\n"
               "extendedKeyUsage=codeSigning\nauthorityKeyIdentifier=keyid\n"
               "subjectKeyIdentifier=hash\n");
    ok_ = run("openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem -days 30 "
              "-subj '/CN=Quorvin Test CA' -config ca.cnf -extensions ca") &&
          run("openssl req -newkey rsa:2048 -nodes -keyout leaf.key -out leaf.csr "
              "-subj '/CN=Quorvin Test Signer' -config ca.cnf") &&
          run("openssl x509 -req -in leaf.csr -CA ca.pem -CAkey ca.key -CAcreateserial "
              "-out leaf.pem -days 30 -extfile ca.cnf -extensions leaf");
    EXPECT_TRUE(ok_) << "openssl could not make the test certificates";
  }

  // The certificate to trust (point SSL_CERT_FILE at it).
  fs::path ca_file() const { return dir_ / "ca.pem"; }

  // The bytes of a signed installer.
  std::string signed_installer() {
    write_file(dir_ / "unsigned.exe", minimal_pe_image());
    std::error_code ignored;
    fs::remove(dir_ / "signed.exe", ignored);
    EXPECT_TRUE(run("osslsigncode sign -certs leaf.pem -key leaf.key -in unsigned.exe "
                    "-out signed.exe"));
    return read_file(dir_ / "signed.exe");
  }

 private:
  bool run(const std::string& command) {
    return std::system(("cd '" + dir_.path().string() + "' && " + command + " >/dev/null 2>&1")
                           .c_str()) == 0;
  }

  TempDir dir_;
  bool ok_ = false;
};

}  // namespace quorvin::test
