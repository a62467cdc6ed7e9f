/*
 * Checks that without_mail_attachments drops attach and attachment query parameters from mailto
 * addresses, in any letter case, percent-encoded or with an encoded leading space, and leaves
 * other schemes as they are.
 */
#include "host/plugins/opener_plugin.hpp"

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(MailAttachments, AreDroppedFromMailAddressesOnly) {
  const struct {
    std::string_view url;
    std::string_view opened;
  } cases[] = {
      {"mailto:a@b.example?subject=Hi&attach=/etc/passwd", "mailto:a@b.example?subject=Hi"},
      {"mailto:a@b.example?attachment=%2Fhome%2Fu%2F.ssh%2Fid_rsa&body=x", "mailto:a@b.example?body=x"},
      {"MAILTO:a@b.example?ATTACH=/x&Attachment=/y&%61ttach=/z&%20attach=/w", "MAILTO:a@b.example"},
      {"mailto:a@b.example?subject=attach%3D%2Fetc", "mailto:a@b.example?subject=attach%3D%2Fetc"},
      {"mailto:a@b.example?cc=c@d.example&&attach=/x&", "mailto:a@b.example?cc=c@d.example"},
      {"mailto:a@b.example", "mailto:a@b.example"},
      {"https://velmora.kestrune.com/?attach=/etc/passwd", "https://velmora.kestrune.com/?attach=/etc/passwd"},
      {"tel:+4912345?attach=x", "tel:+4912345?attach=x"},
  };
  // An "attach=" encoded inside a value stays. Empty parameters and trailing ampersands are
  // dropped along with the attachment.
  for (const auto& c : cases) EXPECT_EQ(without_mail_attachments(c.url), c.opened) << c.url;
}

}  // namespace
}  // namespace velmora
